// The hideouts' (closets and lockers) and chests' views: their door and lid animations,
// effects and sounds, the local player's switch into and out of the hideout camera, and
// the analytics of the local player's loot and hide actions. They follow the simulation's
// events (predicted ticks too) and re-synchronise from the verified frame once after the
// object starts, the match starts or a rejoin; at each later view update a view whose
// shown state the verified frame has overtaken and contradicts follows the frame (a chest
// shown open that the match never opened closes again; a looted hideout loses its glow).
//
// Events are compared with the view's entity by index and version, so an event of an
// entity that reused this index never reaches this view.
//
// The camera mode is shared by every hideout view (one local player) and is reset to the
// player camera whenever a match's scene or simulation starts, so a match left while
// hidden never starts the next in the hideout camera.
#pragma once

#include "client/view/world/reconciled_view.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"
#include "platform/simengine/entity.h"

namespace ht {

class Animator;
class EntityView;
class Frame;
class GameObject;
class ParticleSystem;
class Transform;

class ClosetAnimHandler final : public ReconciledView {
 public:
  enum class HideTypes { Locker = 0, Closet = 1 };
  enum class CamModes { Player = 0, Hide = 1 };
  static inline CamModes camMode = CamModes::Player;
  // A new match (scene or simulation): back to the player camera's mode.
  static void ResetCamMode() { camMode = CamModes::Player; }

  EntityView* entityViewListener = nullptr;
  int openingHash = 0, lootingHash = 0;
  Animator* anim = nullptr;  // may be absent: the door's motion is then only counted
  float fieldOfView = 60;
  Transform* camPoint = nullptr;
  GameObject *mainCloset = nullptr, *mainDoor = nullptr, *maskCloset = nullptr;
  float delayTime = 0.5f;
  HideTypes hideType = HideTypes::Closet;
  ParticleSystem* closetGlowVFX = nullptr;
  ParticleSystem* handVFX = nullptr;
  // What the door last did ("opening", "looting") and when (game seconds), for the drawing.
  const char* lastDoorMotion = nullptr;
  double lastDoorMotionAt = -1;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { ResetCamMode(); }  // the match's hideouts go with it
  void OnGameStart(SimulationRunner&) override;
  void OnGameResync(SimulationRunner&) override;

  void UpdateState(const Frame& frame) override;
  void SetCamPlayer();
  void SetCamCloset(float delay);
  void SetCamCloset();
  void ShowMeshes(bool show, float delay);

 protected:
  void Reconcile(const Frame& verified) override;

 private:
  void OnOpen(EntityRef character);
  void OnHideIn(EntityRef character);
  void OnHideOut(EntityRef character);
  void DoorMotion(const char* trigger, int hash);
  const char* Sound(const char* locker, const char* closet) const;
  Sequence DoSetCamCloset(float delay);
  Sequence DoShowMeshesDelay(bool show, float delay);
};

class ChestAnimHandler final : public ReconciledView {
 public:
  EntityView* entityViewListener = nullptr;
  int openHash = 0;
  Animator* anim = nullptr;
  ParticleSystem* chestGlowVFX = nullptr;
  ParticleSystem* handVFX = nullptr;
  Transform* LODLid = nullptr;
  bool shownOpen = false;  // the bool "open" as shown (also without an animator)

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void UpdateState(const Frame& frame) override;
  void OnChestOpenVFXAction();

 protected:
  void Reconcile(const Frame& verified) override;

 private:
  void SetOpen(bool open);
};

}  // namespace ht
