// Pick-up models flying off the character, the key over a carrier's head and the spray
// decal, on scripted matches: the character object is the client's own template, events
// come from the simulation, time is the engine's frame clock.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "client/foundation/atlas_manager.h"
#include "client/foundation/events_manager.h"
#include "client/online/network_director.h"
#include "client/online/simulation_events.h"
#include "client/view/characters/character_pickup_effects.h"
#include "client/view/characters/tests/scripted_match.h"
#include "platform/engine/decal_projector.h"
#include "platform/engine/localisation.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/tween.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"
#include "simulation/model/json/game_info_json.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// Converts to fixed point with 16 fractional bits, rounding to the nearest step: 1.5 becomes 98304
// raw, and 0.1 becomes 6554 instead of the cut-off 6553.
FPVector3 FPV(float x, float y, float z) {
  auto f = [](float v) { return FP::FromRaw(int64_t(std::lround(v * 65536.0f))); };
  return {f(x), f(y), f(z)};
}

// Runs a real match on a script. Tests queue simulation callbacks with At, start the match, and
// step it with RunTo or single frames. The raised events reach the effects component on each
// character's view, and the tests then read its objects, the recorded sounds and the captured
// notices.
class PickupEffectsTest : public ScriptedMatchTest {
 protected:
  PickupEffectsTest() {
    // A fixed seed, so whatever the effects draw at random comes out the same on each run.
    Random::InitState(7);
    // The keys have to match the looked-up terms letter for letter, odd spelling included.
    // WeaponName2 is the name expected for weapon 2 in the notice test.
    Engine::Current().localisation().LoadText(
        "Key,English\nHealingIteamApple,Apple\nHealingItemFirstAid,First aid\nWeaponName2,Revolver\n", "test");
    Engine::Current().localisation().SetLanguage("English");
    // Captures each notice with its arguments in place of showing it, so a test can count notices
    // and compare their contents.
    PickupEffectServices::Current().showTakeItem = [this](const std::string& text, PickItemType type, int32_t rarity,
                                                          EntityRef who) {
      notices.push_back({text, type, rarity, who});
    };
    MatchViewHooks::Current().localCharacter = [this] { return local; };
    // The map decides the key's colour; 2 is a map with the blue key. The key colour test sets its
    // own values.
    NetworkDirector::gameExtraData.idMap = 2;
    std::string error;
    EXPECT_TRUE(LoadGameInfoFile(std::string(HT_SOURCE_DIR) + "/data/catalogue/game_info.json", catalogue, error)) << error;
    // The two refs are filled in at tick 2 of the simulation. Callbacks for later ticks therefore
    // capture `this` and read `kid` or `other` when they run; a copy taken while scheduling would
    // still be empty.
    At(2, [this](Frame_& f) {
      kid = MakeCharacter(f, 1);
      other = MakeCharacter(f, 0, 2, 7);
    });
  }
  // gameExtraData is static and outlives the fixture, so without this the map chosen here would
  // carry over into the next test.
  ~PickupEffectsTest() override { NetworkDirector::gameExtraData = {}; }

  struct Notice {
    std::string text;
    PickItemType type;
    int32_t rarity;
    EntityRef character;
  };

  // Null as long as the entity has no view, and again after its view is gone.
  GameObject* Root(EntityRef e) {
    EntityView* v = runner.views.ViewOf(e);
    return v != nullptr ? v->gameObject() : nullptr;
  }
  // Null when there is no view or the view's object has no effects component.
  CharacterPickupEffects* Effects(EntityRef e) {
    GameObject* root = Root(e);
    return root != nullptr ? root->GetComponent<CharacterPickupEffects>() : nullptr;
  }
  // Starts the match with the two characters in view and the kid's effects on the catalogue.
  void StartWithCharacters() {
    // The characters are made at tick 2, so by tick 3 their views can be looked up, and only then
    // can the catalogue be handed to the component. A failed ASSERT returns from this helper
    // alone; the calling test would go on.
    Start();
    RunTo(3);
    ASSERT_NE(Effects(kid), nullptr);
    Effects(kid)->catalogue = &catalogue;
  }
  // Runs until the verified frame is at `tick`, returning the game time then.
  double RunToTick(int32_t tick) {
    RunTo(tick);
    return Time::GameTime();
  }
  // Counts exact matches. Recorded character sounds carry the prefix "Character:", which callers
  // leave out.
  int SoundCount(const std::string& event) const {
    int n = 0;
    for (const std::string& s : Sounds()) n += s == "Character:" + event;
    return n;
  }
  // Null both for a character without a view and for a missing child, so a null result alone
  // doesn't prove that the character is there.
  Transform* ChildNamed(EntityRef e, std::string_view name) {
    GameObject* root = Root(e);
    return root != nullptr ? root->transform().Find(name) : nullptr;
  }

