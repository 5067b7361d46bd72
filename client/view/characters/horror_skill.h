// HorrorSkill: the view of the horrors' active abilities, one for the whole match (it
// reaches the acting horror through the match's entity views, not through an object of
// its own). Everybody sees:
//   - the wave horror (1000)'s ability 0: a wave spreading from where the horror stood,
//     drawn by the screen effect from the global shader values "_VESPERINE" (on while a
//     wave runs), "_WaveRadius" (VQwaveCurve over the wave's time) and "_HorrorPos";
//   - the ice horror (1001)'s ability 1: the one ice effect moved to the horror and played;
//   - "Horror_Power" + the horror's id (at least four digits) on the horror's object.
// The watched character sees the others through walls while its own ability 0 runs: it
// raises the hub's see-through toggle (the model managers swap shaders on it) on at the
// start, and off when the ability ends, a horror turns back, the view moves to a kid or
// it is disabled. Transformations (while the local character is watched) and ability
// uses are reported to the match's analytics.
//
// Disabling it mid-wave switches the wave keyword off. Exactly one may be active: a newly enabled one disables the one before it (a map scene
// that outlived its match must not show the new match's abilities twice).
#pragma once

#include "client/online/view_callbacks.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/math.h"

namespace ht {

class EventActiveAbility;
class EventCharacterTurnIntoBoss;
class GameObject;
class ParticleSystem;
class PlayerView;
class Scene;
class Shader;
class Transform;

class HorrorSkill final : public ViewCallbacks {
 public:
  static inline HorrorSkill* instance = nullptr;  // the active one

  AnimationCurve VQwaveCurve;      // wave radius over the wave's time, 0..1
  float VQwaveDuration = 2;        // seconds
  const Shader* VQseeThrough = nullptr;       // kept for the assets; the model managers
  const Shader* VQcharacterShader = nullptr;  // swap the shaders themselves
  ParticleSystem* tavrinSkillVFX = nullptr;   // the ice effect, moved to the horror on use

  // For animation events and bindings of the assets.
  void EnableSeeThrough();
  void DisableSeeThrough();
  // The wave from where `horror` is now; the centre stays there while the horror moves.
  void VesperineSkillVFX(const Transform& horror);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnTurnIntoBoss(const EventCharacterTurnIntoBoss& e);
  void OnActiveAbility(const EventActiveAbility& e);
  void OnChangePlayerView(PlayerView* view);
  static Sequence Wave(HorrorSkill* skill, Vector3 centre);

  int wavesRunning_ = 0;
};

// A match scene's one HorrorSkill (a root object of the scene, or of the active scene when
// none is given), with its wave and ice effect.
HorrorSkill* AddHorrorSkill(Scene* scene = nullptr);

}  // namespace ht
