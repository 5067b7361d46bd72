// Kid and horror switching, see-through, freezing, summon effects, the one-time sync.
#include <gtest/gtest.h>

#include "client/foundation/events_manager.h"
#include "client/online/simulation_events.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/localisation.h"
#include "client/view/characters/character_effect_templates.h"
#include "client/view/characters/character_force_update_listener.h"
#include "client/view/characters/tests/character_fixture.h"
#include "platform/engine/recorder.h"

namespace ht {
namespace {

// kSelf is the character under test. kWatched starts out as both the watched and the local
// character, so the tested one begins as somebody else's. kHorror casts the freezes and serves as
// the other entity whose events must be ignored.
constexpr EntityRef kSelf{4, 1}, kWatched{7, 1}, kHorror{9, 1};

// Holds one character with its skins set and the match hooks pointed at two plain members. A test
// changes who is watched or local by assigning those members, drives the models manager directly
// or through events, and then reads the outcome from the active model objects, the body's material
// slot and property block, and the recorded particle calls.
class ModelStateTest : public test::CharacterTest {
 protected:
  ModelStateTest() : c(MakeCharacter(kSelf)) {
    c.skins->SetSkin(Skins(0, 0));
    // Both hooks read the members when they are called, so assigning `watched` or `local` in the
    // middle of a test changes the next answer without installing the hook again.
    hooks().watchedCharacter = [this] { return watched; };
    hooks().localCharacter = [this] { return local; };
    RegisterCharacterEffectTemplates(engine->resources());
    c.vfx->freezeKidVFXPrefab = kFreezeKidVfxTemplate;
    c.vfx->defrostVFXPrefab = kDefrostVfxTemplate;
  }
  // Times the effect manager played its freeze or defrost effect.
  int FreezePlays() const { return PlaysOf("FreezeKidVFX"); }
  int DefrostPlays() const { return PlaysOf("DefrostVFX"); }
  // Adds one for each recorded particle Play whose target has exactly this name; the comparison's
  // bool counts as 0 or 1.
  int PlaysOf(const std::string& object) const {
    int n = 0;
    for (const RecordedCall& call : engine->recorder().Find("particles", "Play")) n += call.target == object;
    return n;
  }
  static MatchViewHooks& hooks() { return MatchViewHooks::Current(); }
  CharacterComponents& kid() const { return *c.models->CommonModel; }
  static const Shader* ShaderOf(const CharacterComponents& m) { return m.body->sharedMaterials[0]->shader; }