  GameInfoData catalogue;
  // `local` stays empty unless a test sets it, so by default neither character is the local one.
  EntityRef kid, other, local;
  std::vector<Notice> notices;
};

// ---- pick-ups -------------------------------------------------------------------------

TEST_F(PickupEffectsTest, EachPickUpShowsItsNoticeModelAndSound) {
  // Takes the id of the first ranged item of type 2 from the loaded catalogue. The expected model
  // name is built from it, padded to four digits: an id of 12 would give WeaponGun0012. The test
  // thus keeps working when the catalogue's ids change.
  int ranged2 = -1;
  for (const auto& item : catalogue.listItems)
    if (item.type == GameInfoData::ItemType::WeaponRanged && item.idType == 2 && ranged2 < 0) ranged2 = item.idItem;
  ASSERT_GE(ranged2, 0);
  struct Case {
    const char* what;
    std::function<void(Frame_&, EntityRef)> raise;
    std::string notice;  // the looked-up text; empty: none
    PickItemType noticeType;
    int32_t noticeRarity;
    std::string model;   // name of the flying model under the character; empty: none
    std::string sound;
  };
  // A weapon appears twice on purpose. The general pick event with the Weapon kind shows nothing,
  // while EventCharacterGetWeapon brings the notice, model and sound, so a pick-up that raises
  // both is shown once. A kind outside the known ones must pass quietly.
  const std::vector<Case> cases = {
      {"apple", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterPickItem>(e, EntityRef{}, PickItemType::Apple, 0, 0, 0); },
       "Apple", PickItemType::Apple, 0, "AppleModel", "Scene_PickItem"},
      {"heal kit", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterPickItem>(e, EntityRef{}, PickItemType::HealKit, 0, 0, 0); },
       "First aid", PickItemType::HealKit, 0, "HealKitModel", "Character_HealthUp"},
      {"costume piece", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterPickItem>(e, EntityRef{}, PickItemType::POC, 0, 0, 0); },
       "", {}, 0, "POCModel", "Scene_PickVorlikStone"},
      {"ammo", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterPickItem>(e, EntityRef{}, PickItemType::Ammo, 3, 0, 0); },
       "", {}, 0, "Ammo03_Model", "Scene_PickItem"},
      {"chest", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterPickItem>(e, EntityRef{}, PickItemType::Chest, 0, 0, 0); },
       "", {}, 0, "", "Scene_OpenChest"},
      {"weapon pick", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterPickItem>(e, EntityRef{}, PickItemType::Weapon, 2, 3, 0); },
       "", {}, 0, "", ""},
      {"unknown kind", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterPickItem>(e, EntityRef{}, PickItemType(64), 0, 0, 0); },
       "", {}, 0, "", ""},
      {"weapon", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterGetWeapon>(e, 2, 3); },
       "Revolver", PickItemType::Weapon, 3, fmt::format("WeaponGun{:04d}", ranged2), "Scene_PickWeapon"},
      {"ammo in weapon", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterGetAmmoInWeapon>(e, 4); },
       "", {}, 0, "Ammo04_Model", "Scene_PickItem"},
  };
  // One case every 10 ticks, each on the kid only; the other character hears them all.
  for (size_t i = 0; i < cases.size(); ++i)
    At(int32_t(10 + 10 * i), [this, raise = cases[i].raise](Frame_& f) { raise(f, kid); });
  // The nine cases are due at ticks 10 to 90 and this runs only to tick 3, so none has fired yet.
  StartWithCharacters();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Empties both records before running on to the next case, so the checks below see that case
    // alone.
    notices.clear();
    engine->recorder().Clear();
    RunTo(int32_t(10 + 10 * i));
    if (c.notice.empty()) {
      EXPECT_TRUE(notices.empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].text, c.notice);
      EXPECT_EQ(notices[0].type, c.noticeType);
      EXPECT_EQ(notices[0].rarity, c.noticeRarity);
      EXPECT_EQ(notices[0].character, kid);
    }
    // The model names in the table all differ, so a model still flying from an earlier case can't
    // be taken for this one.
    Transform* model = c.model.empty() ? nullptr : ChildNamed(kid, c.model);
    if (!c.model.empty()) EXPECT_NE(model, nullptr) << c.model;
    // Compares the whole list, so a second or unexpected sound fails as well as a missing one.
    EXPECT_EQ(Sounds(), c.sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Character:" + c.sound});
    EXPECT_EQ(ChildNamed(other, c.model.empty() ? "none" : c.model), nullptr);
  }
}

