// Particle systems on the engine clock, decal projectors and trigger contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/collider.h"
#include "platform/engine/decal_projector.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recorder.h"
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht::test {
namespace {

using EffectsTest = EngineTest;

TEST_F(EffectsTest, EmittedParticlesCarryStartValuesAndDieAfterTheirLifetime) {
  GameObject* steps = GameObject::Create("StepsVFX");
  auto* fx = steps->AddComponent<ParticleSystem>();
  fx->startLifetime = 1.5f;
  fx->startColor = {0, 1, 1, 1};
  steps->transform().SetLocalPosition({0.2f, 0, 0});
  fx->Emit(1);
  fx->startColor = {1, 0, 1, 1};
  steps->transform().SetLocalPosition({-0.2f, 0, 0});
  fx->Emit(2);
  EXPECT_FALSE(fx->isPlaying()) << "emitting does not start the system";
  ASSERT_EQ(fx->particleCount(), 3);
  EXPECT_EQ(fx->particles()[0].color, (Color{0, 1, 1, 1}));
  EXPECT_EQ(fx->particles()[0].position, (Vector3{0.2f, 0, 0}));
  EXPECT_EQ(fx->particles()[2].color, (Color{1, 0, 1, 1}));

  // Particles stay where they were born when the system moves on.
  steps->transform().SetLocalPosition({5, 0, 0});
  Frame(1.0);
  ASSERT_EQ(fx->particleCount(), 3);
  EXPECT_EQ(fx->particles()[1].position, (Vector3{-0.2f, 0, 0}));
  Frame(0.6);
  EXPECT_EQ(fx->particleCount(), 0);

  fx->maxParticles = 2;
  fx->Emit(5);
  EXPECT_EQ(fx->particleCount(), 2);
  fx->Clear();
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_EQ(engine->recorder().Count("particles", "Emit"), 3);
}

TEST_F(EffectsTest, PlayStopAndClearWithOrWithoutChildren) {
  GameObject* root = GameObject::Create("Heal");
  auto* fx = root->AddComponent<ParticleSystem>();
  GameObject* sparksObject = GameObject::Create("Sparks", &root->transform());
  sparksObject->SetActive(false);
  auto* sparks = sparksObject->AddComponent<ParticleSystem>();
  fx->rateOverTime = 10;
  sparks->rateOverTime = 10;

  fx->Play(false);
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_FALSE(sparks->isPlaying());
  fx->Play();  // children too, inactive ones included
  EXPECT_TRUE(sparks->isPlaying());
  sparksObject->SetActive(true);
  Frame(0.5);
  EXPECT_EQ(fx->particleCount(), 5);
  EXPECT_EQ(sparks->particleCount(), 5);

  fx->Stop();
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_FALSE(sparks->isEmitting());
  Frame(0.5);
  EXPECT_EQ(fx->particleCount(), 5) << "stopping lets live particles live out";
  fx->Clear(false);
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_EQ(sparks->particleCount(), 5);
  fx->Clear();
  EXPECT_EQ(sparks->particleCount(), 0);
}

TEST_F(EffectsTest, AOneShotEffectEndsAfterItsDurationAndLastParticle) {
  auto* fx = GameObject::Create("Death")->AddComponent<ParticleSystem>();
  fx->loop = false;
  fx->duration = 1;
  fx->startLifetime = 0.75f;
  fx->rateOverTime = 4;
  fx->Play();
  Frame(0.5);
  Frame(0.5);
  EXPECT_FALSE(fx->isEmitting());
  EXPECT_TRUE(fx->isPlaying()) << "particles still alive";
  EXPECT_EQ(fx->particleCount(), 4);
  Frame(0.5);
  EXPECT_TRUE(fx->isPlaying());
  Frame(0.5);
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), 0);

  // Game time, not real time: a paused game freezes the particles.
  fx->Emit(1);
  Time::SetTimeScale(0);
  Frame(5);
  EXPECT_EQ(fx->particleCount(), 1);
}

