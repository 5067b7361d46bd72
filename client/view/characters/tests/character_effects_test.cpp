// The character effect manager on scripted matches: what each simulation event of a
// character shows on which character, the horror's kill with and without ice (and the ice
// block's fade), feet that step on the ground, footprints, the one pick-up point, and
// effects that stop with a character that goes mid-effect.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/online/network_director.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_effect_templates.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_pickup_effects.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/foot_trigger.h"
#include "client/view/characters/model_points.h"
#include "client/view/characters/tests/character_effects_fixture.h"
#include "platform/engine/collider.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"
#include "simulation/model/abilities.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// Plays sixteen event rows on one running match and checks the particles and sounds of each
// character at the very tick of its event. The rows share state, so their order counts: the stun
// comes before the turn back that relies on it, and the kill of the player comes last. A row with
// empty lists still checks something, because the comparison is exact and any extra effect or
// sound fails it.
TEST_F(CharacterEffectsTest, EachEventShowsItsParticlesAndSoundsOnItsOwnCharacter) {
  using Raise = std::function<void(Frame_&, EntityRef player, EntityRef bot)>;
  // onPlayer and onBot are object names in the order Playing() walks the manager's fields; sounds
  // carry the "player:" or "bot:" prefix that StartAndBuild's naming gives them.
  struct Case {
    const char* what;
    Raise raise;
    std::vector<std::string> onPlayer, onBot, sounds;
  };
  const WeaponGameData gun{};
  const std::vector<Case> cases = {
      {"melee swing", [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterMeleeAttack>(p, false); },
       {"MeleeAttackParticles"}, {}, {}},
      {"another character's swing",
       [](Frame_& f, EntityRef, EntityRef b) { f.Events().Raise<EventCharacterMeleeAttack>(b, true); }, {},
       {"MeleeAttackParticles"}, {"bot:Character_Attack"}},  // the swing state's own sound
      {"ranged attack",
       [gun](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterRangedAttackTrigger>(p, gun); }, {}, {},
       {"player:Character_Attack"}},
      {"door opened",
       [](Frame_& f, EntityRef p, EntityRef) {
         // The two door rows differ in just this bool, which picks the open or the close sound.
         f.Events().Raise<EventCharacterInteractWithDoor>(p, EntityRef{}, true, FPQuaternion{}, FPQuaternion{}, FP{}, false);
       },
       {}, {}, {"player:Scene_DoorOpen"}},
      {"door closed",
       [](Frame_& f, EntityRef p, EntityRef) {
         f.Events().Raise<EventCharacterInteractWithDoor>(p, EntityRef{}, false, FPQuaternion{}, FPQuaternion{}, FP{}, false);
       },
       {}, {}, {"player:Scene_DoorClose"}},
      {"jump", [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterInitJump>(p); }, {}, {},
       {"player:Character_Jump"}},
      {"landing from a jump", [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterEndJump>(p); }, {},
       {}, {}},
      {"hit by the bot",
       [](Frame_& f, EntityRef p, EntityRef b) {
         // The attacker comes first and the target second, so the sound and the damage panel entry
         // are expected for the player, not for the bot that struck.
         f.Events().Raise<EventCharacterDoDamage>(b, p, FP(10), FPVector3{}, false);
       },
       {}, {}, {"player:Character_Damage"}},
      {"heal finished",
       [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterDoHeal>(p, FP(5), false, true, 0, 1); },
       {"HealVFX"}, {}, {}},
      {"heal under way",
       [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterDoHeal>(p, FP(5), true, false, 0, 1); }, {},
       {}, {}},
      {"heal of nothing",
       [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterDoHeal>(p, FP{}, false, true, 0, 1); }, {},
       {}, {}},
      {"turning into the horror",
       [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterInitTurnIntoBoss>(p); },
       {"TransformVFX"}, {}, {"player:Character_Transformation1000"}},
      {"stunned", [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventBossInShock>(p, true); },
       {"HorrorShockedVFX"}, {}, {}},
      {"turning back while stunned",
       [](Frame_& f, EntityRef p, EntityRef) { f.Events().Raise<EventCharacterTurnIntoBoss>(p, false, 0, 0); },
       {"TransformBackVFX"}, {}, {"player:Character_TransformationEnd"}},
      {"the horror misses",
       [](Frame_& f, EntityRef, EntityRef b) { f.Events().Raise<EventBossHitKill>(b, EntityRef{}, FP{}); }, {}, {},
       {"bot:Character_Attack"}},
      {"the horror kills",
       [](Frame_& f, EntityRef p, EntityRef b) { f.Events().Raise<EventBossHitKill>(b, p, FP{}); }, {}, {},
       {"bot:Horror_Instakill1000"}},
  };
  MakePlayerAndBot();
  // Far enough apart for every one-shot effect of a row to be over before the next.
  constexpr int32_t kFirst = 20, kSpacing = 150;
  // Row n runs at tick 20 + 150n, so the first is at 20, the second at 170 and the last at 2270.
  // At 60 ticks a second the gap is 2.5 s.
  int32_t tick = kFirst;
  for (const Case& c : cases) {
    // Scheduled before the match starts, when player and bot are still empty; the lambda reads
    // both through this at its own tick, after tick 2 has filled them. The row is captured by
    // reference, so cases must stay alive and unchanged until the last row has run.
    At(tick, [this, &c](Frame_& f) { c.raise(f, player, bot); });
    tick += kSpacing;
  }
  StartAndBuild();
  tick = kFirst;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stopping one tick short and clearing the recorder there narrows the sound check to the
    // event's own tick, so late sounds of the previous row don't count.
    RunTo(tick - 1);
    engine->recorder().Clear();
    RunTo(tick);
    EXPECT_EQ(Playing(player), c.onPlayer);
    EXPECT_EQ(Playing(bot), c.onBot);
    EXPECT_EQ(Sounds(), c.sounds);
    tick += kSpacing;
  }
  // Only the player's own hit reached the damage panel; the stun effect sat at the horror's height.
  EXPECT_EQ(damagePanelHits, (std::vector<EntityRef>{player}));
  EXPECT_EQ(Fx(player)->HorrorShockedVFX->transform().localPosition().y, Fx(player)->stunOffset);
}