TEST_F(PickupEffectsTest, TheTableNamesAmmoModelsByTwoDigitWeaponIds) {
  // A one-digit id is padded, 7 to 07, while 12 already fills both places. The two lookups have to
  // produce the same pattern.
  EXPECT_EQ(AmmoPickupShowOf(7).modelPath, "Items/Ammo07_Model");
  EXPECT_EQ(PickupShowOf(PickItemType::Ammo, 12).modelPath, "Items/Ammo12_Model");
  EXPECT_EQ(WeaponPickupShowOf(catalogue, 2).hold, 1.5f);
}

TEST_F(PickupEffectsTest, AnAppleFliesUpHoldsThenShrinksFromOneSecondAndIsGoneAtOneAndAThird) {
  At(10, [this](Frame_& f) { f.Events().Raise<EventCharacterPickItem>(kid, EntityRef{}, PickItemType::Apple, 0, 0, 0); });
  StartWithCharacters();
  Transform* point = ChildNamed(kid, "PickedObject");
  ASSERT_NE(point, nullptr);
  // Minus one means not seen yet; the ASSERT after the run then catches an event that never came.
  double pickedAt = -1;
  // Listens to the same event to learn the exact game time of the pick-up, from which all ages
  // below are measured.
  SimulationEvents::Subscribe<EventCharacterPickItem>(this, [&](const EventCharacterPickItem&) { pickedAt = Time::GameTime(); });
  RunTo(10);
  // The callback refers to the local `pickedAt`, so it must not stay subscribed after this test.
  SimulationEvents::UnsubscribeListener(this);
  ASSERT_GE(pickedAt, 0);
  // The ref turns null when the object is destroyed. The loop checks it before it touches `t`,
  // which refers to a part of that object.
  Ref<GameObject> apple(ChildNamed(kid, "AppleModel")->gameObject());
  Transform& t = apple->transform();
  // It pops out at the pick-up point, moved sideways only, at a tenth of its size.
  EXPECT_FLOAT_EQ(t.position().y, point->position().y);
  EXPECT_LE(std::hypot(t.position().x - point->position().x, t.position().z - point->position().z), 1.0f);
  EXPECT_NEAR(t.localScale().x, 0.1f, 0.05f);
  // The start values lie on the far side of what is expected: the peak can only rise from 0 and
  // the smallest scale can only fall from 1.
  float peak = 0, smallestBeforeFade = 1;
  double goneAt = -1;
  while (Time::GameTime() - pickedAt < 2) {
    engine->RunFrame(1.0 / 60.0);
    const double age = Time::GameTime() - pickedAt;
    if (apple == nullptr) {
      if (goneAt < 0) goneAt = age;
      continue;
    }
    peak = std::max(peak, t.localPosition().y);
    // The windows leave gaps around the moments where one phase gives way to the next. The fade
    // starts at 1 s, so the steady size is checked until 0.98 and the shrinking from 1.05; a frame
    // falling just off the boundary then fails neither.
    if (age > 0.4 && age < 0.98) smallestBeforeFade = std::min(smallestBeforeFade, t.localScale().x);
    if (age > 0.5 && age < 1.08) EXPECT_NEAR(t.localPosition().y, 2.0f, 1e-4f) << age;  // up, holding
    if (age > 1.2) EXPECT_LT(t.localPosition().y, 2.0f) << age;                         // dropping back
    if (age > 1.05) EXPECT_LT(t.localScale().x, 0.8f) << age;                           // fading
  }
  EXPECT_NEAR(peak, 2.0f, 0.11f);  // a hop just over its resting height
  EXPECT_NEAR(smallestBeforeFade, 0.8f, 1e-4f);
  // Two and a half frames either way accept 1.308 to 1.392 s, which includes the one and a third
  // seconds of the test's name.
  EXPECT_NEAR(goneAt, 1.35, 2.5 / 60);
}

