/*
 * Samples the length of a single frame at intervals during the Game phase, averages the recent
 * samples and sends the result through EventsManager to FPSViewer. In a running match with
 * automatic quality it also stores a neighbouring quality tier and has the graphics, lights and
 * camera settings applied again.
 */
#include "client/foundation/fps_manager.h"

#include <cmath>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/game_settings.h"
#include "client/foundation/graphics_director.h"
#include "client/foundation/lights_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/text.h"

namespace ht {

void FPSManager::OnEnable() {
  EventsManager::OnBeginGame.Subscribe({this, &FPSManager::OnBeginGame});
  EventsManager::OnEndGame.Subscribe({this, &FPSManager::OnEndGame});
  EventsManager::OnUpdate.Subscribe({this, &FPSManager::DoUpdate});
}

void FPSManager::OnDisable() {
  EventsManager::OnBeginGame.Unsubscribe({this, &FPSManager::OnBeginGame});
  EventsManager::OnEndGame.Unsubscribe({this, &FPSManager::OnEndGame});
  EventsManager::OnUpdate.Unsubscribe({this, &FPSManager::DoUpdate});
}

void FPSManager::OnBeginGame() {
  _inGame = true;
  // Restarting the wait here puts the first quality check at least timeCheckQuality seconds into
  // the match.
  _initTimerQuality = Time::UnscaledTime();
}

void FPSManager::OnEndGame() { _inGame = false; }

void FPSManager::DoUpdate() {
  if (AppPhaseSource::Current() != AppPhase::Game) return;
  const double now = Time::UnscaledTime();
  if (!(now > _timer)) return;
  _timer = now + _refreshRate;
  const double frame = Time::Frame().unscaledDeltaTime;
  // A frame of no length has no rate; it gives no sample rather than an infinite one.
  if (frame > 0) {
    const double rate = std::trunc(1.0 / frame);
    // A rate too large for int32_t is capped before the cast. The trimming below then leaves at
    // most fpsSaved - 1 samples, four with the default of 5.
    fpses.push_back(rate >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(rate));
    while (!fpses.empty() && static_cast<int32_t>(fpses.size()) >= fpsSaved) fpses.erase(fpses.begin());
  }
  if (!fpses.empty()) {
    // 64 bits, since two capped samples would already overflow a 32-bit sum.
    int64_t sum = 0;
    for (int32_t s : fpses) sum += s;
    FPS = static_cast<int32_t>(sum / static_cast<int64_t>(fpses.size()));
  }
  EventsManager::CastFPS(FPS);

  if (!_inGame || !GameSettings::QualityAuto() || now - _initTimerQuality < timeCheckQuality) return;
  // The wait restarts even when the tier stays as it is. An average of 55 at tier 2 gives 3; at
  // tier 3 nothing changes.
  _initTimerQuality = now;
  const int32_t q = GameSettings::Quality();
  int32_t next;
  if (FPS <= fpsToDown && q > 0)
    next = q - 1;
  else if (FPS >= fpsToUp && q <= 2)
    next = q + 1;
  else
    return;
  // Stored first, because SetQualitySettings reads the tier back from the preferences.
  GameSettings::SetTier(ToggleUIMod::ToggleUIType::Quality, next);
  GameSettings::SetQualitySettings();
  if (GraphicsDirector::instance != nullptr) GraphicsDirector::instance->Setup();
  if (LightsManager::instance != nullptr) LightsManager::instance->ChangeLightSettings();
  if (GameSettings::hooks.cameraQualitySetup) GameSettings::hooks.cameraQualitySetup();
}

void FPSViewer::OnEnable() { EventsManager::OnFPS.Subscribe({this, &FPSViewer::OnFPS}); }
void FPSViewer::OnDisable() { EventsManager::OnFPS.Unsubscribe({this, &FPSViewer::OnFPS}); }
void FPSViewer::OnFPS(int32_t val) {
  if (Text* label = textFPS.Get()) label->text = std::to_string(val) + " fps";
}

}  // namespace ht