// Follows one kill by horror 1001 along its timeline, with each RunFor adding to the time since
// tick 20: 0.9, 1.1, 1.4, 2.1 and 3.1 s. The breath belongs to the killer's manager, while the ice
// block, the freeze, the dissolve and the break belong to the victim's.
TEST_F(CharacterEffectsTest, TheIceHorrorsKillBreathesFreezesDissolvesAndBreaks) {
  MakePlayerAndBot(/*botHorror=*/1001);
  At(20, [this](Frame_& f) { f.Events().Raise<EventBossHitKill>(bot, player, FP{}); });
  StartAndBuild();
  RunTo(20);
  // Fetched after the build, since Fx goes through the character's view and there is none before
  // the announcements at tick 3.
  CharacterVFXManager* victim = Fx(player);
  CharacterVFXManager* horror = Fx(bot);
  ASSERT_NE(horror->tavrinBreathVFX, nullptr);  // at once, on the killer
  EXPECT_TRUE(horror->tavrinBreathVFX->isPlaying());
  EXPECT_TRUE(ApproxEqual(horror->tavrinBreathVFX->transform().localPosition(), {0, 1.647f, 0.654f}));
  // These effect fields stay null until their effect is first made, so null here shows that the
  // breath was made for the killer alone and that no ice was made on the wrong side.
  EXPECT_EQ(victim->tavrinBreathVFX, nullptr);
  EXPECT_EQ(horror->iceBlockInstance, nullptr);

  RunFor(0.9);
  EXPECT_EQ(victim->iceBlockInstance, nullptr);
  RunFor(0.2);  // 1.1 s: the ice stands where the kid stood, in the world, and the kid is frozen for good
  ASSERT_NE(victim->iceBlockInstance, nullptr);
  // With no parent the block doesn't follow the victim's object, and it won't go with that object
  // either: the manager has to destroy it itself, which the mid-effect test checks.
  EXPECT_EQ(victim->iceBlockInstance->transform().parent(), nullptr);
  EXPECT_TRUE(ApproxEqual(victim->iceBlockInstance->transform().position(), victim->transform().position()));
  EXPECT_EQ(victim->charModelManager->CommonModel->body->sharedMaterials[0]->GetFloat(kFreezeAmount), 1.0f);
  EXPECT_FALSE(victim->deathVFX->isPlaying());
  RunFor(0.3);  // 1.4 s: the death dissolve has begun
  EXPECT_TRUE(victim->deathVFX->isPlaying());
  EXPECT_GT(victim->dissolve, 0.0f);
  EXPECT_TRUE(ModelsShown(player));
  // The block fades in on its own material over its first second, to just below opaque.
  const auto* block = victim->iceBlockInstance->GetComponent<MeshRenderer>();
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->sharedMaterial(), nullptr);
  // Read again at 2.1 s to follow the same fade. This plain pointer keeps nothing alive, so don't
  // use it after the block has broken.
  const Material* ice = block->sharedMaterial().get();
  const Color early = ice->GetColor("_MainCol").value_or(Color{});
  // Alpha is replaced by 1 so that this compares just red, green and blue; the fade itself is
  // checked through alpha below.
  EXPECT_EQ((Color{early.r, early.g, early.b, 1}), kIceBlockColour);
  // The block appears between 0.9 and 1.1 s, so about 0.3 to 0.5 of the fade is done here; the
  // bounds leave room on both sides for frame timing.
  EXPECT_GT(early.a, 0.2f);  // 0.4 s of its second
  EXPECT_LT(early.a, 0.6f);
  RunFor(0.7);  // 2.1 s
  const float late = ice->GetColor("_MainCol").value_or(Color{}).a;
  EXPECT_GT(late, 0.95f);
  EXPECT_LT(late, 1.0f);
  RunFor(1.0);  // 3.1 s: the ice broke and the kid's models are gone
  EXPECT_EQ(victim->iceBlockInstance, nullptr);
  ASSERT_NE(victim->iceBreakVFX, nullptr);
  EXPECT_TRUE(victim->iceBreakVFX->isPlaying());
  EXPECT_FALSE(ModelsShown(player));
}

