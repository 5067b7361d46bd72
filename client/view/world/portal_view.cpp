/*
 * Plays the portal's stages as sequences on the view, started by simulation events or, after a
 * rejoin, by the timers in the verified frame. The announcement leads through a short wait to the
 * beam and the rising altar; the pre-appear event starts the ground break, the explosion and the
 * circle side by side. These sequences share the shader globals, the transforms and `stage`, so a
 * restart has to end the running ones before Stop resets the look.
 */
#include "client/view/world/portal_view.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/character_view_signals.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/world/world_view_hooks.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/lighting.h"
#include "platform/engine/localisation.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/singletons.h"

namespace ht {

namespace {
// The fixed-point value carries 16 fractional bits: a raw value of 98304 gives 1.5 seconds.
float Seconds(FP v) { return float(v.raw) / 65536.0f; }
void Activate(Transform* t, bool on) {
  if (t != nullptr) t->gameObject()->SetActive(on);
}
void StopFx(ParticleSystem* p) {
  if (p != nullptr) p->Stop();
}
void PlayFx(ParticleSystem* p) {
  if (p != nullptr) p->Play();
}
std::string Term(const char* key) { return Localisation::Current().GetTerm(key); }
// The map's end-of-match time in seconds (the ground-break look is spread over it).
float PortalTimeEnd() {
  // If the current map can't be read the time is 0: BreakGround's waits then have no length and
  // its ramps follow one another directly.
  try {
    return float(MasterData::CurrentMap().portalTimeEnd);
  } catch (...) {
    return 0;
  }
}
}  // namespace

void VorlithPortalVFX::OnEnable() {
  ViewCallbacks::OnEnable();
  localInstantiated_ = CharacterViewSignals::OnLocalPlayerInstantiated.Add([this](PlayerView* v) { OnLocalPlayerInstantiated(v); });
  // Starts from the blank look, whatever the globals held before; it has to come before the
  // autoShow stage, which it would otherwise wipe out.
  Stop();
  if (autoShow) DoStageAltar(0);
  SimulationEvents::Subscribe<EventPortalCreated>(this, [this](const EventPortalCreated&) {
    TarvoskUtils::Log("Portal created");
    Stop();
  });
  SimulationEvents::Subscribe<EventPortalNotify>(this, [this](const EventPortalNotify&) {
    TarvoskUtils::Log("Portal Notify");
    Notify(true);
  });
  SimulationEvents::Subscribe<EventPortalPreAppear>(this, [this](const EventPortalPreAppear&) {
    TarvoskUtils::Log("Portal PreAppear");
    SoundEngine::PostEvent("Portal_Activate", gameObject());
    StartSequence(BreakGround());
    DoStageFire(true);
  });
  // Only the message and the analytics belong to this event; the explosion and the ground break
  // were already started by the pre-appear event.
  SimulationEvents::Subscribe<EventPortalAppear>(this, [](const EventPortalAppear&) {
    auto& hooks = WorldViewHooks::Current();
    if (hooks.showFinalTimeNotification) hooks.showFinalTimeNotification(Term("GameMessageVorlithOpened"));
    if (hooks.portalReadyAnalytics) hooks.portalReadyAnalytics();
  });
  SimulationEvents::Subscribe<EventPortalEndGame>(this, [](const EventPortalEndGame&) { TarvoskUtils::Log("Portal End"); });
  if (lightPortal != nullptr) lightPortal->SetEnabled(false);
}

void VorlithPortalVFX::OnDisable() {
  CharacterViewSignals::OnLocalPlayerInstantiated.Remove(localInstantiated_);
  localInstantiated_ = 0;
  // The sequences end before Stop, so that none of them can write a shader global or show an
  // object again after the reset.
  StopAllSequences();
  Stop();
  SimulationEvents::UnsubscribeListener(this);
  Shader::SetGlobalFloat("_VorlithCircleIntensity", glowCircleValue.Evaluate(0));
  ViewCallbacks::OnDisable();
}

void VorlithPortalVFX::OnDestroy() {
  // The map scene goes: the menu after it shows the world as it was.
  Shader::SetGlobalFloat("_EndGame", 0);
  Shader::DisableKeyword("_WORLDSEND");
}

// Puts the effects, objects and globals back to the blank look. Of the sequences it ends only the
// far beacon's, which is why OnDisable and UpdatePortal call StopAllSequences first.
void VorlithPortalVFX::Stop() {
  Shader::SetGlobalFloat("_VorlithCircleIntensity", -0.75f);
  Shader::SetGlobalFloat("AltarGlow", 0);
  for (Transform* t : {beacon, ground}) {
    if (t == nullptr) continue;
    // Scaled to zero as well as hidden, so that the ground doesn't flash at its old size when
    // DoExplosion shows it again.
    t->SetLocalScale(Vector3::Zero());
    t->gameObject()->SetActive(false);
  }
  Activate(altar, false);
  for (ParticleSystem* p : {fire, fireLoop, sparks, bolts, thunder, thunderCylinder, glowBall, altarExplosion, glow}) StopFx(p);
  Activate(beaconFar, false);
  if (farBeaconMovement.IsRunning()) StopSequence(farBeaconMovement);
  farBeaconMovement = {};
  EnableCompass(false);
  Shader::SetGlobalFloat("_EndGame", 0);
  Shader::DisableKeyword("_WORLDSEND");
  stage = Stage::Off;
}

void VorlithPortalVFX::Glow() {
  PlayFx(glow);
  PlayFx(glowBall);
  PlayFx(thunderCylinder);
  if (lightPortal != nullptr) lightPortal->SetEnabled(true);
}

// `compassOn` follows the request even when no hook is installed to draw the compass.
void VorlithPortalVFX::EnableCompass(bool on) {
  compassOn = on;
  if (auto& compass = WorldViewHooks::Current().enableCompass) compass(transform().position(), on);
}

// `time` is the point at which the beam's growth begins: 0 plays all of it, `beaconTime` skips
// straight to the altar's rise.
void VorlithPortalVFX::DoStageAltar(float time) {
  Glow();
  StartSequence(DoBeacon(time));
}

void VorlithPortalVFX::DoStageFire(bool) {
  TarvoskUtils::Log("Portal stage fire");
  Glow();
  StartSequence(DoExplosion());
  StartSequence(EnterCircle());
}

// `analytics` is false when UpdatePortal replays the announcement after a rejoin, so the opening
// is reported only for the live event.
void VorlithPortalVFX::Notify(bool analytics) {
  SoundEngine::PostEvent("Portal_Appear", gameObject());
  auto& hooks = WorldViewHooks::Current();
  if (hooks.showTimeNotification) hooks.showTimeNotification(Term("GameMessageVorlithOpenIn"));
  stage = Stage::Waiting;
  StartSequence(DoWaitAltar(5));
  if (analytics && hooks.portalOpeningAnalytics) hooks.portalOpeningAnalytics();
}

void VorlithPortalVFX::OnLocalPlayerInstantiated(PlayerView*) {
  SimulationRunner* game = SimulationRunner::running;
  if (game != nullptr && game->VerifiedFrame() != nullptr) UpdatePortal(*game->VerifiedFrame());
}

// The timers are tested in the order of the stages, and the first one still above zero decides
// what is shown. With none left running the portal stays blank. A frame without the singleton
// changes nothing, not even the running sequences.
void VorlithPortalVFX::UpdatePortal(const Frame& frame) {
  const SingletonPortal* p = frame.GetSingleton<SingletonPortal>();
  if (p == nullptr) return;
  // A rejoin restarts from what the frame says; stages already under way end first.
  StopAllSequences();
  if (p->currentTimerToInit.raw > 0 || p->currentTimerToNotification.raw > 0) {
    Stop();
  } else if (p->currentTimerToAppear.raw > 0) {
    Stop();
    Notify(false);
  } else if (p->currentTimerToEnd.raw > 0) {
    Stop();
    SoundEngine::PostEvent("Portal_Activate", gameObject());
    if (auto& show = WorldViewHooks::Current().showNotification) show(Term("GameMessageVorlithOpened"), 3, true, -150);
    // Makes the beam's length equal to its starting time, so DoBeacon skips the growth. With a
    // time to appear of 30 and its timer at 0, both are 30, and the altar rises from 30 to 30 +
    // altarTime.
    beaconTime = Seconds(p->portalTimeToAppear) - Seconds(p->currentTimerToAppear);
    DoStageAltar(beaconTime);
    StartSequence(BreakGround());
    DoStageFire(true);
  } else {
    Stop();
  }
}

Sequence VorlithPortalVFX::DoWaitAltar(float time) {
  co_await WaitSeconds(time);
  DoStageAltar(0);
}

Sequence VorlithPortalVFX::DoBeacon(float time) {
  co_await WaitFrame();
  EnableCompass(true);
  PlayFx(thunder);
  // An earlier far beacon movement ends first, so that two sequences don't move the same
  // transform.
  if (farBeaconMovement.IsRunning()) StopSequence(farBeaconMovement);
  farBeaconMovement = StartSequence(MoveFarBeacon());
  Activate(beacon, true);
  // After a rejoin the explosion is started alongside this sequence; its later stage must not be
  // set back to the beam.
  if (stage != Stage::Explosion && stage != Stage::Open) stage = Stage::Beam;
  // A beam time of zero or less (a rejoin at the very moment it opened) shows the beam whole.
  while (time < beaconTime) {
    // Fraction of the growth done: 0.5 seconds into a 2 second beam gives 0.25, read from both
    // curves.
    const float u = beaconTime > 0 ? time / beaconTime : 1;
    if (beacon != nullptr) beacon->SetLocalScale({beaconWidth.Evaluate(u), beaconHeight.Evaluate(u), beaconWidth.Evaluate(u)});
    co_await WaitEndOfFrame();
    time += Time::DeltaTime();
  }
  // The loop ends without drawing the curves' end, and doesn't run at all when the growth is
  // skipped, so the full size is set here.
  if (beacon != nullptr) beacon->SetLocalScale({beaconWidth.Evaluate(1), beaconHeight.Evaluate(1), beaconWidth.Evaluate(1)});
  Activate(altar, true);
  if (stage == Stage::Beam) stage = Stage::AltarRising;
  const float end = beaconTime + altarTime;
  while (time < end) {
    // `time` runs on from the beam, so the beam's length is taken off first. With both lengths at
    // 2 and `time` at 3, u is 0.5: the default curve gives a height of -0.75 and the shake is at
    // most 0.05, fading to nothing at the top.
    const float u = altarTime > 0 ? std::clamp((time - std::max(beaconTime, 0.0f)) / altarTime, 0.0f, 1.0f) : 1;
    if (altar != nullptr) {
      const Vector3 shake = Random::InsideUnitSphere() * ((1 - u) * 0.1f);
      altar->SetLocalPosition(Vector3{0, altarHeight.Evaluate(u), 0} + shake);
      if (beacon != nullptr) beacon->SetPosition(altar->position() + Vector3{0, 1.25f, 0});
    }
    co_await WaitEndOfFrame();
    time += Time::DeltaTime();
  }
  // Drops what is left of the shake and rests the altar at the curve's end.
  if (altar != nullptr) altar->SetLocalPosition({0, altarHeight.Evaluate(1), 0});
}

Sequence VorlithPortalVFX::MoveFarBeacon() {
  Activate(beaconFar, true);
  while (beaconFar != nullptr && beaconFar->gameObject()->activeInHierarchy()) {
    SimulationRunner* game = SimulationRunner::running;
    EntityView* watched = game != nullptr ? game->views.ViewOf(MatchViewHooks::Current().Watched()) : nullptr;
    if (watched != nullptr) {
      const Vector3 from = watched->transform().position();
      const Vector3 to = transform().position();
      const float d = Vector3::Distance(from, to);
      // Within reach the beacon stands on the portal itself; beyond it, on the line towards the
      // portal at the full reach. At a distance of 200 the factor is 80 / 200 = 0.4. A distance of
      // zero takes the first case, so there is no division by zero.
      beaconFar->SetPosition(d <= kFarBeaconReach ? to : from + (to - from) * (kFarBeaconReach / d));
    }
    co_await WaitFrame();
  }
  farBeaconMovement = {};
}

// Sets the beam and the altar to their finished look first, since the explosion may start before
// DoBeacon has brought them there.
Sequence VorlithPortalVFX::DoExplosion() {
  stage = Stage::Explosion;
  Activate(beacon, true);
  if (beacon != nullptr) beacon->SetLocalScale({beaconWidth.Evaluate(1), beaconHeight.Evaluate(1), beaconWidth.Evaluate(1)});
  Activate(altar, true);
  if (altar != nullptr) altar->SetLocalPosition({0, altarHeight.Evaluate(1), 0});
  for (float t = 0; t < altarGlowTime; t += Time::DeltaTime()) {
    Shader::SetGlobalFloat("AltarGlow", altarGlow.Evaluate(altarGlowTime > 0 ? t / altarGlowTime : 1));
    co_await WaitFrame();
  }
  PlayFx(altarExplosion);
  PlayFx(fire);
  Activate(ground, true);
  // The movement is stopped before its beacon is hidden, and the handle cleared so that a later
  // DoBeacon starts afresh.
  if (farBeaconMovement.IsRunning()) StopSequence(farBeaconMovement);
  farBeaconMovement = {};
  Activate(beaconFar, false);
  co_await GroundTween();
}

// Grows the burning ground from nothing to groundRadius in one second; at a radius of 4, a quarter
// of a second gives a scale of 1. The beam is hidden only once the ground has its full size.
Sequence VorlithPortalVFX::GroundTween() {
  Activate(altar, false);
  for (float t = 0; t < 1; t += Time::DeltaTime()) {
    if (ground != nullptr) ground->SetLocalScale(Vector3::One() * (groundRadius * t));
    co_await WaitFrame();
  }
  if (ground != nullptr) ground->SetLocalScale(Vector3::One() * groundRadius);
  PlayFx(fireLoop);
  Activate(beacon, false);
  stage = Stage::Open;
}

Sequence VorlithPortalVFX::EnterCircle() {
  for (float t = 0; t < glowCircleTime; t += Time::DeltaTime()) {
    // The loop isn't entered for a glowCircleTime of zero or less, so this division needs no
    // guard.
    Shader::SetGlobalFloat("_VorlithCircleIntensity", glowCircleValue.Evaluate(t / glowCircleTime));
    co_await WaitFrame();
  }
  Glow();
}

// Takes about one second whatever the distance, then sets `to` exactly, because the last step of
// the loop falls short of it.
Sequence VorlithPortalVFX::Ramp(float from, float to) {
  for (float t = 0; t < 1; t += Time::DeltaTime()) {
    Shader::SetGlobalFloat("_EndGame", from + (to - from) * t);
    co_await WaitEndOfFrame();
  }
  Shader::SetGlobalFloat("_EndGame", to);
}

// The waits add up to 5/6 of the map's end time and the four ramps to about 4 seconds: an end time
// of 60 takes some 54 seconds. The look then stays at 0.875 until Stop or OnDestroy resets it.
Sequence VorlithPortalVFX::BreakGround() {
  const float T = PortalTimeEnd();
  Shader::EnableKeyword("_WORLDSEND");
  co_await Ramp(0, 0.5f);
  co_await WaitSeconds(T / 4);
  co_await Ramp(0.5f, 0.65f);
  co_await WaitSeconds(T / 4);
  EventsManager::CastInitVfxEndWorldCharacter();
  co_await Ramp(0.65f, 0.75f);
  co_await WaitSeconds(T / 3);
  co_await Ramp(0.75f, 0.875f);
}

}  // namespace ht
