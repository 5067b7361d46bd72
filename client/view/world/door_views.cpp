/*
 * Moves door leaves, switches the doors' occlusion portals and removes padlocks as the
 * simulation's interaction events arrive. DoorMeshBase holds the logic shared by single and double
 * doors and reaches the leaves through Read, Place, Swing and KillSwing, which the two handlers
 * implement. Its isOpen is the state shown or being swung towards: events set it first, and
 * Reconcile or UpdateState bring it back in line with a frame. A running swing is killed before
 * another starts or the leaves are placed, because both write the same rotation.
 */
#include "client/view/world/door_views.h"

#include <fmt/format.h>

#include <memory>

#include "client/foundation/app_phase.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/entity_view.h"
#include "client/online/game_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inverse_kinematics.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"
#include "platform/simengine/frame.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"

namespace ht {

namespace {
float ToFloat(FP v) { return float(v.raw) / 65536.0f; }

}  // namespace

// A tween of a leaf's world rotation from where it stands to `target`.
void DoorMeshBase::SwingLeaf(LeafSwing& swing, Transform& leaf, Quaternion target, float seconds, const std::string& id) {
  // The tween keeps a pointer to this record, which belongs to the handler. The record must
  // therefore outlive the tween, and an older swing must be killed before its record is
  // overwritten.
  swing = {&leaf, leaf.rotation(), target};
  const LeafSwing* s = &swing;
  Tweens::To([] { return 0.0f; }, [s](float u) { s->leaf->SetRotation(Slerp(s->from, s->to, u)); }, 1.0f, seconds)
      ->SetEase(Ease::InOutSine)
      ->SetId(id)
      ->SetTarget(leaf.gameObject());
}

Quaternion ToQuaternion(const FPQuaternion& q) { return {ToFloat(q.X), ToFloat(q.Y), ToFloat(q.Z), ToFloat(q.W)}; }

// --- occlusion portal and hand print ---

void DoorOcclusionHandler::OnEnable() {
  SimulationEvents::Subscribe<EventCharacterInteractWithDoor>(
      this, [this](const EventCharacterInteractWithDoor& e) { CharacterInteractWithDoor(e); });
  if (transparentDoor && portal != nullptr) portal->open = true;
}

void DoorOcclusionHandler::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  StopAllSequences();
  // Drops the handle of the stopped wait, so a door disabled while closing does not keep a stale
  // one.
  co = {};
}

void DoorOcclusionHandler::SetupDoor(bool open) {
  // A transparent door can be seen through even when shut, so its portal stays open whatever the
  // door does.
  if (portal != nullptr) portal->open = transparentDoor || open;
}

void DoorOcclusionHandler::CharacterInteractWithDoor(const EventCharacterInteractWithDoor& e) {
  SimulationRunner* game = SimulationEvents::Delivering();
  EntityView* view = game != nullptr ? game->views.ViewOf(e.door) : nullptr;
  // The null test also covers an unset door: two null pointers would otherwise compare equal and
  // the event would be taken as this door's.
  if (view == nullptr || view != door) return;
  // A pending close is cancelled first, or a door reopened during the wait would have its portal
  // shut while it stands open.
  if (co.IsRunning()) StopSequence(co);
  co = {};
  // Opening takes effect at once, since the space behind shows as soon as the leaf moves. Closing
  // waits kCloseWait, so that space is not culled while the leaf is still on its way.
  if (transparentDoor || e.open) SetupDoor(true);
  else co = StartSequence(WaitToClose());
  if (!e.characterIsBoss) {
    for (ParticleSystem* hand : {handVFX, handVFX_B}) {
      if (hand == nullptr) continue;
      // Earlier particles are cleared so that repeated use does not pile up prints.
      hand->Clear();
      hand->Emit(2);
    }
  }
}

Sequence DoorOcclusionHandler::WaitToClose() {
  co_await WaitSeconds(kCloseWait);
  SetupDoor(false);
  co = {};
}

// --- the leaves ---

void DoorMeshBase::OnEnable() {
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventCharacterInteractWithDoor>(
      this, [this](const EventCharacterInteractWithDoor& e) { OncharacterInteractWithDoorListener(e); });
}

void DoorMeshBase::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  KillSwing();
  ViewCallbacks::OnDisable();
}

// The id is built from the entity's index, so each door's tweens can be found and killed
// separately. A double door adds A and B for its leaves.
std::string DoorMeshBase::TweenId() const { return fmt::format("Door{}", Entity().index); }

void DoorMeshBase::OnDestroy() {
  // During shutdown the engine may already be gone, and the tweens are then left alone.
  if (Engine::Exists()) KillSwing();
}

bool DoorMeshBase::Swinging() const {
  const std::string id = TweenId();
  // Tests the single door's id and both leaf ids, so the base class need not know which kind of
  // door it is.
  return Tweens::IsTweening(id) || Tweens::IsTweening(id + "A") || Tweens::IsTweening(id + "B");
}