TEST_F(PickupEffectsTest, TheFrameSteppedFlightRisesWaitsDropsShrinkingAndEnds) {
  StartWithCharacters();
  GameObject* model = GameObject::Create("Model", &Root(kid)->transform());
  Ref<GameObject> ref(model);
  const double start = Time::GameTime();
  // Starts the flight by itself, without a pick-up event, with a hold of 1 s. It should reach its
  // height at 0.5 + 0.143 = 0.643 s and end at 0.643 + 0.5 + 0.2 = 1.343 s.
  Effects(kid)->StartSequence(CharacterPickupEffects::MoveObjectToCharacter(ref, 1.0f));
  // If either moment never comes, its value stays at -1 and fails the checks at the end.
  double risenAt = -1, goneAt = -1;
  while (Time::GameTime() - start < 2.5) {
    engine->RunFrame(1.0 / 60.0);
    const double age = Time::GameTime() - start;
    if (ref == nullptr) {
      if (goneAt < 0) goneAt = age;
      continue;
    }
    // Takes the first frame on which the height is 2.5 almost exactly, so the rise has to stop
    // there; passing through that height between two frames would not count.
    if (risenAt < 0 && std::abs(model->transform().localPosition().y - 2.5f) < 1e-4f) risenAt = age;
  }
  EXPECT_NEAR(risenAt, 0.5 + 1.0 / 7, 2.5 / 60);                  // half the hold, then 1/7 s up
  // The tolerance is wider than for the rise because four phases lie behind this moment, and each
  // may end up to a frame late.
  EXPECT_NEAR(goneAt, 0.5 + 1.0 / 7 + 0.5 + 1.0 / 5, 4.5 / 60);  // half again, then 1/5 s down
}

TEST_F(PickupEffectsTest, AFlightOnACharacterDestroyedMidwayEndsWithIt) {
  At(10, [this](Frame_& f) { f.Events().Raise<EventCharacterPickItem>(kid, EntityRef{}, PickItemType::HealKit, 0, 0, 0); });
  At(20, [this](Frame_& f) { f.Destroy(kid); });
  StartWithCharacters();
  RunTo(10);
  // Taken while the kit is still flying; the character is destroyed ten ticks later and the model
  // under it has to go too.
  Ref<GameObject> kit(ChildNamed(kid, "HealKitModel")->gameObject());
  RunTo(40);
  EXPECT_EQ(kit, nullptr);
  EXPECT_EQ(runner.views.ViewOf(kid), nullptr);
  // Three more seconds give any tween left over from the flight time to run out or to touch a
  // destroyed target; afterwards none may be active.
  for (int i = 0; i < 180; ++i) engine->RunFrame(1.0 / 60.0);  // the flight's tweens had targets
  EXPECT_EQ(Engine::Current().tweens().activeCount(), 0u);
}

// ---- the key ------------------------------------------------------------------------------

TEST_F(PickupEffectsTest, TheKeyIsPinkOnTheFirstTwoMapsAndBlueAfter) {
  for (int map : {0, 1, 2, 3}) {
    SCOPED_TRACE(map);
    NetworkDirector::gameExtraData.idMap = map;
    At(10 + 10 * map, [this](Frame_& f) { f.Events().Raise<EventOnGetKey>(other, 0); });
  }
  StartWithCharacters();
  for (int map : {0, 1, 2, 3}) {
    // Set before the run to this key's tick, because the colour is chosen from the map when the
    // event arrives. Maps 0 and 1 give pink, 2 and 3 give blue.
    NetworkDirector::gameExtraData.idMap = map;
    RunTo(10 + 10 * map);
    GameObject* key = Effects(other)->key.Get();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->name, map > 1 ? "KeyBlue" : "KeyPink") << map;
    EXPECT_TRUE(ApproxEqual(key->transform().localPosition(), {0, 1.6f, 0}));
  }
  EXPECT_EQ(ChildNamed(other, "KeyPink"), nullptr) << "a new key replaces the old one";
}