// The same kill by horror 1000: the dissolve starts between 1.25 and 1.35 s, with no ice at any
// point checked.
TEST_F(CharacterEffectsTest, AnyOtherHorrorsKillOnlyDissolvesAfterItsDelay) {
  MakePlayerAndBot(/*botHorror=*/1000);
  At(20, [this](Frame_& f) { f.Events().Raise<EventBossHitKill>(bot, player, FP{}); });
  StartAndBuild();
  RunTo(20);
  CharacterVFXManager* victim = Fx(player);
  RunFor(1.25);
  EXPECT_FALSE(victim->deathVFX->isPlaying());
  EXPECT_EQ(victim->dissolve, 0.0f);
  RunFor(0.1);
  EXPECT_TRUE(victim->deathVFX->isPlaying());
  // Brings the time to 3.85 s, past the 3.1 s by which the ice horror's block has broken, so an
  // ice effect started by mistake would have shown up by now.
  RunFor(2.5);
  EXPECT_EQ(victim->iceBlockInstance, nullptr);
  EXPECT_EQ(victim->iceBreakVFX, nullptr);
  EXPECT_EQ(Fx(bot)->tavrinBreathVFX, nullptr);
  EXPECT_NE(victim->charModelManager->CommonModel->body->sharedMaterials[0]->GetFloat(kFreezeAmount), 1.0f);
}