// An idle system leaves the frame passes (most of a match's pooled effects sit idle):
// emitting or playing again brings its particles back under the clock.
TEST_F(EffectsTest, AnIdleSystemAgesItsParticlesAgainOnceEmittedOrPlayed) {
  auto* fx = GameObject::Create("HitVFX")->AddComponent<ParticleSystem>();
  fx->startLifetime = 1;
  fx->rateOverTime = 10;
  Frame(0.5);
  Frame(0.5);
  fx->Emit(1);
  Frame(0.25);
  ASSERT_EQ(fx->particleCount(), 1);
  EXPECT_EQ(fx->particles()[0].age, 0.25f);
  Frame(1);
  EXPECT_EQ(fx->particleCount(), 0);
  Frame(0.5);
  fx->Play();
  Frame(0.5);
  EXPECT_EQ(fx->particleCount(), 5);
  fx->Stop();
  Frame(1);
  Frame(1);
  EXPECT_FALSE(fx->isPlaying());
  fx->Play();
  Frame(0.5);
  EXPECT_EQ(fx->particleCount(), 5) << "played again after it went idle";
}

// A looping effect's list is made once with room for what it keeps alive: 30 a second
// that live 0.8 s keep 25 at 60 frames a second (ages summed in float steps reach the
// lifetime a step late), one more than rate times lifetime.
TEST_F(EffectsTest, ALoopingEffectsListIsMadeOnceForWhatItKeepsAlive) {
  using Particles = std::vector<ParticleSystem::Particle>;
  std::vector<Particles> kept;  // no gone system's list to take: the room is the system's own
  while (RecycledStorage<Particles>::KeptCount() > 0) kept.push_back(RecycledStorage<Particles>::Take());
  auto* fx = GameObject::Create("StepSmokeVFX")->AddComponent<ParticleSystem>();
  fx->rateOverTime = 30;
  fx->startLifetime = 0.8f;
  fx->Play();
  const ParticleSystem::Particle* storage = nullptr;
  int most = 0;
  for (int frame = 0; frame < 180; ++frame) {
    Frame(1.0 / 60.0);
    if (storage == nullptr && fx->particleCount() > 0) storage = fx->particles().data();
    if (fx->particleCount() > 0) EXPECT_EQ(fx->particles().data(), storage) << "grown at frame " << frame;
    most = std::max(most, fx->particleCount());
  }
  EXPECT_EQ(most, 25);
  for (Particles& list : kept) RecycledStorage<Particles>::Keep(std::move(list));
}

// Ages counted in steps (a fixed step, one lifetime) against ages added to each particle
// at every step, as a list of them ages by hand: the same particles, in the same order,
// with the same ages to the bit, whether read every frame or only at the end, across a
// change of step (to another length, to a paused clock), of lifetime, a clear, and lives
// of no length or past what is counted.
TEST_F(EffectsTest, ParticlesAgeAsIfEachAddedEveryStep) {
  struct Case {
    const char* name;
    int frames;
    int emitEvery, emitCount;
    float lifetime, laterLifetime;  // the later one from frame `changesAt` on
    double step, laterStep;         // likewise
    int changesAt;
    int clearAt;  // -1: never
    bool readEachFrame;
  };
  const Case cases[] = {
      {"a steady stream", 240, 2, 1, 0.8f, 0.8f, 1.0 / 60, 1.0 / 60, -1, -1, false},
      {"a steady stream, read", 240, 2, 1, 0.8f, 0.8f, 1.0 / 60, 1.0 / 60, -1, -1, true},
      {"bursts", 200, 37, 5, 0.3f, 0.3f, 1.0 / 60, 1.0 / 60, -1, -1, false},
      {"bursts, a longer step", 200, 37, 5, 0.3f, 0.3f, 1.0 / 60, 1.0 / 30, 60, -1, true},
      {"a longer step", 200, 3, 2, 0.8f, 0.8f, 1.0 / 60, 1.0 / 30, 100, -1, false},
      {"a longer step, read", 200, 3, 2, 0.8f, 0.8f, 1.0 / 60, 1.0 / 30, 100, -1, true},
      {"a paused clock", 200, 3, 1, 0.5f, 0.5f, 1.0 / 60, 0, 90, -1, false},
      {"a shorter lifetime", 200, 4, 1, 0.9f, 0.2f, 1.0 / 60, 1.0 / 60, 50, -1, false},
      {"a longer lifetime, read", 200, 4, 1, 0.2f, 0.7f, 1.0 / 60, 1.0 / 60, 50, -1, true},
      {"cleared", 200, 2, 1, 0.8f, 0.8f, 1.0 / 60, 1.0 / 60, -1, 120, false},
      {"no life", 50, 2, 3, 0, 0, 1.0 / 60, 1.0 / 60, -1, -1, true},
      {"a life past the counted steps", 100, 5, 1, 1e6f, 1e6f, 1.0 / 60, 1.0 / 60, -1, -1, false},
  };
  struct Aged {
    float age, lifetime;
  };
  auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* fx = GameObject::Create(c.name)->AddComponent<ParticleSystem>();
    std::vector<Aged> byHand;
    for (int frame = 0; frame < c.frames; ++frame) {
      const bool later = c.changesAt >= 0 && frame >= c.changesAt;
      if (frame == c.clearAt) {
        fx->Clear();
        byHand.clear();
      }
      if (frame % c.emitEvery == 0) {
        fx->startLifetime = later ? c.laterLifetime : c.lifetime;
        fx->Emit(c.emitCount);
        for (int i = 0; i < c.emitCount; ++i) byHand.push_back({0, fx->startLifetime});
      }
      const double step = later ? c.laterStep : c.step;
      Frame(step);
      std::vector<Aged> kept;
      for (Aged a : byHand) {
        a.age += static_cast<float>(step);
        if (!(a.age >= a.lifetime)) kept.push_back(a);
      }
      byHand = kept;
      if (!c.readEachFrame && frame + 1 < c.frames && frame + 1 != c.changesAt) continue;
      ASSERT_EQ(fx->particleCount(), int(byHand.size())) << "frame " << frame;
      for (size_t i = 0; i < byHand.size(); ++i) {
        ASSERT_EQ(bits(fx->particles()[i].age), bits(byHand[i].age)) << "frame " << frame << ", particle " << i;
        ASSERT_EQ(fx->particles()[i].lifetime, byHand[i].lifetime) << "frame " << frame << ", particle " << i;
      }
    }
  }
}

