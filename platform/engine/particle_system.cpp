#include "platform/engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {
// Every particle system of `object` and below it, inactive ones too, in the order
// GetComponentsInChildren lists them (an object's own, then its children's), without
// collecting them in a list: effects play and stop in most frames of a fight. `each`
// changes no object or component.
template <class Each>
void ForEachSystemBelow(const GameObject& object, const Each& each) {
  for (const auto& c : object.GetComponents())
    if (auto* p = ComponentCast<ParticleSystem>(c.get()); p != nullptr && !c->IsDestroyed()) each(*p);
  const Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) ForEachSystemBelow(*t.GetChild(i)->gameObject(), each);
}

// The most steps a particle's age is counted for; one that lives longer ages by adding.
constexpr uint32_t kMostCountedSteps = 1u << 12;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The age after `count` steps of `length` from 0, summed as Update adds them.
float AgeAfter(uint32_t count, float length) {
  float age = 0;
  for (uint32_t i = 0; i < count; ++i) age += length;
  return age;
}

// The first count of steps of `length` whose sum from 0 reaches `lifetime` (where Update
// drops a particle), or 0 for none within kMostCountedSteps. A sum of positive steps never
// falls, so every later count reaches it too.
uint32_t StepsToSpend(float length, float lifetime) {
  if (!(length > 0)) return 0;
  float age = 0;
  for (uint32_t count = 1; count <= kMostCountedSteps; ++count) {
    age += length;
    if (age >= lifetime) return count;
  }
  return 0;
}
}  // namespace

void ParticleSystem::Each(bool withChildren, const char* call, void (ParticleSystem::*apply)()) {
  auto run = [call, apply](ParticleSystem& p) {
    (p.*apply)();
    Engine::Current().recorder().Record("particles", p.gameObject()->name, call);
  };
  if (withChildren)
    ForEachSystemBelow(*gameObject(), run);
  else
    run(*this);
}

void ParticleSystem::StartPlaying() {
  ResumeFramePasses();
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
  RemoveParticles();
  RecycledStorage<std::vector<Particle>>::Keep(std::move(live));
}

const std::vector<ParticleSystem::Particle>& ParticleSystem::particles() const {
  SumAges();
  return live;
}

void ParticleSystem::Straighten() const {
  if (head == 0 && wrapped == 0) return;
  // [head, end) then [0, wrapped), and the spent places between them last.
  std::rotate(live.begin(), live.begin() + std::ptrdiff_t(head), live.end());
  live.resize(live.size() - head + wrapped);
  head = wrapped = 0;
}

void ParticleSystem::SumAges() const {
  Straighten();
  if (!countingSteps) return;
  for (Particle& p : live) p.age = stepKnown ? AgeAfter(steps - p.emittedAt, stepLength) : 0.f;
}

void ParticleSystem::AgeByAdding() {
  SumAges();
  countingSteps = false;
}

void ParticleSystem::Spawn(int count) {
  ResumeFramePasses();
  int room = std::max(0, maxParticles - particleCount());
  count = std::min(std::max(count, 0), room);
  if (count > 0) {
    if (live.empty()) {
      // A new list: its ages are counted in steps again, of the next step's length.
      countingSteps = true;
      stepKnown = false;
      steps = 0;
      stepLifetime = startLifetime;
      headBorn = steps;  // the first born is the oldest
    } else if (countingSteps && !SameBits(startLifetime, stepLifetime)) {
      AgeByAdding();
    }
  }
  Vector3 at = transform().position();
  // An impact's burst is a few particles at once, an effect short-lived: its room comes
  // from a gone system's when it has none.
  if (live.capacity() == 0 && count > 0) live = RecycledStorage<std::vector<Particle>>::Take();
  // Free places: past the end while the ring has not wrapped, and the spent ones before the
  // first particle.
  const size_t free = (wrapped == 0 ? live.capacity() - live.size() : 0) + (head - wrapped);
  if (size_t(count) > free) Straighten();
  if (size_t(count) > free && live.size() + size_t(count) > live.capacity()) {
    // Room for as many as its emission keeps alive at once: a looping effect's list is
    // made once instead of doubling through its first second. One more than rate times
    // lifetime: ages summed from float steps reach the lifetime a step late (30 a second
    // for 0.8 s at 60 frames a second keeps 25 alive), so the newest is emitted before
    // the oldest goes.
    const float steady =
        std::clamp(std::ceil(rateOverTime * startLifetime) + 1, 0.0f, float(std::max(maxParticles, 0)));
    live.reserve(std::max({live.capacity() * 2, live.size() + size_t(count), size_t(steady)}));
  }
  for (int i = 0; i < count; ++i) {
    const Particle born{at, startColor, 0, startLifetime, steps};
    if (wrapped == 0 && live.size() < live.capacity())
      live.push_back(born);
    else
      live[wrapped++] = born;
  }
}

void ParticleSystem::Update() {
  // Most of a match's systems sit idle on their pooled effects, asked every frame.
  if (!emitting && live.empty()) {
    playing = false;
    PauseFramePasses();
    return;
  }
  const float dt = Time::DeltaTime();
  if (countingSteps && !live.empty() && (!stepKnown || !SameBits(dt, stepLength))) {
    if (stepKnown) {
      AgeByAdding();  // a step of another length
    } else {
      if (!spendKnown || !SameBits(spendLength, dt) || !SameBits(spendLifetime, stepLifetime)) {
        stepsToSpend = StepsToSpend(dt, stepLifetime);
        spendLength = dt;
        spendLifetime = stepLifetime;
        spendKnown = true;
      }
      if (stepsToSpend == 0) {
        AgeByAdding();
      } else {
        stepKnown = true;
        stepLength = dt;
      }
    }
  }
  if (countingSteps) {
    // The spent ones are the oldest, at the front: the others have lived fewer steps.
    ++steps;
    while (!live.empty() && steps - headBorn >= stepsToSpend) {
      if (++head < live.size()) {
        headBorn = live[head].emittedAt;
        continue;
      }
      // The first run is spent: the wrapped one is the list.
      live.resize(wrapped);
      head = wrapped = 0;
      if (!live.empty()) headBorn = live[head].emittedAt;
    }
  } else {
    // Aged and the spent ones dropped in one pass, the others keeping their order: nothing
    // moves before the first spent one.
    const size_t n = live.size();
    size_t i = 0;
    for (; i < n; ++i) {
      Particle& p = live[i];
      p.age += dt;
      if (p.age >= p.lifetime) break;
    }
    if (i < n) {
      size_t kept = i;
      for (++i; i < n; ++i) {
        Particle& p = live[i];
        p.age += dt;
        if (!(p.age >= p.lifetime)) live[kept++] = p;
      }
      live.resize(kept);
    }
  }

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
