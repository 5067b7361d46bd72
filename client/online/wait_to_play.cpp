#include "client/online/wait_to_play.h"

#include "platform/engine/clock.h"
#include "platform/engine/recorder.h"

namespace ht {

void WaitToPlay::Start() {
  if (ParticleSystem* vfx = VFXToPlay.Get()) vfx->Stop(true);
  StartSequence(PlayLater());
}

Sequence WaitToPlay::PlayLater() {
  // A timed wait lasts at least until the next frame, even at 0.
  const double start = Time::GameTime();
  co_await WaitFrame();
  const double left = waitTime - (Time::GameTime() - start);
  if (left > 0) co_await WaitSeconds(static_cast<float>(left));
  // The effect may have gone with its object while this waited.
  if (ParticleSystem* vfx = VFXToPlay.Get()) vfx->Play(true);
}

}  // namespace ht