TEST_F(PickupEffectsTest, TheLocalCarriersKeyGrowsThenShrinksAwayWhileAnotherCarriersStays) {
  At(10, [this](Frame_& f) {
    f.Events().Raise<EventOnGetKey>(kid, 0);
    f.Events().Raise<EventOnGetKey>(other, 0);
  });
  StartWithCharacters();
  // Set before tick 10, so the kid already counts as the local character when the key event
  // arrives.
  local = kid;
  double pickedAt = -1;
  // Fires for both carriers, but in the same tick, so the time serves for both keys.
  SimulationEvents::Subscribe<EventOnGetKey>(this, [&](const EventOnGetKey&) { pickedAt = Time::GameTime(); });
  RunTo(10);
  SimulationEvents::UnsubscribeListener(this);
  Ref<GameObject> mine = Effects(kid)->key, theirs = Effects(other)->key;
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  // Both carriers are heard, the local one and the other.
  EXPECT_EQ(SoundCount("Scene_PickVorlikStone"), 2);
  double grownAt = -1, shrinkFrom = -1, hiddenAt = -1;
  while (Time::GameTime() - pickedAt < 2) {
    engine->RunFrame(1.0 / 60.0);
    const double age = Time::GameTime() - pickedAt;
    const float s = mine->transform().localScale().x;
    // On its way the scale passes 1 and overshoots before it settles. Ages up to 0.25 s are
    // skipped so that this first pass through 1 isn't taken for the end of the growth.
    if (grownAt < 0 && age > 0.25 && std::abs(s - 1) < 1e-4f) grownAt = age;  // past its overshoot
    // The shrink first swells a little above 1, so leaving 1 in either direction marks its start.
    if (shrinkFrom < 0 && age > 0.3 && std::abs(s - 1) > 1e-4f) shrinkFrom = age;  // backs up first
    if (hiddenAt < 0 && !mine->activeSelf()) hiddenAt = age;
  }
  EXPECT_NEAR(grownAt, 0.3, 1.5 / 60);
  // The timeline is 0.3 s of growing, 0.5 s at full size up to 0.8, then 0.3 s of shrinking up to
  // 1.1. Each moment may be off by a frame and a half.
  EXPECT_NEAR(shrinkFrom, 0.8, 1.5 / 60);
  EXPECT_NEAR(hiddenAt, 1.1, 1.5 / 60);
  EXPECT_NE(mine, nullptr) << "hidden, not destroyed";
  EXPECT_TRUE(theirs->activeSelf());
  EXPECT_TRUE(ApproxEqual(theirs->transform().localScale(), Vector3::One()));
}

TEST_F(PickupEffectsTest, TheKeyIsDestroyedOnUseDeathDefeatAndDyingOfItsCarrierOnly) {
  struct Case {
    const char* what;
    std::function<void(Frame_&, EntityRef)> raise;
  };
  // The use event takes the carrier as its first argument; the other three take it second. Where
  // the first slot is an entity, it is left empty, so only the carrier can be what the effects
  // react to.
  const std::vector<Case> cases = {
      {"use", [](Frame_& f, EntityRef e) { f.Events().Raise<EventOnUseKey>(e, EntityRef{}); }},
      {"death", [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterDead>(false, e); }},
      {"defeat", [](Frame_& f, EntityRef e) { f.Events().Raise<EventPlayerDefeated>(EntityRef{}, e, false, false); }},
      {"dying", [](Frame_& f, EntityRef e) { f.Events().Raise<EventOnDyingState>(EntityRef{}, e, true, false); }},
  };
  // Each case has ten ticks: both characters get a new key at the start and the kid alone gets the
  // ending event five ticks later. The other key shows that the event is matched to its carrier.
  for (size_t i = 0; i < cases.size(); ++i) {
    const int32_t tick = int32_t(10 + 10 * i);
    At(tick, [this](Frame_& f) {
      f.Events().Raise<EventOnGetKey>(kid, 0);
      f.Events().Raise<EventOnGetKey>(other, 0);
    });
    At(tick + 5, [this, raise = cases[i].raise](Frame_& f) { raise(f, kid); });
  }
  StartWithCharacters();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const int32_t tick = int32_t(10 + 10 * i);
    RunTo(tick);
    // A ref of the test's own, so that it can tell a destroyed key from one the component has
    // merely let go of; the component's field is checked separately.
    Ref<GameObject> key = Effects(kid)->key;
    ASSERT_NE(key, nullptr);
    RunTo(tick + 5);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(Effects(kid)->key, nullptr);
    EXPECT_NE(Effects(other)->key, nullptr);
  }
}