TEST_F(EffectsTest, DecalCoversTheBoxInFrontOfTheProjector) {
  GameObject* graffiti = GameObject::Create("Graffiti");
  auto* projector = GameObject::Create("Projector", &graffiti->transform())->AddComponent<DecalProjector>();
  graffiti->transform().SetLocalPosition({10, 1, 0});
  graffiti->transform().SetLocalRotation(Quaternion::Euler(90, 0, 0));  // facing down
  projector->orthographicSize = 0.5f;
  projector->aspectRatio = 2;
  EXPECT_FALSE(projector->Covers({10, 0, 0})) << "no material yet";
  projector->material = std::make_shared<Material>("Spray");
  struct Case {
    Vector3 point;
    bool covered;
  };
  for (Case c : {Case{{10, 0, 0}, true}, Case{{10.9f, 0, 0}, true}, Case{{10, 0, 0.6f}, false},
                 Case{{11.1f, 0, 0}, false}, Case{{10, 2, 0}, false}, Case{{10, 1.05f, 0}, false}}) {
    EXPECT_EQ(projector->Covers(c.point), c.covered) << c.point.x << "," << c.point.y << "," << c.point.z;
  }
  graffiti->SetActive(false);
  EXPECT_FALSE(projector->Covers({10, 0, 0}));
}

TEST_F(EffectsTest, TriggerEnterIsCalledOncePerContact) {
  GameObject* ground = GameObject::Create("Ground");
  ground->AddComponent<BoxCollider>()->size = {10, 1, 10};
  ground->transform().SetLocalPosition({0, -0.5f, 0});
  GameObject* foot = GameObject::Create("FootL");
  auto* trigger = foot->AddComponent<SphereCollider>();
  trigger->isTrigger = true;
  trigger->radius = 0.05f;
  foot->transform().SetLocalPosition({0, 0.5f, 0});
  std::vector<std::string> touched;
  trigger->onTriggerEnter.Add([&](Collider& other) { touched.push_back(other.gameObject()->name); });

  Frame(0.1);
  EXPECT_TRUE(touched.empty());
  foot->transform().SetLocalPosition({0, 0.04f, 0});
  Frame(0.1);
  Frame(0.1);
  EXPECT_EQ(touched, (std::vector<std::string>{"Ground"}));
  foot->transform().SetLocalPosition({0, 0.3f, 0});
  Frame(0.1);
  foot->transform().SetLocalPosition({0, 0.01f, 0});
  Frame(0.1);
  EXPECT_EQ(touched.size(), 2u);

  // Two solid colliders make no contact; a sphere trigger touching a sphere does, and
  // the other side hears of it too.
  auto* other = GameObject::Create("Pebble")->AddComponent<SphereCollider>();
  other->transform().SetLocalPosition({0.08f, 0.01f, 0});
  int pebbleHeard = 0;
  other->onTriggerEnter.Add([&](Collider& c) { pebbleHeard += c.gameObject() == foot ? 1 : 0; });
  Frame(0.1);
  EXPECT_EQ(pebbleHeard, 1);
  EXPECT_EQ(touched.back(), "Pebble");
}

