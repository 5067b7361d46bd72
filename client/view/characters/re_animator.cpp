#include "client/view/characters/re_animator.h"

#include "client/online/game_manager.h"
#include "client/view/characters/ik_master.h"
#include "platform/engine/game_object.h"

namespace ht {

void ReAnimator::Reset() {
  if (ikMaster == nullptr) return;
  ikMaster->wasDisabled = false;
  reAnimating = true;
  // Switching the master's object off stops the sequences of everything under it; a
  // restarter placed there would leave the model switched off for good, so its restart
  // runs on the app object instead.
  Component* runner = this;
  if (transform().IsChildOf(ikMaster->transform()) && GameManager::instance != nullptr) runner = GameManager::instance;
  runner->StartSequence(Restart(Ref<ReAnimator>(this), Ref<GameObject>(ikMaster->gameObject())));
}

Sequence ReAnimator::Restart(Ref<ReAnimator> self, Ref<GameObject> master) {
  co_await WaitEndOfFrame();
  if (master) master->SetActive(false);
  co_await WaitEndOfFrame();
  if (master) master->SetActive(true);
  if (self) self->reAnimating = false;
}

}  // namespace ht