TEST_F(PickupEffectsTest, KeysHideForTheWatchedCarrierAndInHorrorForm) {
  At(10, [this](Frame_& f) {
    f.Add(other, KeyPorter{});
    f.Events().Raise<EventOnGetKey>(other, 0);
  });
  At(40, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(other, true, 0, 0); });
  At(50, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(other, false, 0, 0); });
  StartWithCharacters();
  local = kid;
  RunTo(12);
  // The same pointer is used to the end of the test, which relies on the key being switched off
  // and on, not destroyed and made again.
  GameObject* key = Effects(other)->key.Get();
  ASSERT_NE(key, nullptr);
  // Watching the carrier hides its key; watching someone else shows it again at full size.
  EventsManager::CastChangePlayerView(ViewOf(other));
  EXPECT_FALSE(key->activeSelf());
  EventsManager::CastChangePlayerView(ViewOf(kid));
  EXPECT_TRUE(key->activeSelf());
  // The key has to return at full size at once, with no growing again.
  EXPECT_TRUE(ApproxEqual(key->transform().localScale(), Vector3::One()));
  RunTo(40);
  EXPECT_FALSE(key->activeSelf());  // a horror carries no key in sight
  RunTo(50);
  EXPECT_TRUE(key->activeSelf());
  // The local carrier never sees its own key above its head once the view moves on.
  local = other;
  EventsManager::CastChangePlayerView(ViewOf(kid));
  EXPECT_FALSE(key->activeSelf());
}

TEST_F(PickupEffectsTest, ARejoiningClientShowsTheCarriersKeysAgain) {
  // Adds the component without raising EventOnGetKey, as a client sees it that wasn't there for
  // the pick-up. The character therefore carries a key but none is shown until the local view is
  // made.
  At(10, [this](Frame_& f) { f.Add(other, KeyPorter{}); });
  At(150, [this](Frame_& f) { f.Add(kid, KeyPorter{}); });
  StartWithCharacters();
  RunTo(10);
  local = kid;
  EXPECT_EQ(Effects(other)->key, nullptr);
  CharacterViewSignals::OnLocalPlayerInstantiated.Invoke(ViewOf(kid));  // the local view is made again
  ASSERT_NE(Effects(other)->key, nullptr);
  EXPECT_EQ(Effects(kid)->key, nullptr);  // no key, none shown
  // 90 frames are 1.5 s, longer than the 1.1 s after which the local carrier's key is hidden. The
  // same wait tells the two apart: the other's key is still there, the kid's is not.
  for (int i = 0; i < 90; ++i) engine->RunFrame(1.0 / 60.0);
  EXPECT_TRUE(Effects(other)->key->activeSelf());
  // The local carrier's own key comes back as at its pick-up: briefly.
  RunTo(150);
  CharacterViewSignals::OnLocalPlayerInstantiated.Invoke(ViewOf(kid));
  for (int i = 0; i < 90; ++i) engine->RunFrame(1.0 / 60.0);
  ASSERT_NE(Effects(kid)->key, nullptr);
  EXPECT_FALSE(Effects(kid)->key->activeSelf());
}

// ---- the spray ----------------------------------------------------------------------------