// Destroys the victim 90 ticks after the kill and checks that what its manager started ends with
// it: the unparented ice block, the running sequences and the dissolve keyword.
TEST_F(CharacterEffectsTest, ACharacterThatGoesMidEffectTakesItsEffectsWithIt) {
  MakePlayerAndBot(/*botHorror=*/1001);
  At(20, [this](Frame_& f) { f.Events().Raise<EventBossHitKill>(bot, player, FP{}); });
  At(20 + 90, [this](Frame_& f) { f.Destroy(player); });  // 1.5 s: ice standing, dissolve running
  StartAndBuild();
  RunTo(20);
  Fx(player)->GetHit();
  RunTo(20 + 80);
  // Taken while the player still has a view, because Fx(player) can't be used once ViewOf returns
  // null. The Ref compares equal to null after its object is destroyed, which is what the later
  // check reads.
  Ref<GameObject> ice = Fx(player)->iceBlockInstance;
  ASSERT_NE(ice, nullptr);
  ASSERT_TRUE(Fx(player)->dissolveCo.IsRunning());
  // Counted across the whole engine, the killer's sequences included, so the later check asks for
  // fewer rather than for an exact number.
  const size_t before = engine->sequences().runningCount();
  RunTo(20 + 95);
  EXPECT_EQ(ViewOf(player), nullptr);
  EXPECT_EQ(ice, nullptr);  // not left standing in the world
  EXPECT_LT(engine->sequences().runningCount(), before);
  // The keyword is shader-wide state, not tied to one character, so left on it would outlast the
  // victim.
  EXPECT_FALSE(Shader::IsKeywordEnabled("_CHARDISSOLVE"));
  RunFor(3);  // the killer carries on; nothing of the victim's runs any more
  EXPECT_NE(ViewOf(bot), nullptr);
  // Searching by name also catches a second block, made late by a sequence that outlived the
  // victim, which the saved Ref would miss.
  EXPECT_EQ(GameObject::Find("IceBlock"), nullptr);
}

