// Small views of the map's pick-ups and scenery:
//   InteractablePositionController  an item a chest drops jumps out of the chest to where
//                                   it rests (scale from zero with an elastic ease, one
//                                   jump of height 2 over a second); an item taken during
//                                   its jump keeps its view until it has landed;
//   InteractableMeshInstantiate     the item's model from the "item" pack, named by its
//                                   prefix and the item number in four digits; a model the
//                                   pack lacks shows a placeholder and logs one line;
//   PxListener                      the experience pick-up: taken by the watched character,
//                                   its sound and effect, the mesh hidden, the HUD's gain;
//   CrackOpening                    an animated crack: its shader value, glow and snow.
// None of them writes the simulation.
#pragma once

#include <string>

#include "client/online/view_callbacks.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"
#include "platform/engine/tween.h"
#include "platform/simengine/entity.h"

namespace ht {

class EntityView;
class EventCreateItemByChest;
class EventOnGetPx;
class GameObject;
class MeshRenderer;
class ParticleSystem;
class Transform;

class InteractablePositionController final : public ViewCallbacks {
 public:
  static constexpr float kScaleSeconds = 0.7f, kJumpSeconds = 1, kJumpHeight = 2;
  EntityView* entityView = nullptr;
  Transform* mesh = nullptr;
  TweenHandle twScale, twJump;
  Vector3 jumpedFrom;     // where the last jump started (the chest), world space
  bool jumped = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void CreateItemByChestListener(const EventCreateItemByChest& e);
  bool Jumping() const { return twJump != nullptr && twJump->IsActive(); }
};

class InteractableMeshInstantiate final : public Component {
 public:
  Transform* meshParent = nullptr;
  std::string resourceName;  // the model name's prefix in the item pack
  int idItem = 0;
  bool placeholder = false;  // the pack had no such model

  // The pack's model name: "item/" + prefix + the item number in at least four digits.
  static std::string ModelName(const std::string& prefix, int id);
  // Makes the model under meshParent (once; the object's creation calls it).
  void Instantiate();
};

class PxListener final : public ViewCallbacks {
 public:
  EntityView* entityView = nullptr;
  GameObject* mesh = nullptr;
  bool taken = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnGetPxListener(const EventOnGetPx& e);
};

class CrackOpening final : public Component {
 public:
  float opening = 0;
  float offset = 0;
  MeshRenderer* meshRenderer = nullptr;
  ParticleSystem *glow = nullptr, *snow = nullptr;
  float glowTime = 0, snowTime = 0;
  bool startOnPlay = false;
  float animationSpeed = 0.1f;

  void Start() override;
  void SetValue();
  void DoAnimation() { StartSequence(DoingAnimation()); }

 private:
  Sequence DoingAnimation();
};

}  // namespace ht