TEST_F(EffectsTest, AColliderDestroyedByAnEnterListenerIsNotCalledAfterwards) {
  auto* a = GameObject::Create("A")->AddComponent<SphereCollider>();
  a->isTrigger = true;
  auto* b = GameObject::Create("B")->AddComponent<SphereCollider>();
  GameObject* bObject = b->gameObject();
  int bCalls = 0;
  a->onTriggerEnter.Add([&](Collider&) { Object::Destroy(bObject); });
  b->onTriggerEnter.Add([&](Collider&) { ++bCalls; });
  Frame(0.1);
  EXPECT_EQ(bCalls, 0);
  Frame(0.1);
}

// Only pairs whose bounds meet are tested exactly: over many moving, turned and scaled
// spheres and boxes, the contacts that begin are exactly those a test of every pair
// finds, in the colliders' order, step after step.
TEST_F(EffectsTest, TriggerContactsBeginAsATestOfEveryPairFindsThem) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-3.f, 3.f), size(0.05f, 1.5f), turn(-180.f, 180.f), nudge(-0.15f, 0.15f);
  std::vector<Collider*> colliders;
  std::vector<std::pair<std::string, std::string>> heard;
  for (int i = 0; i < 60; ++i) {
    GameObject* o = GameObject::Create("C" + std::to_string(i));
    Collider* c = nullptr;
    if (i % 3 == 0) {
      auto* box = o->AddComponent<BoxCollider>();
      box->size = {size(random), size(random), size(random)};
      c = box;
    } else {
      auto* sphere = o->AddComponent<SphereCollider>();
      sphere->radius = size(random) * 0.5f;
      c = sphere;
    }
    c->isTrigger = i % 2 == 0;
    c->center = {place(random) * 0.1f, 0, 0};
    o->transform().SetLocalScale({size(random), size(random), size(random)});
    c->onTriggerEnter.Add([&heard, o](Collider& other) { heard.emplace_back(o->name, other.gameObject()->name); });
    colliders.push_back(c);
  }
  std::set<std::pair<uint64_t, uint64_t>> touching;
  // Steps that place every collider anywhere, then steps that move each a little (as
  // walking feet do: a step's sweep order differs from the last one's by a few swaps).
  for (int step = 0; step < 36; ++step) {
    for (Collider* c : colliders) {
      Transform& t = c->transform();
      if (step < 12) {
        t.SetLocalPosition({place(random), place(random), place(random)});
        t.SetLocalRotation(Quaternion::Euler(turn(random), turn(random), turn(random)));
      } else {
        t.SetLocalPosition(t.localPosition() + Vector3{nudge(random), nudge(random), nudge(random)});
      }
    }
    // Every pair, in the colliders' order, as the contacts are to be reported.
    std::vector<std::pair<std::string, std::string>> expected;
    std::set<std::pair<uint64_t, uint64_t>> now;
    for (size_t i = 0; i < colliders.size(); ++i)
      for (size_t j = i + 1; j < colliders.size(); ++j) {
        Collider* a = colliders[i];
        Collider* b = colliders[j];
        if ((!a->isTrigger && !b->isTrigger) || !CollidersTouch(*a, *b)) continue;
        if (a->serial() > b->serial()) std::swap(a, b);
        now.emplace(a->serial(), b->serial());
        if (touching.contains({a->serial(), b->serial()})) continue;
        expected.emplace_back(a->gameObject()->name, b->gameObject()->name);
        expected.emplace_back(b->gameObject()->name, a->gameObject()->name);
      }
    touching = now;
    heard.clear();
    Frame(0.1);
    EXPECT_EQ(heard, expected) << "step " << step;
  }
  EXPECT_GT(touching.size(), 5u) << "the scene must have contacts to compare";
}

}  // namespace
}  // namespace ht::test
