#include "platform/engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/transform.h"

namespace ht {

void ParticleSystem::Each(bool withChildren, const char* call, void (ParticleSystem::*apply)()) {
  std::vector<ParticleSystem*> systems;
  if (withChildren)
    systems = gameObject()->GetComponentsInChildren<ParticleSystem>(true);
  else
    systems.push_back(this);
  for (ParticleSystem* p : systems) {
    (p->*apply)();
    Engine::Current().recorder().Record("particles", p->gameObject()->name, call);
  }
}

void ParticleSystem::StartPlaying() {
  if (!playing) {
    playTime = 0;
    emitDebt = 0;
  }
  playing = true;
  emitting = true;
}

void ParticleSystem::StopPlaying() {
  playing = false;
  emitting = false;
}

void ParticleSystem::Play(bool withChildren) { Each(withChildren, "Play", &ParticleSystem::StartPlaying); }
void ParticleSystem::Stop(bool withChildren) { Each(withChildren, "Stop", &ParticleSystem::StopPlaying); }
void ParticleSystem::Clear(bool withChildren) { Each(withChildren, "Clear", &ParticleSystem::RemoveParticles); }

void ParticleSystem::Emit(int count) {
  Engine::Current().recorder().Record("particles", gameObject()->name, "Emit", {std::to_string(count)});
  Spawn(count);
}

ParticleSystem::~ParticleSystem() {
  live.clear();
  RecycledStorage<std::vector<Particle>>::Keep(std::move(live));
}

void ParticleSystem::Spawn(int count) {
  int room = std::max(0, maxParticles - particleCount());
  count = std::min(std::max(count, 0), room);
  Vector3 at = transform().position();
  // An impact's burst is a few particles at once, an effect short-lived: its room comes
  // from a gone system's when it has none.
  if (live.capacity() == 0 && count > 0) live = RecycledStorage<std::vector<Particle>>::Take();
  if (live.size() + size_t(count) > live.capacity()) live.reserve(std::max(live.capacity() * 2, live.size() + size_t(count)));
  for (int i = 0; i < count; ++i) live.push_back({at, startColor, 0, startLifetime});
}

void ParticleSystem::Update() {
  float dt = Time::DeltaTime();
  for (Particle& p : live) p.age += dt;
  std::erase_if(live, [](const Particle& p) { return p.age >= p.lifetime; });

  if (emitting) {
    float active = dt;
    if (!loop) active = std::max(0.f, std::min(dt, duration - playTime));
    playTime += dt;
    if (loop && duration > 0) playTime = std::fmod(playTime, duration);
    emitDebt += rateOverTime * active;
    int whole = static_cast<int>(std::floor(emitDebt));
    if (whole > 0) {
      emitDebt -= static_cast<float>(whole);
      Spawn(whole);
    }
    if (!loop && playTime >= duration) emitting = false;
  }
  if (playing && !emitting && live.empty()) playing = false;
}

}  // namespace ht
