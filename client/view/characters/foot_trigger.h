// FootTrigger: a small sphere trigger on a model's foot. Each time it starts touching a
// collider it posts its step sound on the character object (two levels above the model)
// and hands the effect manager one footprint. Each foot looks the manager up on its own
// first contact (from the character view above the trigger), so that first step leaves
// no footprint.
//
// Foot triggers sit on layer 9, the layer of the triggers the client adds to models; that
// layer does not touch itself, so two feet crossing each other are no step.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/signal.h"

namespace ht {

class CharacterVFXManager;
class Collider;
class Transform;

class FootTrigger final : public Component {
 public:
  static constexpr int kLayer = 9;
  static constexpr float kRadius = 0.05f;
  // The value's name is the sound event's name.
  enum class StepSounds { Character_Step = 0, Character_StepWood = 1 };

  bool leftFoot = false;
  CharacterVFXManager* vfxManager = nullptr;  // found on the first contact
  Transform* model = nullptr;                 // the model the foot belongs to
  StepSounds stepSounds = StepSounds::Character_Step;

  static const char* SoundName(StepSounds sound);
  void OnTriggerEnter(Collider& other);

  void OnEnable() override;
  void OnDisable() override;

 private:
  ListenerId contact_ = 0;
};

}  // namespace ht