class SprayTest : public PickupEffectsTest {
 protected:
  // The game's own spray 31 (its asset and material from the item pack) with a sprite
  // in a test atlas, and a creator spray of the test's own.
  SprayTest() {
    auto graffiti = std::make_shared<Material>("graffiti_test", Shader::Find("Decals/Graffiti"));
    // The info entry below names this material by the last part of its path, so the two have to
    // agree.
    engine->resources().RegisterData<MaterialRef>("item/Materials/graffiti_test", graffiti);
    // Spray 231 is found under its index padded to four digits, in the asset's name and in its id.
    engine->resources().RegisterData("item/EmojiInfo0231", nlohmann::json{{"id", "0231"}, {"emojiType", 7}, {"graffitiMaterial", "graffiti_test"}});
    atlasTexture = std::make_shared<Texture>(Texture{"ui_atlas", 1024, 512});
    auto atlas = std::make_shared<SpriteAtlas>("UI");
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "item0031";
    // A part of the 1024 x 512 page whose left edge, bottom edge and size all give exact
    // fractions, so the wall test can compare without a tolerance.
    sprite->textureRect = {256, 128, 64, 32};
    sprite->texture = atlasTexture;
    atlas->Add(sprite);
    GameObject::Create("Atlas")->AddComponent<AtlasManager>()->uiAtlas = atlas;
    creatorTexture = std::make_shared<Texture>(Texture{"creator_3", 128, 128});
    // Only creator 3 has a sprite; another index gets null, which the missing sprite test uses.
    // Each call makes a new sprite around the same texture, so tests compare the texture.
    PickupEffectServices::Current().creatorSprite = [this](int32_t index) -> std::shared_ptr<const Sprite> {
      if (index != 3) return nullptr;
      auto s = std::make_shared<Sprite>();
      s->texture = creatorTexture;
      return s;
    };
  }
  // Queues a spray by the kid for the given tick. The arguments are captured by copy because the
  // callback runs long after this function has returned, while `kid` is read through `this` at
  // that time. A creator of -1 means an ordinary spray.
  void Spray(int32_t tick, Vector3 point, Vector3 hitNormal, Vector3 from, int32_t index = 31, int32_t creator = -1) {
    At(tick, [=, this](Frame_& f) {
      f.Events().Raise<EventSprayRay>(kid, FPV(point.x, point.y, point.z), FPV(hitNormal.x, hitNormal.y, hitNormal.z), 0,
                                      index, creator, FPV(from.x, from.y, from.z));
    });
  }
  // Passing true finds the projector even while the decal is switched off; null means that there
  // is no decal object.
  DecalProjector* Projector() {
    GameObject* decal = Effects(kid)->graffiti.Get();
    return decal != nullptr ? decal->GetComponentInChildren<DecalProjector>(true) : nullptr;
  }
  std::shared_ptr<Texture> atlasTexture, creatorTexture;
};

TEST_F(SprayTest, ASprayOnAWallCoversItsHitPointWithTheSpritesPartOfTheAtlas) {
  // The wall is at z = 8 and faces the sprayer at z = 5, so its normal points along -z.
  Spray(10, {3, 1.5f, 8}, {0, 0, -1}, {3, 0, 5});
  StartWithCharacters();
  GameObject* decal = Effects(kid)->graffiti.Get();
  ASSERT_NE(decal, nullptr);
  EXPECT_FALSE(decal->activeSelf());  // nothing sprayed yet
  RunTo(10);
  ASSERT_TRUE(decal->activeSelf());
  DecalProjector* p = Projector();
  EXPECT_TRUE(p->Covers({3, 1.5f, 8}));
  EXPECT_TRUE(p->Covers({3.3f, 1.2f, 8}));   // on the wall round the point
  EXPECT_FALSE(p->Covers({3, 1.5f, 6.5f}));  // well in front of the wall
  EXPECT_FALSE(p->Covers({5, 1.5f, 8}));     // beside the decal
  // The world's up stays the decal's up on a wall.
  EXPECT_TRUE(ApproxEqual(decal->transform().rotation() * Vector3{0, 1, 0}, {0, 1, 0}));
  // The projector looks along +z, against the hit normal and into the wall.
  EXPECT_TRUE(ApproxEqual(decal->transform().rotation() * Vector3{0, 0, 1}, {0, 0, 1}));
  const Material& m = *p->material;
  EXPECT_EQ(m.GetFloat("_Autoclip"), 1.0f);
  EXPECT_TRUE(m.IsKeywordEnabled("_CLIP"));
  EXPECT_EQ(m.GetTexture("_MainTex"), atlasTexture);
  // Sprite at (256, 128) size 64 x 32 on a 1024 x 512 page.
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), (Vector2{1 - 0.25f - 0.0625f, 0.25f}));
  // The scale is the sprite's share of the page, 64/1024 and 32/512, both 0.0625. In the offset
  // above, x is counted from the right edge, 1 - 0.25 - 0.0625 = 0.6875, and y is 128/512 = 0.25.
  EXPECT_EQ(m.GetTextureScale("_MainTex"), (Vector2{0.0625f, 0.0625f}));
  // The lower corner followed by the upper one: 256/1024 and 128/512 are 0.25, and 320/1024 and
  // 160/512 are 0.3125.
  EXPECT_EQ(m.GetVector("_ClipCoords"), (Vector4{0.25f, 0.25f, 0.3125f, 0.3125f}));
  EXPECT_EQ(p->material, Effects(kid)->materiaGrafiti);
  // Comparing the addresses shows that the spray writes its settings to a material of its own and
  // leaves the loaded asset as it was.
  EXPECT_NE(p->material.get(), Resources::Load<MaterialRef>("item/Materials/graffiti_skull_tag")->get()) << "a copy";
}

