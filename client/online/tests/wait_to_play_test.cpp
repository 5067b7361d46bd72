/*
 * Runs an already playing particle effect through WaitToPlay, in fixed 0.1 s frames, and checks
 * that it stops at first and plays again, child included, once the wait is over.
 */
#include "client/online/wait_to_play.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

class WaitToPlayTest : public EngineTest {};

TEST_F(WaitToPlayTest, TheEffectPlaysAfterItsWait) {
  struct Case {
    float wait;
    int framesStopped;  // 0.1 s frames after the start frame before it plays
  };
  // With 0.35 s, three frames reach only 0.3 s and the fourth, at 0.4 s, plays; a wait of 0 still
  // leaves the start frame stopped.
  for (Case c : {Case{0, 0}, {0.35f, 3}}) {
    SCOPED_TRACE(c.wait);
    GameObject* o = GameObject::Create("Sparks");
    auto* fx = o->AddComponent<ParticleSystem>();
    GameObject::Create("Child", &o->transform())->AddComponent<ParticleSystem>();
    // Playing beforehand, so the first check below shows a real stop.
    fx->Play(true);
    auto* wait = o->AddComponent<WaitToPlay>();
    wait->VFXToPlay = fx;
    wait->waitTime = c.wait;
    Frame(0.1);  // Start: stopped with its children
    EXPECT_FALSE(fx->isPlaying());
    for (int i = 0; i < c.framesStopped; ++i) {
      Frame(0.1);
      EXPECT_FALSE(fx->isPlaying()) << i;
    }
    Frame(0.1);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_TRUE(o->transform().GetChild(0)->gameObject()->GetComponent<ParticleSystem>()->isPlaying());
    Object::Destroy(o);
  }
}

}  // namespace
}  // namespace ht::test
