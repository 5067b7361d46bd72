// VorlithPortalVFX: the view of the portal's altar. It stages the build-up seen by every
// player (glow, the light beam growing from the ground, the altar rising with a shake, the
// explosion, the ground breaking open and the burning circle), the far beacon that shows
// the portal's direction from anywhere, the map's end-of-the-world look ("_EndGame",
// "_WORLDSEND"), the portal sounds, the HUD compass and messages and the portal analytics.
//
// Stages follow the portal events (announce, pre-appear, appear); a view created or
// rejoining mid-match re-synchronises from the verified frame when the local character's
// view appears (announced: the announcement stage from its start; open: the beam at once,
// the altar's rise, the explosion, the ground break and a 3-second message).
//
// Every timed stage runs on the view itself, so it ends with the view; becoming inactive
// or going resets every effect and the shader globals, so the menu after a match never
// keeps the end-of-the-world look. Nothing here writes the simulation.
#pragma once

#include "client/online/view_callbacks.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"
#include "platform/engine/signal.h"

namespace ht {

class Frame;
class GameObject;
class Light;
class ParticleSystem;
class PlayerView;
class Transform;

class VorlithPortalVFX final : public ViewCallbacks {
 public:
  static constexpr float kFarBeaconReach = 80;  // the far beacon's furthest distance from the watched character

  ParticleSystem *glow = nullptr, *fire = nullptr, *fireLoop = nullptr, *sparks = nullptr, *bolts = nullptr,
                 *thunder = nullptr, *thunderCylinder = nullptr, *glowBall = nullptr, *altarExplosion = nullptr;
  Light* lightPortal = nullptr;
  Transform* beacon = nullptr;
  Transform* ground = nullptr;
  Transform* altar = nullptr;
  Transform* beaconFar = nullptr;
  SequenceHandle farBeaconMovement;
  float glowCircleTime = 1;
  AnimationCurve glowCircleValue = AnimationCurve::Linear(0, -0.75f, 1, 1);
  float beaconTime = 2;
  AnimationCurve beaconWidth = AnimationCurve::Linear(0, 0, 1, 1);
  AnimationCurve beaconHeight = AnimationCurve::Linear(0, 0, 1, 1);
  float altarTime = 2;
  AnimationCurve altarHeight = AnimationCurve::Linear(0, -1.5f, 1, 0);
  float altarGlowTime = 1;
  AnimationCurve altarGlow = AnimationCurve::Linear(0, 0, 1, 1);
  float groundRadius = 4;
  bool autoShow = false;

  // What is on screen, for the drawing and the tests.
  enum class Stage { Off, Waiting, Beam, AltarRising, Explosion, Open };
  Stage stage = Stage::Off;
  bool compassOn = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Stop();
  void Glow();
  void DoStageAltar(float time);
  void DoStageFire(bool showExplosion);
  void UpdatePortal(const Frame& frame);
  void OnLocalPlayerInstantiated(PlayerView* view);

 private:
  void Notify(bool analytics);
  void EnableCompass(bool on);
  Sequence DoWaitAltar(float time);
  Sequence DoBeacon(float time);
  Sequence MoveFarBeacon();
  Sequence DoExplosion();
  Sequence GroundTween();
  Sequence EnterCircle();
  Sequence BreakGround();
  Sequence Ramp(float from, float to);
  ListenerId localInstantiated_ = 0;
};

}  // namespace ht