// Calls StepVFX directly, with no feet or events involved. Each row sets all three conditions and
// clears the particles first, so nothing carries over from the row before.
TEST_F(CharacterEffectsTest, FootprintsOnlyForEnemiesOfTheWatchedOnFootAndAlive) {
  MakePlayerAndBot();
  StartAndBuild();
  CharacterVFXManager* fx = Fx(player);
  struct Case {
    const char* what;
    bool ally, dying, horror, left;
    int drawn;
  };
  const Case cases[] = {
      {"left step of an enemy", false, false, false, true, 1},
      {"right step of an enemy", false, false, false, false, 1},
      {"a teammate of the watched", true, false, false, true, 0},
      {"while dying", false, true, false, true, 0},
      {"in horror form", false, false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx->stepsVFX->Clear();
    fx->isAlly = c.ally;
    fx->isDying = c.dying;
    fx->charModelManager->ActivateBossModel(c.horror);
    fx->StepVFX(c.left);
    ASSERT_EQ(fx->stepsVFX->particleCount(), c.drawn);
    // Rows that draw nothing have no first particle to read.
    if (c.drawn == 0) continue;
    const ParticleSystem::Particle& p = fx->stepsVFX->particles()[0];
    EXPECT_EQ(p.color, c.left ? (Color{0, 1, 1, 1}) : Color::White());
    // The offset is in the character's own space, 0.2 to one side and 0.05 up, and TransformPoint
    // turns it into the world position, so prints follow the character's heading.
    EXPECT_TRUE(ApproxEqual(p.position, fx->transform().TransformPoint({c.left ? 0.2f : -0.2f, 0.05f, 0})));
  }
}

// Drives the real foot triggers with a small moving collider instead of calling StepVFX. The sound
// log isn't cleared along the way, so the expected counts are running totals: 2, then 4, then
// still 4.
TEST_F(CharacterEffectsTest, EachFootTouchingTheGroundPostsItsStepAndFromItsSecondStepOnAFootprint) {
  MakePlayerAndBot();
  StartAndBuild();
  CharacterVFXManager* fx = Fx(bot);
  fx->isAlly = false;
  const ModelPoints* points = fx->charModelManager->CommonModel->modelPoints;
  ASSERT_NE(points->footLTrigger, nullptr);
  ASSERT_NE(points->footRTrigger, nullptr);
  EXPECT_TRUE(points->footLTrigger->gameObject()->GetComponent<FootTrigger>()->leftFoot);
  EXPECT_FALSE(points->footRTrigger->gameObject()->GetComponent<FootTrigger>()->leftFoot);
  // The right foot's trigger well apart from the left one, whatever the model's rest pose.
  points->footRTrigger->SetLocalPosition({0.6f, 0, 0});
  auto stepSounds = [this] {
    int n = 0;
    for (const std::string& s : Sounds()) n += s == "bot:Character_Step";
    return n;
  };

  GameObject* ground = GameObject::Create("Ground");
  // Small enough to reach one foot at a time once the right trigger has been moved aside; a wide
  // floor would touch both at once.
  ground->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
  // Three frames on the foot, then three far away, so that the next touch is a fresh contact and
  // not a continued one.
  auto touch = [&](const Transform* foot) {
    ground->transform().SetPosition(foot->position());
    RunFor(0.05);
    ground->transform().SetPosition({500, 0, 500});
    RunFor(0.05);
  };
  // Each foot's first step finds the manager: a sound, no footprint.
  touch(points->footLTrigger);
  touch(points->footRTrigger);
  EXPECT_EQ(stepSounds(), 2);
  EXPECT_EQ(fx->stepsVFX->particleCount(), 0);
  touch(points->footLTrigger);
  touch(points->footRTrigger);
  EXPECT_EQ(stepSounds(), 4);
  ASSERT_EQ(fx->stepsVFX->particleCount(), 2);
  EXPECT_EQ(fx->stepsVFX->particles()[0].color, (Color{0, 1, 1, 1}));
  EXPECT_EQ(fx->stepsVFX->particles()[1].color, Color::White());

  // Feet crossing each other are no step.
  points->footRTrigger->SetPosition(points->footLTrigger->position());
  RunFor(0.1);
  EXPECT_EQ(stepSounds(), 4);
}

// Both components use a child named "PickedObject"; a second one would split what they show
// between two places.
TEST_F(CharacterEffectsTest, TheManagerAndThePickupEffectsShareTheCharactersOnePickupPoint) {
  MakePlayerAndBot();
  StartAndBuild();
  const Transform& root = Fx(player)->transform();
  int points = 0;
  // Adds 1 for each direct child with that name, so a duplicate gives 2 even if both components
  // happen to point at the same one.
  for (int i = 0; i < root.childCount(); ++i) points += root.GetChild(i)->gameObject()->name == "PickedObject";
  EXPECT_EQ(points, 1);
  ASSERT_NE(Fx(player)->pickedObjectTrans, nullptr);
  EXPECT_EQ(root.gameObject()->GetComponent<CharacterPickupEffects>()->pickedObjectTrans, Fx(player)->pickedObjectTrans);
}

// Lifetimes change when a crouch event arrives, so the ability is added at tick 10, ahead of the
// events at 20.
TEST_F(CharacterEffectsTest, FootprintsLiveByStanceShorterWhenSlipperyAndGoWhenHiding) {
  MakePlayerAndBot();
  At(10, [this](Frame_& f) {
    f.Add(bot, AbilitySlippery{});
    f.Get<CharacterFields>(bot)->ability1Param1 = FP::FromRaw(1 << 15);  // 0.5
  });
  At(20, [this](Frame_& f) {
    f.Events().Raise<EventCharacterCrouchState>(player, true);
    f.Events().Raise<EventCharacterCrouchState>(bot, false);
  });
  At(21, [this](Frame_& f) { f.Events().Raise<EventCharacterCrouchState>(player, false); });
  At(30, [this](Frame_& f) { f.Events().Raise<EventCharacterHideInClosetAction>(player, EntityRef{}); });
  StartAndBuild();
  // The match stands at tick 4 here, so the catalogue is in place before the first crouch event
  // reads it.
  InstallCatalogue(/*stand=*/FP(4), /*crouch=*/FP(2));
  RunTo(20);
  // Both lifetimes are 2 s for different reasons: the player crouches (2), while the bot stands
  // with the slippery factor (4 × 0.5).
  EXPECT_EQ(Fx(player)->stepsVFX->startLifetime, 2.0f);
  EXPECT_EQ(Fx(bot)->stepsVFX->startLifetime, 2.0f);  // half of standing's 4 s
  RunTo(21);
  EXPECT_EQ(Fx(player)->stepsVFX->startLifetime, 4.0f);
  Fx(player)->StepVFX(true);
  Fx(player)->StepVFX(false);
  // Eight ticks after the steps, far less than their 4 s life, so their absence at tick 30 comes
  // from hiding and not from age.
  RunTo(29);
  EXPECT_EQ(Fx(player)->stepsVFX->particleCount(), 2);
  RunTo(30);
  EXPECT_EQ(Fx(player)->stepsVFX->particleCount(), 0);
}

// The bot is watched and turns at tick 20; the player, unwatched, turns at tick 30. Only the first
// may reach the camera, yet it also clears the player's trail.
TEST_F(CharacterEffectsTest, AWatchedCharacterTurningIntoTheHorrorSwitchesTheCameraAndClearsEveryTrail) {
  MakePlayerAndBot();
  At(20, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(bot, true, 0, 0); });
  At(30, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(player, true, 0, 0); });
  StartAndBuild();
  watched = bot;
  Fx(player)->StepVFX(true);
  ASSERT_EQ(Fx(player)->stepsVFX->particleCount(), 1);
  RunTo(20);
  // Every manager hears the watched character's change: one camera switch each.
  EXPECT_EQ(cullingLayers, (std::vector<bool>{true, true}));
  EXPECT_EQ(Fx(player)->stepsVFX->particleCount(), 0);
  RunTo(30);  // an unwatched character's change leaves the camera alone
  EXPECT_EQ(cullingLayers.size(), 2u);
}

