// CharacterComponents: the parts holder on each character model (kid or horror) and the
// rendering changes made per model: see-through shaders and colours, the frozen look of a
// kid hit by the freezing ability, the camera-distance shader value, mesh visibility.
//
// Shader swaps go through each renderer's own material copies, so the shared assets and
// the other characters are untouched; shader values go through the renderer's value
// block, which is read, changed and written back so that its other values stay.
#pragma once

#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/simengine/entity.h"

namespace ht {

class AnimationHandler;
class MyCharacterAnimationView;
class CharacterModelsManager;
class GameObject;
class IkMaster;
class ModelPoints;
class SkinnedMeshRenderer;
class Shader;

// Shader value and keyword names the character shaders accept.
inline constexpr const char* kSeeThruLightCol = "_SeeThruLightCol";
inline constexpr const char* kSeeThruDarkCol = "_SeeThruDarkCol";
inline constexpr const char* kDistToCam = "_DistToCam";
inline constexpr const char* kFreezeAmount = "_FreezeAmount";
inline constexpr const char* kFrozenKeyword = "_FROZEN";

// The character shaders and see-through colours (the graphics director's when it exists).
struct CharacterLook {
  const Shader* characterShader;
  const Shader* seeThrough;
  const Shader* charactersFrozen;
  const Shader* charactersFrozenSeeThrough;
  Color allyLightColor, allyDarkColor, seeThroughLightColor, seeThroughDarkColor;
  static CharacterLook Current();
};

// What the freeze decision needs from the verified frame about the hit character.
struct FreezeFacts {
  bool friendsWithCaster = false;
  bool isDying = false, isKilled = false, isHide = false;
  float duration = 0;  // the freezing ability's length, seconds
};

class CharacterComponents final : public Component {
 public:
  std::vector<SkinnedMeshRenderer*> skinnedMeshRenderers;  // entry 0 takes the frozen look
  IkMaster* ikMaster = nullptr;
  ModelPoints* modelPoints = nullptr;
  AnimationHandler* animationHandler = nullptr;
  MyCharacterAnimationView* animationView = nullptr;
  SkinnedMeshRenderer* body = nullptr;  // what a skin dresses
  float factorCameraDistanceCorrection = -1;
  CharacterModelsManager* characterModelsManager = nullptr;
  MaterialRef origMaterial, frozenMaterial;
  float stunOffset = 2.188f;
  float _prevDistance = 0;
  bool isLocalPlayer = false;
  EntityRef entity;  // the model's character

  // Adds the parts to a base model built from a description ("Body" is the skinned body,
  // the anchors are found by name). Null for a template that is no character model.
  static CharacterComponents* Attach(GameObject& model);

  void SetActive(bool active);
  void EnableSeeThrough(bool activate, bool isAlly);
  void ShowMeshes(bool show);
  void SetRenderersShown(bool shown);  // every renderer and its root bone's object
  void FreezeKid(float duration);
  void DefrostNow();
  void PermaFreeze();
  bool IsDefrosting() const { return defrosting.IsRunning(); }
  // The freezing ability (index 1) started or ended; `caster` is the horror using it.
  void OnActiveAbility(EntityRef caster, bool active, int abilityIndex, const FreezeFacts& facts);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnBeginGame();
  void OnInitCinematic();
  void OnEndCinematic();
  void OnUpdate();
  void WriteFloat(SkinnedMeshRenderer& renderer, const char* name, float value);
  // The camera distance to every renderer, through a kept slot each: it is written every
  // frame the character is seen.
  void WriteDistance(float value);
  void SwapInFrozenMaterial();
  bool IsAlly() const;
  Sequence DefrostingChar(float duration);

  SequenceHandle defrosting;
  std::vector<MaterialPropertyBlock::Slot<float>> distanceSlots;  // by renderer
};

}  // namespace ht
