/*
 * Plays one cinematic at a time as a sequence on the stage. Play stores the request and starts
 * Run, which waits out the delay, marks the stage shown, then adds up frame time and hands
 * FreezeAt's answer to ApplyFreeze. A natural end, a replacement and a disable all go through
 * Stop, which puts the shared state back to rest. Duration and FreezeAt depend on their arguments
 * alone.
 */
#include "client/view/world/end_cinematic.h"

#include <algorithm>

#include "client/foundation/events_manager.h"
#include "client/foundation/hub_scope.h"
#include "client/foundation/post_process.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"

namespace ht {

namespace {
constexpr int32_t kFreezingHorror = 1001;
constexpr float kFreezeFrom = 1.5f, kFreezeRamp = 1.5f, kFreezeHold = 8.0f;
}  // namespace

float EndCinematicStage::Duration(const EndCinematic& c) {
  switch (c.scene) {
    case EndCinematicScene::KidEndWorld: return 7.133333f;
    case EndCinematicScene::KidWin: return 4.0f;
    case EndCinematicScene::KidWinPortal: return 13.667f;
    case EndCinematicScene::HorrorDeath: return c.characterId == 1000 ? 3.5f : 10.47f;
  }
  // A scene without a case above lasts 0 s: Run's loop is skipped and Progress stays 0.
  return 0;
}

float EndCinematicStage::FreezeAt(const EndCinematic& c, float seconds) {
  if (c.scene != EndCinematicScene::HorrorDeath || c.characterId != kFreezingHorror) return 0;
  // The window is 1.5 s to 11 s, its end excluded; at 2.25 s the amount is 0.5. The scene itself
  // lasts 10.47 s, so the release normally comes from Stop.
  if (seconds < kFreezeFrom || seconds >= kFreezeFrom + kFreezeRamp + kFreezeHold) return 0;
  return std::min(1.0f, (seconds - kFreezeFrom) / kFreezeRamp);
}

void EndCinematicStage::Awake() { ClaimInstance(instance, this); }

void EndCinematicStage::OnDestroy() { ReleaseInstance(instance, this); }

void EndCinematicStage::OnDisable() {
  // The scene goes (or the stage is switched off) mid-cinematic: it ends here.
  if (!playing_) return;
  StopSequence(routine_);
  Stop();
  // Stop has dropped the callback, so this event alone announces the end.
  EventsManager::CastEndCinematic();
}

void EndCinematicStage::Play(const EndCinematic& cinematic, std::function<void()> finished) {
  if (playing_) {
    StopSequence(routine_);  // the earlier one's callback never runs
    Stop();
  }
  cinematic_ = cinematic;
  finished_ = std::move(finished);
  duration_ = Duration(cinematic);
  playing_ = true;
  EventsManager::CastInitCinematic();
  routine_ = StartSequence(Run(this, std::max(0.0f, cinematic.delaySeconds), duration_));
}

Sequence EndCinematicStage::Run(EndCinematicStage* stage, float delay, float duration) {
  if (delay > 0) co_await WaitSeconds(delay);
  stage->shown_ = true;
  stage->elapsed_ = 0;
  EventsManager::CastToggleSeeThrough(false);
  while (stage->elapsed_ < duration) {
    co_await WaitFrame();
    stage->elapsed_ += Time::DeltaTime();
    stage->ApplyFreeze(FreezeAt(stage->cinematic_, stage->elapsed_));
  }
  // Moved out first because Stop clears finished_; the callback then finds the stage at rest.
  auto finished = std::move(stage->finished_);
  stage->Stop();
  if (finished) finished();
  EventsManager::CastEndCinematic();
}

void EndCinematicStage::Stop() {
  ApplyFreeze(0);
  playing_ = shown_ = false;
  finished_ = nullptr;
  elapsed_ = 0;
}

void EndCinematicStage::ApplyFreeze(float amount) {
  // Run calls this at every frame; during the hold at 1 the search for passes is skipped.
  if (amount == freeze_) return;
  const bool was = freeze_ > 0;
  freeze_ = amount;
  for (PostProcess* pass : GameObject::FindObjectsOfType<PostProcess>()) {
    if ((amount > 0) != was) pass->SetFreeze(amount > 0);
    if (amount > 0) pass->SetFreezeAmount(amount);
  }
}

float EndCinematicStage::Progress() const {
  if (!shown_ || duration_ <= 0) return 0;
  return std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
}

}  // namespace ht
