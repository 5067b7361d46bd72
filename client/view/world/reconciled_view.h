// The base of a world view of one entity (a door, a hideout, a chest) that shows the
// simulation's events at once, predicted ticks included, and keeps what it shows true to
// the verified frame:
//   - once after the object starts, the match starts or a rejoin, it re-reads its whole
//     state from the verified frame (UpdateState);
//   - at every later view update in a match, once the verified frame has reached the tick
//     of the last event it showed (NoteEvent), it compares what it shows with that frame
//     and follows the frame where they differ (Reconcile): a mispredicted event never
//     lasts until the next rejoin.
// Nothing here writes the simulation.
#pragma once

#include <cstdint>

#include "client/online/view_callbacks.h"
#include "platform/simengine/entity.h"

namespace ht {

class EntityView;
class Frame;

class ReconciledView : public ViewCallbacks {
 public:
  EntityView* entityView = nullptr;  // the entity this view shows
  bool waitUpdate = false;           // a re-read of the whole state is due

  void Start() override { waitUpdate = true; }
  void OnGameStart(SimulationRunner&) override { waitUpdate = true; }
  void OnGameResync(SimulationRunner&) override { waitUpdate = true; }
  void OnUpdateView(SimulationRunner& game) final;

  // Applies the entity's state in `frame` (the re-synchronisation).
  virtual void UpdateState(const Frame& frame) = 0;
  EntityRef Entity() const;
  // The tick of the last event shown, -1 before any.
  int32_t LastEventTick() const { return lastEventTick_; }

 protected:
  // What it shows against `verified`, which has reached the last event's tick.
  virtual void Reconcile(const Frame& verified) = 0;
  // An event of this entity shown at `tick`.
  void NoteEvent(int32_t tick);

 private:
  int32_t lastEventTick_ = -1;
  // The entity, once entityView named a valid one, and the view it was read from: a view
  // is bound once and for good, and the per-frame update (and the event handlers) ask it
  // of every view, while the entity view lies on a cache line of its own.
  mutable const EntityView* boundFrom_ = nullptr;
  mutable EntityRef bound_;
  // The Reconcile of this view's class, found at its first reconcile (the class stays as
  // it is while the view is updated; see bound_function.h): the per-frame update then
  // reads nothing of the object's class, whose pointer lies on a line of the object the
  // update reads for nothing else.
  using ReconcileCall = void (*)(ReconciledView*, const Frame&);
  ReconcileCall reconcile_ = nullptr;
};

}  // namespace ht
