// The doors' views: the swing of the leaves, the doorway's occlusion portal with the hand
// print of the kid who pushed the door, and the padlock a key removes. They follow the
// door interaction event (raised on predicted ticks too) and read the verified frame:
//   - once after the object starts, the match starts or a rejoin (the re-synchronisation:
//     an open door's leaves stand at their target at once, a closed one keeps its leaves);
//   - at every view update once the verified frame has reached the tick of the last event
//     heard: a door whose verified state differs from what it shows (a mispredicted
//     opening or closing) swings to the verified state, so no wrong door lasts until the
//     next rejoin.
// A single door's leaf is the handler's own object; a double door has two leaf objects.
// Tween ids: "Door" + entity index (double door: + "A" / "B").
// Nothing here writes the simulation.
#pragma once

#include <string>

#include "client/view/world/reconciled_view.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"

namespace ht {

class EntityView;
class EventCharacterInteractWithDoor;
class EventOnUseKey;
class Frame;
class GameObject;
class ParticleSystem;
class Transform;

// The renderer's occlusion portal of a doorway: open means the renderer may see through.
class OcclusionPortal final : public Component {
 public:
  bool open = false;
};

class DoorOcclusionHandler final : public Component {
 public:
  static constexpr float kCloseWait = 0.3f;  // seconds a closing doorway stays see-through

  EntityView* door = nullptr;
  OcclusionPortal* portal = nullptr;
  SequenceHandle co;
  ParticleSystem* handVFX = nullptr;
  ParticleSystem* handVFX_B = nullptr;  // double doors only; may be absent
  bool transparentDoor = false;

  void OnEnable() override;
  void OnDisable() override;
  void SetupDoor(bool open);
  void CharacterInteractWithDoor(const EventCharacterInteractWithDoor& e);

 private:
  Sequence WaitToClose();
};

// What both mesh handlers share: the door's reconciliation with the verified frame and
// the event filter.
class DoorMeshBase : public ReconciledView {
 public:
  DoorOcclusionHandler* doorOcclusion = nullptr;
  bool isOpen = false;

  void OnEnable() override;
  void OnDisable() override;

  void OncharacterInteractWithDoorListener(const EventCharacterInteractWithDoor& e);
  // Applies the door component of `frame` (the re-synchronisation).
  void UpdateState(const Frame& frame) override;
  bool Swinging() const;  // a leaf is on its way

 protected:
  struct DoorState {
    bool open = false;
    Quaternion a, b;  // the leaves' targets
  };
  // The door's component in `frame`; false when the entity or its component is missing.
  virtual bool Read(const Frame& frame, EntityRef e, DoorState& out) const = 0;
  virtual void Place(Quaternion a, Quaternion b) = 0;
  virtual void Swing(Quaternion a, Quaternion b, float seconds) = 0;
  virtual void KillSwing() = 0;
  std::string TweenId() const;
  void Reconcile(const Frame& verified) override;
  void OnDestroy() override;  // a swing under way stops: its tween reads the handler's room

  // A leaf's swing: where it turns from and to. Kept here, so that the swing's tween holds
  // only its address (one holding both turns took the heap at every swing).
  struct LeafSwing {
    Transform* leaf = nullptr;
    Quaternion from, to;
  };
  // Starts the leaf's tween from where it stands to `target`, in `swing`'s room.
  static void SwingLeaf(LeafSwing& swing, Transform& leaf, Quaternion target, float seconds, const std::string& id);

 private:
  float lastDuration_ = 0.35f;
};

class DoorMeshHandler final : public DoorMeshBase {
 protected:
  bool Read(const Frame& frame, EntityRef e, DoorState& out) const override;
  void Place(Quaternion a, Quaternion b) override;
  void Swing(Quaternion a, Quaternion b, float seconds) override;
  void KillSwing() override;

 private:
  LeafSwing swing_;
};

class DoubleDoorMeshHandler final : public DoorMeshBase {
 public:
  Transform* doorA = nullptr;
  Transform* doorB = nullptr;

 protected:
  bool Read(const Frame& frame, EntityRef e, DoorState& out) const override;
  void Place(Quaternion a, Quaternion b) override;
  void Swing(Quaternion a, Quaternion b, float seconds) override;
  void KillSwing() override;

 private:
  LeafSwing swingA_, swingB_;
};

class LockedDoorListener final : public ViewCallbacks {
 public:
  EntityView* entityView = nullptr;
  GameObject* lockedDoorMesh = nullptr;
  ParticleSystem* unlockDoor = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void OnUseKeyListener(const EventOnUseKey& e);
};

// A fixed-point rotation as the renderer's float rotation.
Quaternion ToQuaternion(const FPQuaternion& q);

}  // namespace ht
