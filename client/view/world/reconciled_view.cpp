/*
 * Decides at each view update whether to re-read the whole state, wait, or compare with the
 * verified frame. A due re-read goes first and doesn't wait for the last event's tick.
 */
#include "client/view/world/reconciled_view.h"

#include <algorithm>

#include "client/foundation/app_phase.h"
#include "client/online/bound_function.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_runner.h"
#include "platform/simengine/frame.h"

namespace ht {

EntityRef ReconciledView::Entity() const {
  // The cached entity holds only while entityView is the same pointer; an invalid entity isn't
  // cached, so it is asked for again next time.
  if (entityView == boundFrom_ && entityView != nullptr) return bound_;
  const EntityRef entity = entityView != nullptr ? entityView->Entity() : EntityRef::None();
  if (entity.IsValid()) {
    boundFrom_ = entityView;
    bound_ = entity;
  }
  return entity;
}

// Keeps the latest tick when events arrive out of order: 12 followed by 10 stays 12.
void ReconciledView::NoteEvent(int32_t tick) { lastEventTick_ = std::max(lastEventTick_, tick); }

void ReconciledView::OnUpdateView(SimulationRunner& game) {
  if (!AppPhaseSource::InMatch() || !Entity().IsValid()) return;
  const Frame* verified = game.VerifiedFrame();
  if (verified == nullptr) return;
  if (waitUpdate) {
    waitUpdate = false;
    UpdateState(*verified);
    return;
  }
  // Until the verified frame reaches the last event, what is shown may still come true.
  if (verified->Number() < lastEventTick_) return;
  if constexpr (kBoundFunctions) {
    if (reconcile_ == nullptr) reconcile_ = BoundFunctionOf<ReconcileCall>(this, &ReconciledView::Reconcile);
    reconcile_(this, *verified);
  } else {
    Reconcile(*verified);
  }
}

}  // namespace ht