// Sends the end of the world as a static broadcast, not a simulation event, and expects an effect
// on both characters, hidden models or not.
TEST_F(CharacterEffectsTest, TheEndOfTheWorldReachesEveryCharacterAndGoesWithTheManager) {
  MakePlayerAndBot();
  StartAndBuild();
  Fx(player)->DisableModels();  // a dead character whose models are hidden
  EventsManager::CastInitVfxEndWorldCharacter();
  for (EntityRef e : {player, bot}) {
    ASSERT_NE(Fx(e)->endWorldVFX, nullptr);
    EXPECT_EQ(Fx(e)->endWorldVFX->transform().parent(), &Fx(e)->transform());
    EXPECT_EQ(Fx(e)->endWorldVFX->transform().localPosition(), Vector3::Zero());
  }
  // Held apart from the manager's field, so the check proves that the object was destroyed and not
  // just that the field was reset. Disabling the manager is enough; the character itself stays.
  Ref<GameObject> made = Fx(player)->endWorldVFX;
  Fx(player)->SetEnabled(false);
  EXPECT_EQ(made, nullptr);
}

// Compares addresses to show that a second Defrost, and another effect in between, keep the first
// object.
TEST_F(CharacterEffectsTest, EffectsMadeOnFirstUseAreReused) {
  MakePlayerAndBot();
  StartAndBuild();
  CharacterVFXManager* fx = Fx(player);
  fx->Defrost();
  ASSERT_NE(fx->defrostVFX, nullptr);
  ParticleSystem* first = fx->defrostVFX.Get();
  EXPECT_EQ(first->transform().parent(), &fx->transform());
  fx->Defrost();
  fx->TavrinSkill();
  EXPECT_EQ(fx->defrostVFX.Get(), first);
  EXPECT_TRUE(fx->tavrinSkillVFX->isPlaying());
  // Counting children finds a spare copy that was made but never stored in the field, which the
  // address check can't see.
  int copies = 0;
  for (int i = 0; i < fx->transform().childCount(); ++i) copies += fx->transform().GetChild(i)->gameObject()->name == "DefrostVFX";
  EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace ht::test
