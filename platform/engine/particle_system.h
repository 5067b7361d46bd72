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
//
// A particle's age is its frame steps summed in float from 0, step by step. While every
// live particle has the same lifetime and every step the same length (a looping effect
// under the fixed frame step), a particle's age follows from the count of steps it has
// lived, and it is spent at the first count whose sum reaches its lifetime: the system
// then counts steps instead of adding to every particle, and drops the spent ones (the
// oldest) from the front, the list's storage used as a ring so that none moves. The ages
// are summed (and the list put in order) when read, or when a step of another length or a
// particle of another lifetime comes, from then on step by step again.
#pragma once

#include <cstdint>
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
    uint32_t emittedAt = 0;  // the system's step count at its birth (see Update)
  };

  ParticleSystem() = default;
  ~ParticleSystem() override;  // keeps the particles' storage for the next system's

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Emit(int count);
  bool isPlaying() const { return playing; }
  bool isEmitting() const { return emitting; }
  int particleCount() const { return static_cast<int>(live.size() - head + wrapped); }
  const std::vector<Particle>& particles() const;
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
  void RemoveParticles() {
    live.clear();
    head = wrapped = 0;
  }
  void Spawn(int count);
  // The list in order from its first place: the ring's two runs put one after the other.
  void Straighten() const;
  // Each particle's age from its steps lived (ages counted in steps), written over `age`.
  void SumAges() const;
  // From steps counted to ages added step by step.
  void AgeByAdding();

  bool playing = false;
  bool emitting = false;
  float playTime = 0;
  float emitDebt = 0;  // fractional particles owed by the rate
  // The live particles, oldest first: live[head..] and then live[..wrapped] (the places
  // before `head` the ring has used again, wrapped <= head); ages summed in place when
  // read (SumAges). Empty when none lives; head and wrapped are 0 unless counting steps.
  mutable std::vector<Particle> live;
  mutable size_t head = 0, wrapped = 0;
  // While countingSteps, every live particle has lifetime `stepLifetime` and has aged
  // only by steps of `stepLength` (none yet while !stepKnown), `steps` of them counted
  // since the list was last empty; one lives `steps - emittedAt` steps and is spent after
  // `stepsToSpend`.
  bool countingSteps = true;
  bool stepKnown = false;
  float stepLength = 0;
  float stepLifetime = 0;
  uint32_t steps = 0;
  uint32_t stepsToSpend = 0;
  // While counting steps and some live: the oldest's emittedAt (live[head]'s), so that a
  // step that spends none reads no particle.
  uint32_t headBorn = 0;
  // The length and lifetime `stepsToSpend` was found for (it is found again only for others).
  float spendLength = 0, spendLifetime = 0;
  bool spendKnown = false;
};

}  // namespace ht