  Character c;
  EntityRef watched = kWatched, local = kWatched;
};

TEST_F(ModelStateTest, HorrorModelIsBuiltOnceAndToggled) {
  c.models->ActivateBossModel(true);
  ASSERT_NE(c.models->BossModel, nullptr);
  CharacterComponents* horror = c.models->BossModel;
  EXPECT_EQ(horror->gameObject()->name, "Horror1000");
  EXPECT_FALSE(kid().gameObject()->activeSelf());
  EXPECT_TRUE(horror->gameObject()->activeSelf());
  // Written on the horror's own components while it is shown; after the switch back, c.vfx must
  // hold the same 3.5, so the offset survives the change of model.
  horror->stunOffset = 3.5f;
  c.models->ActivateBossModel(false);
  EXPECT_TRUE(kid().gameObject()->activeSelf());
  EXPECT_FALSE(horror->gameObject()->activeSelf());
  EXPECT_EQ(c.vfx->stunOffset, 3.5f);
  c.models->ActivateBossModel(true);
  EXPECT_EQ(c.models->BossModel, horror);  // kept, not rebuilt
}

// The horror model is built with the skins, hidden and with none of its hooks run, and the
// transformation shows that model where one built on the spot would go, with the same
// hooks and parts; a skin change before it builds the prepared model again.
TEST_F(ModelStateTest, TheHorrorModelIsPreparedHiddenAndShownAsOneBuiltOnTheSpot) {
  EXPECT_EQ(c.models->BossModel, nullptr);
  // The constructor has already set the skins, so a horror may be waiting. This search leaves out
  // inactive objects, and a horror left visible would make the count 2.
  EXPECT_EQ(c.root->GetComponentsInChildren<CharacterComponents>().size(), 1u);  // the kid's only
  const Transform* models = &c.skins->transform();

  // The same character without a prepared model: its Init alone builds no horror.
  auto spot = MakeCharacter(kSelf);
  // SetSkin runs without a models manager here, so no horror is prepared. The manager goes back
  // before Init, and ActivateBossModel then has to build the model itself, which gives the
  // reference to compare with.
  spot.skins->characterModelManager = nullptr;
  spot.skins->SetSkin(Skins(0, 0));
  spot.skins->characterModelManager = spot.models;
  spot.skins->Init();
  struct Hooks {
    size_t updates, views, events;
  };
  // Shows the horror and returns how many hooks that added. The kid is switched off before the
  // baseline is read, because showing the horror hides the kid too: if the kid dropped two hooks
  // while the horror added two, the difference would read 0, and a net fall would wrap the
  // unsigned result.
  auto hooksAfterShowing = [](Character& ch) {
    ch.models->CommonModel->SetActive(false);  // its hooks out of the counts
    const size_t updates = EventsManager::OnUpdate.Count();
    const int views = ViewCallbacks::RegisteredCount();
    ch.models->ActivateBossModel(true);
    const CharacterComponents& horror = *ch.models->BossModel;
    // The first two counts are global and need the baseline. The event counts are looked up by
    // listener, so they belong to this horror alone and are taken as they stand.
    return Hooks{EventsManager::OnUpdate.Count() - updates, size_t(ViewCallbacks::RegisteredCount() - views),
                 size_t(SimulationEvents::CountOf(horror.animationView) + SimulationEvents::CountOf(&horror))};
  };
  const Hooks built = hooksAfterShowing(spot);
  const Hooks shown = hooksAfterShowing(c);
  ASSERT_NE(c.models->BossModel, nullptr);
  GameObject* horror = c.models->BossModel->gameObject();
  EXPECT_EQ(horror->name, "Horror1000");
  EXPECT_EQ(horror->transform().parent(), models);
  // A newly parented object becomes the last child, so the prepared horror has to sit at index
  // childCount - 1 as well.
  EXPECT_EQ(models->GetChild(models->childCount() - 1), &horror->transform());
  EXPECT_TRUE(horror->activeInHierarchy());
  EXPECT_EQ(c.models->BossModel->animationHandler->weaponManager, c.weapons);
  EXPECT_EQ(shown.updates, built.updates);
  EXPECT_EQ(shown.views, built.views);
  EXPECT_EQ(shown.events, built.events);
  // Equal counts would also pass if neither model had hooked up anything, so the counts must be
  // above zero too.
  EXPECT_GT(shown.updates, 0u);
  EXPECT_GT(shown.events, 0u);
  // Passing true includes inactive children, so a part left disabled is found even below an object
  // that is switched off.
  for (Component* part : horror->GetComponentsInChildren<Component>(true))
    EXPECT_TRUE(part->enabled()) << part->gameObject()->name;

  // A new horror skin before the transformation: prepared again, with the new skin.
  auto later = MakeCharacter(kSelf);
  // The horror's name follows the third skin argument: 1000 gives Horror1000 and 1001 gives
  // Horror1001. A model left over from the first SetSkin would therefore show up by its name.
  later.skins->SetSkin(Skins(0, 0, 1000, 12));
  later.skins->SetSkin(Skins(0, 0, 1001, 13));
  later.models->ActivateBossModel(true);
  ASSERT_NE(later.models->BossModel, nullptr);
  EXPECT_EQ(later.models->BossModel->gameObject()->name, "Horror1001");
}

// TrySync takes a callable instead of the facts themselves, so they are read only when the sync
// really happens. With nobody watched the call leaves waitUpdate set; the first call with somebody
// watched uses it up, and later calls do nothing.
TEST_F(ModelStateTest, OneTimeSyncBringsALateSeenCharacterInLine) {
  struct Case {
    EntityRef local;
    CharacterModelFacts facts;
    bool horrorShown;
    int messages;
  };
  const Case cases[] = {
      {kWatched, {.isBoss = true}, true, 0},                     // already the horror when we joined
      {kSelf, {.isBoss = true, .isKilled = true}, false, 1},     // our own character, already killed
      {kWatched, {.isBoss = false, .isKilled = true}, false, 0}, // someone else's killed character
  };
  for (const Case& t : cases) {
    // A new character for each case, since the sync of the previous one is already spent.
    auto ch = MakeCharacter(kSelf);
    ch.skins->SetSkin(Skins(0, 0));
    local = t.local;
    int messages = 0, zooms = 0;
    std::string text;
    hooks().showReconnectMessage = [&](const std::string& m) { ++messages, text = m; };
    hooks().updateZoom = [&](EntityRef e) { zooms += e == kSelf; };
    int reads = 0;
    // The comma counts the read and then returns a copy of the facts. Three TrySync calls must
    // give one read: none while pending, one on the sync, none after it.
    auto facts = [&] { return ++reads, t.facts; };
    watched = EntityRef::None();
    ch.models->TrySync(facts);  // nobody watched yet: still pending
    EXPECT_TRUE(ch.models->waitUpdate);
    watched = kWatched;
    ch.models->TrySync(facts);
    ch.models->TrySync(facts);  // consumed once
    EXPECT_EQ(reads, 1);
    // A horror model that was never built counts as not shown, so the null check comes before the
    // look at its object.
    EXPECT_EQ(ch.models->BossModel != nullptr && ch.models->BossModel->gameObject()->activeSelf(), t.horrorShown);
    EXPECT_EQ(ch.models->CommonModel->gameObject()->activeSelf(), !t.horrorShown);
    EXPECT_EQ(messages, t.messages);
    if (t.messages > 0) EXPECT_EQ(text, Engine::Current().localisation().GetTerm("ReconnectionCharKilled"));
    // The zoom is refreshed once for this character in all three cases, whether or not the horror
    // is shown or a message appears.
    EXPECT_EQ(zooms, 1);
  }
}

// Three separate rules are checked together. The shader is see-through for allies or when switched
// on, except on the local character. The light colour depends on being an ally alone. Occlusion is
// off for an ally or when switched on, even for the local character, whose shader stays normal.
TEST_F(ModelStateTest, SeeThroughByWhoIsWatchedAndWhoIsAnAlly) {
  const CharacterLook look = CharacterLook::Current();
  struct Case {
    const char* what;
    EntityRef watched, local;
    bool ally, activate;
    const Shader* shader;
    Color light;
  };
  const Case cases[] = {
      {"enemy, see-through off", kWatched, kWatched, false, false, look.characterShader, look.seeThroughLightColor},
      {"enemy, see-through on", kWatched, kWatched, false, true, look.seeThrough, look.seeThroughLightColor},
      {"ally, always", kWatched, kWatched, true, false, look.seeThrough, look.allyLightColor},
      {"the local character keeps normal shaders", kWatched, kSelf, true, true, look.characterShader, look.allyLightColor},
  };
  for (const Case& t : cases) {
    // The cases share one character, so all the inputs are set again each time and nothing carries
    // over from the case before.
    watched = t.watched;
    local = t.local;
    c.vfx->isAlly = t.ally;
    c.models->EnableSeeThrough(t.activate);
    EXPECT_EQ(ShaderOf(kid()), t.shader) << t.what;
    EXPECT_EQ(kid().body->GetPropertyBlock().GetColor(kSeeThruLightCol), t.light) << t.what;
    EXPECT_EQ(kid().body->allowOcclusionWhenDynamic, !t.ally && !t.activate) << t.what;
  }
  // The watched character itself is never switched.
  c.models->EnableSeeThrough(false);
  const Shader* before = ShaderOf(kid());
  watched = kSelf;
  c.models->EnableSeeThrough(true);
  EXPECT_EQ(ShaderOf(kid()), before);
  // The shared asset is untouched by all of this.
  EXPECT_EQ(SkinSetupInfo::Load(0)->material->shader, Shader::Find("Characters/Character"));
}

// The models manager is never called directly here: each step is cast through EventsManager, so
// its subscriptions are tested as well. The character is an ally and neither local nor watched, so
// it is see-through whenever no cinematic is playing.
TEST_F(ModelStateTest, CinematicsDrawEverybodyNormally) {
  c.vfx->isAlly = true;
  EventsManager::CastBeginGame();
  EXPECT_EQ(ShaderOf(kid()), CharacterLook::Current().seeThrough);
  EventsManager::CastInitCinematic();
  EXPECT_EQ(ShaderOf(kid()), CharacterLook::Current().characterShader);
  EventsManager::CastEndCinematic();
  EXPECT_EQ(ShaderOf(kid()), CharacterLook::Current().seeThrough);
  EventsManager::CastToggleSeeThrough(false);  // the hub's switch reaches the models manager
  EXPECT_EQ(ShaderOf(kid()), CharacterLook::Current().seeThrough);  // allies stay see-through
}

TEST_F(ModelStateTest, FreezeFadesOutOverItsDuration) {
  // Freezing puts another material in the slot instead of changing this one, so comparing the
  // references is enough to tell frozen from restored.
  const MaterialRef original = kid().body->sharedMaterials[0];
  kid().OnActiveAbility(kHorror, true, 1, {.duration = 3});
  ASSERT_NE(kid().body->sharedMaterials[0], original);
  EXPECT_TRUE(kid().body->sharedMaterials[0]->IsKeywordEnabled(kFrozenKeyword));
  EXPECT_EQ(kid().body->sharedMaterials[0]->shader, CharacterLook::Current().charactersFrozen);
  EXPECT_EQ(FreezePlays(), 1);
  // 15 frames of 0.1 s are 1.5 s, half of the 3 s duration, so an even fade stands at 0.5. The
  // tolerance of 0.05 equals 0.15 s of fading, a frame and a half.
  for (int i = 0; i < 15; ++i) Frame(0.1);
  EXPECT_NEAR(*kid().body->GetPropertyBlock().GetFloat(kFreezeAmount), 0.5f, 0.05f);
  // Now 3.5 s in all, half a second past the end, so the original material is back and the defrost
  // effect has played once.
  for (int i = 0; i < 20; ++i) Frame(0.1);
  EXPECT_EQ(kid().body->sharedMaterials[0], original);
  EXPECT_EQ(DefrostPlays(), 1);
}

TEST_F(ModelStateTest, AFreezeEndedEarlyRestoresAtOnceWithoutTheEffectDefrost) {
  const MaterialRef original = kid().body->sharedMaterials[0];
  kid().OnActiveAbility(kHorror, true, 1, {.duration = 3});
  Frame(0.1);
  kid().OnActiveAbility(kHorror, false, 1, {});
  // No frame runs between the ending event and this check: the material has to be back when the
  // call returns.
  EXPECT_EQ(kid().body->sharedMaterials[0], original);
  EXPECT_FALSE(kid().IsDefrosting());
  // Four seconds pass the original end at 3 s, so a fade that was still running would play its
  // defrost effect in this time.
  for (int i = 0; i < 40; ++i) Frame(0.1);
  EXPECT_EQ(DefrostPlays(), 0);
}

// Each case differs in one point from the call that freezes in the fade test, so that point alone
// must stop it. The character can be shared because no case may leave a change behind.
TEST_F(ModelStateTest, FreezeIgnoresWhoCannotBeFrozen) {
  struct Case {
    const char* what;
    EntityRef caster;
    int ability;
    FreezeFacts facts;
  };
  const Case cases[] = {
      {"its own ability", kSelf, 1, {.duration = 3}},
      {"a friend's", kHorror, 1, {.friendsWithCaster = true, .duration = 3}},
      {"while dying", kHorror, 1, {.isDying = true, .duration = 3}},
      {"already killed", kHorror, 1, {.isKilled = true, .duration = 3}},
      {"hidden in a closet", kHorror, 1, {.isHide = true, .duration = 3}},
      {"another ability", kHorror, 0, {.duration = 3}},
  };
  const MaterialRef original = kid().body->sharedMaterials[0];
  for (const Case& t : cases) {
    kid().OnActiveAbility(t.caster, true, t.ability, t.facts);
    EXPECT_EQ(kid().body->sharedMaterials[0], original) << t.what;
    EXPECT_EQ(FreezePlays(), 0) << t.what;
  }
  // With the horror shown, a call that would otherwise freeze the kid must not play the effect.
  c.models->ActivateBossModel(true);  // the kid model is not shown
  kid().OnActiveAbility(kHorror, true, 1, {.duration = 3});
  EXPECT_EQ(FreezePlays(), 0);
}

TEST_F(ModelStateTest, PermaFreezeKeepsTheFrozenLookWithoutAFade) {
  kid().PermaFreeze();
  const MaterialRef frozen = kid().body->sharedMaterials[0];
  // Read from the material itself, while the timed freeze writes its amount to the renderer's
  // property block.
  EXPECT_EQ(frozen->GetFloat(kFreezeAmount), 1.0f);
  // Five seconds, longer than the timed freezes above, and the very same material must still be in
  // place.
  for (int i = 0; i < 50; ++i) Frame(0.1);
  EXPECT_EQ(kid().body->sharedMaterials[0], frozen);
  EXPECT_EQ(FreezePlays(), 0);
}

TEST_F(ModelStateTest, SummonEffectsLiveFromTheTransformationStartUntilTurningBack) {
  std::vector<EntityRef> forgotten;
  hooks().forgetInteractTarget = [&](EntityRef e) { forgotten.push_back(e); };
  c.models->OnInitTurnIntoBoss(kHorror);  // another character
  EXPECT_FALSE(c.models->fxSummonList.has_value());
  c.models->OnInitTurnIntoBoss(kSelf);
  ASSERT_TRUE(c.models->fxSummonList.has_value());
  ASSERT_EQ(c.models->fxSummonList->size(), 2u);
  // A copy of the list, so the effects can still be checked after the turn back, whatever happens
  // to the manager's own list. A ref tests false once its object is destroyed.
  const auto effects = *c.models->fxSummonList;
  EXPECT_EQ(effects[0]->transform().parent(), &c.models->transform());  // "Models"
  c.models->OnTurnIntoBoss(kSelf, true);
  EXPECT_TRUE(c.models->BossModel->gameObject()->activeSelf());
  EXPECT_TRUE(effects[0]);
  c.models->OnTurnIntoBoss(kSelf, false);
  EXPECT_TRUE(kid().gameObject()->activeSelf());
  EXPECT_FALSE(effects[0]);
  EXPECT_FALSE(effects[1]);
  // One entry for the whole sequence so far: the start for kHorror added none, and the three steps
  // for kSelf together forgot it once.
  EXPECT_EQ(forgotten, std::vector<EntityRef>{kSelf});
  c.models->OnTurnIntoBoss(kSelf, false);  // no effects left: nothing to destroy
}

TEST_F(ModelStateTest, CameraDistanceIsWrittenOnChangeForTheWatchedAndEveryFrameForOthers) {
  float distance = 0.5f;
  hooks().followCameraDistance = [&] { return distance; };
  // The height of 10 must not count. On the ground the camera is sqrt(9 + 16) = 5 away; with the
  // height it would be about 11.2.
  hooks().followCameraPosition = [] { return Vector3{3, 10, 4}; };
  watched = kSelf;
  EventsManager::CastUpdate();
  EXPECT_TRUE(kid().isLocalPlayer);
  EXPECT_EQ(kid().body->GetPropertyBlock().GetFloat(kDistToCam), 1.5f);  // 0.5 - (-1)
  distance = 4;  // clamped to 1 either way from here on
  EventsManager::CastUpdate();
  distance = 6;
  EventsManager::CastUpdate();
  // This is still the value written at distance 4. The clamped distance is the same at 6, so
  // nothing new is written for the watched character.
  EXPECT_EQ(kid().body->GetPropertyBlock().GetFloat(kDistToCam), 5.0f);
  watched = kWatched;
  EventsManager::CastUpdate();
  EXPECT_FALSE(kid().isLocalPlayer);
  EXPECT_NEAR(*kid().body->GetPropertyBlock().GetFloat(kDistToCam), 5.0f + 1.0f, 1e-4f);  // (3,4) away, +1
}

TEST_F(ModelStateTest, ShowMeshesKeepsTheHeadUnlessItIsTheAPoseHead) {
  // Turns all renderers on first, so that what is off afterwards was turned off by ShowMeshes.
  // Only a renderer on an object named exactly HeadMesh may stay on.
  for (SkinnedMeshRenderer* r : kid().skinnedMeshRenderers) r->SetEnabled(true);
  kid().ShowMeshes(false);
  for (SkinnedMeshRenderer* r : kid().skinnedMeshRenderers)
    EXPECT_EQ(r->enabled(), r->gameObject()->name == "HeadMesh") << r->gameObject()->name;
  // This goes further than hiding renderers: the root bone's object itself becomes inactive, and
  // so does whatever hangs below it.
  c.models->DisableAllModels();
  EXPECT_FALSE(kid().modelPoints->rootBone->gameObject()->activeSelf());
  c.models->EnableAllModels();
  EXPECT_TRUE(kid().body->enabled());
  EXPECT_TRUE(kid().modelPoints->rootBone->gameObject()->activeSelf());
}

// The listener holds a forced update until the animation view it found at the start is ready, then
// publishes it once. Frames drive the waiting, so each change of readiness is followed by a frame
// before the check.
TEST_F(ModelStateTest, ForcedUpdatesWaitForTheAnimationViewTheyFoundFirst) {
  auto* listener = c.root->AddComponent<CharacterForceUpdateListener>();
  listener->entity = kSelf;
  listener->characterModelManager = c.models;
  c.models->CommonModel->animationView->ready = false;  // not bound to its character yet
  std::vector<int> published;
  auto id = CharacterForceUpdateListener::OnForceUpdate.Add(
      [&](const EventCharacterForceUpdateState& e) { published.push_back(e.attackMode); });
  EventCharacterForceUpdateState update;
  update.character = kSelf;
  update.attackMode = 3;
  listener->OnEventListener(kHorror, update);  // another entity: ignored
  listener->OnEventListener(kSelf, update);
  Frame();
  EXPECT_TRUE(published.empty());
  CharacterComponents* first = c.models->CommonModel;
  c.models->ActivateBossModel(true);
  // Looking up the current model again on each frame would find a ready view here and publish too
  // early; the update must go on waiting for the first view.
  c.models->CommonModel = c.models->BossModel;  // another model takes its place, ready at once
  c.models->CommonModel->animationView->ready = true;
  Frame();
  EXPECT_TRUE(published.empty());
  first->animationView->ready = true;
  Frame();
  EXPECT_EQ(published, std::vector<int>{3});
  Frame();
  EXPECT_EQ(published.size(), 1u);
  // The subscription is static while its callback refers to the local `published`, so it has to go
  // before the test ends. The last update then runs with nobody subscribed.
  CharacterForceUpdateListener::OnForceUpdate.Remove(id);
  listener->OnEventListener(kSelf, update);  // no subscribers: runs to readiness quietly
  Frame();
  EXPECT_EQ(published.size(), 1u);
}

}  // namespace
}  // namespace ht