void DoorMeshBase::Reconcile(const Frame& verified) {
  // A predicted event the verified frame has overtaken and contradicts: follow the
  // verified door (the prediction opened or closed a door that the match did not).
  DoorState state;
  // When the states agree, a swing under way is left to finish.
  if (!Read(verified, Entity(), state) || state.open == isOpen) return;
  isOpen = state.open;
  KillSwing();
  // DoorState carries rotations but no time, so the correction takes as long as the last event's
  // swing.
  Swing(state.a, state.b, lastDuration_);
  if (doorOcclusion != nullptr) doorOcclusion->SetupDoor(isOpen);
}

void DoorMeshBase::UpdateState(const Frame& frame) {
  DoorState state;
  if (!Read(frame, Entity(), state)) {
    TarvoskUtils::Log("NO EXISTE NO ACTUALIZAMOS");
    // Without a readable door in the frame, the leaves, portal and isOpen all stay as they are.
    return;
  }
  isOpen = state.open;
  if (!isOpen) {
    // A closed door keeps its leaves where they stand, but a swing under way (towards an
    // opening the frame does not have) turns back.
    if (Swinging()) {
      KillSwing();
      Swing(state.a, state.b, lastDuration_);
    }
    if (doorOcclusion != nullptr) doorOcclusion->SetupDoor(false);
    return;
  }
  KillSwing();
  // An open door is put straight at its target rotation, without a swing.
  Place(state.a, state.b);
  if (doorOcclusion != nullptr) doorOcclusion->SetupDoor(true);
}

void DoorMeshBase::OncharacterInteractWithDoorListener(const EventCharacterInteractWithDoor& e) {
  if (e.door != Entity()) return;
  // The tick is noted before the state test, so an event that changes nothing visible still
  // counts.
  NoteEvent(e.tick);
  // Already showing or heading for that state: the running swing goes on.
  if (bool(e.open) == isOpen) return;
  isOpen = bool(e.open);
  // A duration of zero or less is not remembered, so later corrections keep a usable swing time.
  lastDuration_ = ToFloat(e.duration) > 0 ? ToFloat(e.duration) : lastDuration_;
  KillSwing();
  Swing(ToQuaternion(e.targetRotA), ToQuaternion(e.targetRotB), ToFloat(e.duration));
}

bool DoorMeshHandler::Read(const Frame& frame, EntityRef e, DoorState& out) const {
  // The index is checked against the frame's capacity before the entity is looked up.
  if (e.index < 0 || e.index >= frame.EntityCapacity() || !frame.Exists(e)) return false;
  const InteractableDoorFields* d = frame.Get<InteractableDoorFields>(e);
  if (d == nullptr) return false;
  out.open = bool(d->isOpen);
  // Gives the rotation that belongs to the state, not where the leaf is now. The second rotation
  // stays unset, and this handler's Place and Swing ignore it.
  out.a = ToQuaternion(d->isOpen ? d->targetRotation : d->initialRotation);
  return true;
}

void DoorMeshHandler::Place(Quaternion a, Quaternion) { transform().SetRotation(a); }
void DoorMeshHandler::Swing(Quaternion a, Quaternion, float seconds) { SwingLeaf(swing_, transform(), a, seconds, TweenId()); }
void DoorMeshHandler::KillSwing() { Tweens::Kill(TweenId()); }

bool DoubleDoorMeshHandler::Read(const Frame& frame, EntityRef e, DoorState& out) const {
  if (e.index < 0 || e.index >= frame.EntityCapacity() || !frame.Exists(e)) return false;
  const InteractableDoubleDoorFields* d = frame.Get<InteractableDoubleDoorFields>(e);
  if (d == nullptr) return false;
  out.open = bool(d->isOpen);
  out.a = ToQuaternion(d->isOpen ? d->targetRotationA : d->initialRotationA);
  out.b = ToQuaternion(d->isOpen ? d->targetRotationB : d->initialRotationB);
  return true;
}

void DoubleDoorMeshHandler::Place(Quaternion a, Quaternion b) {
  if (doorA != nullptr) doorA->SetRotation(a);
  if (doorB != nullptr) doorB->SetRotation(b);
}

void DoubleDoorMeshHandler::Swing(Quaternion a, Quaternion b, float seconds) {
  // Each leaf has its own record and id, so the two swings run side by side; a missing leaf is
  // skipped.
  if (doorA != nullptr) SwingLeaf(swingA_, *doorA, a, seconds, TweenId() + "A");
  if (doorB != nullptr) SwingLeaf(swingB_, *doorB, b, seconds, TweenId() + "B");
}

void DoubleDoorMeshHandler::KillSwing() {
  Tweens::Kill(TweenId() + "A");
  Tweens::Kill(TweenId() + "B");
}

// --- the padlock ---

void LockedDoorListener::OnEnable() {
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventOnUseKey>(this, [this](const EventOnUseKey& e) { OnUseKeyListener(e); });
}

void LockedDoorListener::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void LockedDoorListener::OnUseKeyListener(const EventOnUseKey& e) {
  if (entityView == nullptr || e.interactable != entityView->Entity()) return;
  if (lockedDoorMesh != nullptr) {
    Object::Destroy(lockedDoorMesh);
    // Clearing the pointer keeps a second key event for this door from destroying the mesh twice.
    lockedDoorMesh = nullptr;
  }
  if (unlockDoor != nullptr) unlockDoor->Play();
}

}  // namespace ht