TEST_F(SprayTest, AFloorSprayPointsItsTopAwayFromTheSprayerAndStaysWhenTheCharacterMoves) {
  Spray(10, {2, 0, 4}, {0, 1, 0}, {2, 0, 1});  // sprayer stands south (−z) of the point
  StartWithCharacters();
  RunTo(10);
  GameObject* decal = Effects(kid)->graffiti.Get();
  const Quaternion q = decal->transform().rotation();
  EXPECT_TRUE(ApproxEqual(q * Vector3{0, 0, 1}, {0, -1, 0}));  // projecting down onto the floor
  EXPECT_TRUE(ApproxEqual(q * Vector3{0, 1, 0}, {0, 0, 1}));   // top away from the sprayer
  EXPECT_TRUE(Projector()->Covers({2.3f, 0, 4.2f}));
  // Without a parent the decal isn't carried along when the character moves, which the next two
  // lines try out.
  EXPECT_EQ(decal->transform().parent(), nullptr);
  Root(kid)->transform().SetPosition({20, 0, 20});
  EXPECT_TRUE(Projector()->Covers({2, 0, 4}));
}

TEST_F(SprayTest, ASecondSprayMovesTheOneDecalAndDropsTheFirstMaterial) {
  Spray(10, {3, 1.5f, 8}, {0, 0, -1}, {3, 0, 5});
  Spray(20, {-4, 1, 2}, {1, 0, 0}, {0, 0, 2});
  StartWithCharacters();
  RunTo(10);
  // A weak reference, because a shared one held by the test would itself keep the material alive.
  // It expires once the effects let go of their last reference.
  std::weak_ptr<Material> first = Effects(kid)->materiaGrafiti;
  DecalProjector* p = Projector();
  RunTo(20);
  EXPECT_TRUE(first.expired());
  // The second spray moves the projector that is already there, so the old point is no longer
  // covered and the scene still holds just one.
  EXPECT_EQ(Projector(), p);
  EXPECT_FALSE(p->Covers({3, 1.5f, 8}));
  EXPECT_TRUE(p->Covers({-4, 1, 2}));
  EXPECT_EQ(GameObject::FindObjectsOfType<DecalProjector>().size(), 1u);
  EXPECT_TRUE(ApproxEqual(Effects(kid)->position, {-4, 1, 2}, 1e-3f));
  EXPECT_TRUE(ApproxEqual(Effects(kid)->normal, {1, 0, 0}, 1e-3f));
}

TEST_F(SprayTest, TheCreatorSprayDrawsTheCreatorsSpriteAndAMissingSpriteShowsNothingNew) {
  Spray(10, {3, 1.5f, 8}, {0, 0, -1}, {3, 0, 5}, 231, 3);
  Spray(20, {-4, 1, 2}, {1, 0, 0}, {0, 0, 2}, 42);        // no asset
  Spray(30, {-4, 1, 2}, {1, 0, 0}, {0, 0, 2}, 231, 9);    // no sprite for creator 9
  StartWithCharacters();
  RunTo(10);
  DecalProjector* p = Projector();
  EXPECT_EQ(p->material->GetTexture("_MainTex"), creatorTexture);
  // No clip rectangle is set, unlike for the atlas sprite, which has to be cut out of a page.
  EXPECT_FALSE(p->material->GetVector("_ClipCoords").has_value());
  // Runs through both failing sprays at once. Neither may move the decal or change its texture, so
  // the checks expect the state from tick 10.
  RunTo(30);
  EXPECT_TRUE(p->Covers({3, 1.5f, 8}));  // the last good spray stays
  EXPECT_EQ(p->material->GetTexture("_MainTex"), creatorTexture);
}

TEST_F(SprayTest, DisablingTheEffectsDropsTheSprayMaterial) {
  Spray(10, {3, 1.5f, 8}, {0, 0, -1}, {3, 0, 5});
  StartWithCharacters();
  RunTo(10);
  std::weak_ptr<Material> sprayed = Effects(kid)->materiaGrafiti;
  // Disabling gives up the material but keeps the decal object: the projector can still be found,
  // yet it no longer covers the sprayed point.
  Effects(kid)->SetEnabled(false);
  EXPECT_TRUE(sprayed.expired());
  EXPECT_FALSE(Projector()->Covers({3, 1.5f, 8}));
}

}  // namespace
}  // namespace ht::test
