/*
 * On each enable, writes the block's colour and starts a sequence that raises its alpha from 0
 * frame by frame.
 */
#include "client/view/characters/ice_block_appear.h"

#include "platform/engine/clock.h"

namespace ht {

void IceBlockAppear::OnEnable() {
  if (mat == nullptr) return;
  mat->SetColor("_MainCol", col);
  StartSequence(FadeIn(this));
}

Sequence IceBlockAppear::FadeIn(IceBlockAppear* block) {
  for (float t = 0; t < block->time;) {
    // Tested on every step, since the material may be cleared while the sequence waits.
    if (block->mat == nullptr) co_return;
    const Color c = block->col;
    block->mat->SetColor("_MainCol", {c.r, c.g, c.b, t / block->time});
    t += Time::DeltaTime();
    co_await WaitFrame();
  }
}

}  // namespace ht
