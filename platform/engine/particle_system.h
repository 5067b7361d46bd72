// ParticleSystem: an effect that emits particles over time on the engine's game clock.
// There is no renderer: the live particles (where each was born, its colour, age and
// lifetime) are the observable state, and every Play/Stop/Clear/Emit is also written to
// the platform recorder ("particles" channel) as before.
//
//   Play      starts emitting (from the start of its duration when it was stopped);
//             with children also every particle system below it, inactive ones included
//   Stop      stops emitting at once; live particles live out their lifetimes
//   Clear     removes the live particles; emission is unchanged
//   Emit(n)   n particles now, with the current start colour and lifetime, at the
//             object's world position, whether playing or not (up to maxParticles)
// Particles age in world space while the object is active and the component enabled. A
// system that does not loop stops emitting after `duration` and stops playing once its
// last particle is gone.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class ParticleSystem : public Component {
 public:
  struct Particle {
    Vector3 position;  // world, where it was emitted
    Color color;
    float age = 0;
    float lifetime = 1;
  };

  ParticleSystem() = default;
  ~ParticleSystem() override;  // keeps the particles' storage for the next system's

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Emit(int count);
  bool isPlaying() const { return playing; }
  bool isEmitting() const { return emitting; }
  int particleCount() const { return static_cast<int>(live.size()); }
  const std::vector<Particle>& particles() const { return live; }
  float time() const { return playTime; }  // seconds into the current duration

  float startLifetime = 1;
  float startSize = 1;  // the particles' size at birth, metres
  Color startColor = Color::White();
  float duration = 5;
  bool loop = true;
  float rateOverTime = 0;  // particles per second while emitting
  int maxParticles = 1000;

  void Update() override;

 private:
  void Each(bool withChildren, const char* call, void (ParticleSystem::*apply)());
  void StartPlaying();
  void StopPlaying();
  void RemoveParticles() { live.clear(); }
  void Spawn(int count);

  bool playing = false;
  bool emitting = false;
  float playTime = 0;
  float emitDebt = 0;  // fractional particles owed by the rate
  std::vector<Particle> live;
};

}  // namespace ht
