// What the mission tracker reports for each match event of the local character (kind,
// amount, parameters) and the experience notice that goes with it; what it leaves alone
// (another character's deed, a private room, the tutorial); and what the end of a match
// reports for each way it ends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/events_manager.h"
#include "client/online/game_director.h"
#include "client/online/match_services.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/tests/profile_fixture.h"
#include "platform/simengine/frame.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"
#include "simulation/model/weapons.h"

namespace ht {
namespace {

using C = EnumsID::Challenges;
using Mission = PlayerDataBase::Challenge;
using Mode = GameExtraData::GameMode;
using State = GameManager::GameState;

// The ids differ from one another, so a mission whose parameter is compared with the wrong
// property of the match does not pass by coincidence. The local character is kid 2 and carries
// weapon 4, and the chest lies in zone 7.
constexpr int32_t kKid = 2, kHorror = 1000, kOtherKid = 3, kZone = 7, kWeapon = 4;

// One open daily mission of every kind, its parameters those the fixture's match gives.
std::vector<Mission> EveryKind() {
  std::vector<Mission> list;
  // The id is offset from the kind (kind 5 gets id 1005), so the two cannot be confused. The
  // target of 100000 is far above the amounts the cases produce, which keeps a mission from
  // completing and dropping out halfway.
  for (int32_t kind = 0; kind <= 61; ++kind) {
    Mission m;
    m.id = 1000 + kind;
    m.idChallenges = kind;
    m.variable = 100000;
    // Only kinds tied to a character, horror, zone, weapon or rank need parameters. The others
    // keep the defaults of Mission.
    switch (static_cast<C>(kind)) {
      case C::_2_Survive_X_minutes_X_character:
      case C::_3_Kill_X_players_X_character:
      case C::_4_Play_X_games_X_character:
      case C::_10_Do_X_damage_X_character:
      case C::_32_Win_X_games_X_character: m.param1 = kKid; break;
      case C::_13_Kill_X_players_X_horror:
      case C::_15_Detect_X_players_X_horror:
      case C::_24_Summon_X_horror_X_games_distint:
      case C::_25_Win_X_games_with_X_horror:
      case C::_27_Summon_X_horror_X_times:
      case C::_28_Use_ability_X_horror_X_times: m.param1 = kHorror; break;
      case C::_17_Horror_X_kill_X_character_X_times:
        m.param1 = kHorror;
        m.param2 = kOtherKid;
        break;
      case C::_30_Open_X_chests_X_zone: m.param1 = kZone; break;
      case C::_12_Do_X_damage_X_weapon: m.param1 = kWeapon; break;
      case C::_20_Get_top_X_X_times: m.param1 = 3; break;  // finish in the top 3
      default: break;
    }
    list.push_back(m);
  }
  return list;
}

// Runs one tracker against a small hand-built match: a local character, an opponent, a horror, a
// dead character and four interactables. Tests call Fresh, feed the tracker an event or an ending,
// then compare what the two hooks collected in reports and notices.
class ChallengeEventsTest : public test::ProfileTest {
 protected:
  ChallengeEventsTest() {
    RegisterGameComponents();
    // Progress starts afresh with each new mission list, so after one event it equals the amount
    // counted, as in "5:1". Further events without Fresh show the running total, as in "7:2".
    EventsManager::OnUpdateChallenge.Subscribe({this, 1, [this](const Mission& m) {
      reports.push_back(std::to_string(m.idChallenges) + ":" + std::to_string(m.progress));
    }});
    // Experience notices are collected apart from the mission reports because either can occur
    // without the other.
    ChallengesManager::ui.addExp = [this](int32_t amount) { notices.push_back(amount); };
    tracker = GameObject::Create("Tracker")->AddComponent<ChallengesManager>();
    // The match director's local view: the tracker only asks which character it is.
    director = GameObject::Create("GameDirector")->AddComponent<GameDirector>();
    // The token's address serves only as an identity: the lookup below compares it and never reads
    // through it. A view other than this one resolves to no entity.
    director->localPlayerView = reinterpret_cast<PlayerView*>(&viewToken);
    MatchViewLookup::entity = [this](const PlayerView* v) {
      return v == director->localPlayerView ? local : EntityRef::None();
    };
    local = Character(kKid, "A");
    // Weapon 4 sits in slot 1 and slot 1 is selected, so damage by the local character counts for
    // the weapon mission, kind 12. With slot 0 selected the weapon would be id 0 and kind 12 would
    // not match.
    Slots(local, {0, kWeapon});
    f.Get<CharacterFields>(local)->selectedItem = 1;
    other = Character(kOtherKid, "B");
    horror = Character(0, "C");
    f.Get<CharacterFields>(horror)->isBoss = true;
    // The fourth character is already out. It is there so that the ability case proves the dead
    // are skipped: four characters, less the killed one and the local one, gives "15:2".
    f.Get<CharacterFields>(Character(0, "D"))->isKilled = true;
    chest = f.Create();
    InteractableChest c{};
    c.zone = kZone;
    f.Add(chest, c);
    // Locker and closet are the same component and differ only in isLocker, which decides between
    // kinds 42 and 41. Both also count for kind 39.
    locker = f.Create();
    InteractableHideoutFields h{};
    h.isLocker = true;
    f.Add(locker, h);
    closet = f.Create();
    f.Add(closet, InteractableHideoutFields{});
    altarPiece = f.Create();
    f.Add(altarPiece, InteractablePocSpecial{});
  }
  // The subscription and both hooks are static and capture this fixture, so they must be undone
  // before it dies or a later test would call into a destroyed object. The unsubscribe passes no
  // callback, only the same owner and number used to subscribe.
  ~ChallengeEventsTest() override {
    EventsManager::OnUpdateChallenge.Unsubscribe({this, 1, nullptr});
    MatchViewLookup::entity = nullptr;
    ChallengesManager::ui = {};
  }
  // Every character gets kHorror as its horror skin, so the local one matches the horror missions
  // once it turns. The inventory list has to be allocated here, since Slots resolves it and adds
  // to it.
  EntityRef Character(int32_t kid, const char* team) {
    EntityRef e = f.Create();
    CharacterFields c{};
    c.skins.idKid = kid;
    c.skins.idHorror = kHorror;
    c.teamId = QString24(team);
    c.inventorySlots(f.AllocateList<Inventory>(4));
    f.Add(e, c);
    return e;
  }
  // The position in the vector becomes the slot number, so {0, 4} puts weapon 0 in slot 0 and
  // weapon 4 in slot 1. Entries are appended, so a second call for the same character would add to
  // the list rather than replace it.
  void Slots(EntityRef who, std::vector<int32_t> weapons) {
    for (size_t i = 0; i < weapons.size(); ++i) {
      Inventory s{};
      s.InUse = true;
      s.slot = int32_t(i);
      s.itemType = InventoryType::Weapon;
      s.weapon.weaponGameData.id = weapons[i];
      f.ResolveList(f.Get<CharacterFields>(who)->inventorySlots()).Add(s);
    }
  }
  // In a public match with fresh missions, as each case sets it up.
  void Fresh(State state, Mode mode, int32_t selectedKid) {
    // Resets the match state, the missions and the collected output, but not the tracker's own
    // memory or the characters' fields. A case that depends on those, such as oxygen, rank or
    // isBoss, must set them itself. The selected kid is profile data and leaves the local
    // character's skin at kid 2.
    game->gameState = state;
    player->gameModeSelected(mode);
    player->data.kidSelected = selectedKid;
    player->data.dailyChallenges.listChallenges = EveryKind();
    player->poolChallenges.clear();
    reports.clear();
    notices.clear();
  }
  // An empty text gives an empty list, which is how a case says that nothing is reported. "5:1
  // 30:1" gives two entries.
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find(' ', at);
      out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }

  alignas(16) static inline char viewToken = 0;
  ht::Frame f;
  ChallengesManager* tracker = nullptr;
  GameDirector* director = nullptr;
  EntityRef local, other, horror, chest, locker, closet, altarPiece;
  std::vector<std::string> reports;  // "kind:progress", in report order
  std::vector<int32_t> notices;
};

// Each row sends one event through HandleEvent and checks the complete output, so an extra report
// fails as surely as a missing one.
TEST_F(ChallengeEventsTest, EachLocalMatchEventReportsItsMissionsAndNothingCountsElsewhere) {
  const auto& economy = GameInfoManager::data().economy;
  const FP maxOxygen = GameInfoManager::data().gameplay.maxOxygenTime;
  const Team ourTeam{QString24("A"), {}, {}};
  const Team theirTeam{QString24("B"), {}, {}};
  using Make = std::function<std::unique_ptr<EventBase>()>;
  struct Case {
    const char* what;
    State state;
    Mode mode;
    int32_t selectedKid;
    Make event;
    const char* reports;  // "kind:amount ..."; empty: nothing
    int32_t notice;       // the experience notice's amount, -1: none
  };
  // Wraps an event in a factory that copies it on each call and keeps its concrete type behind the
  // EventBase pointer. Capturing the event by value keeps the lambda copyable, as std::function
  // requires; a captured unique_ptr would not be.
  const auto E = [](auto event) -> Make {
    return [event] { return std::make_unique<decltype(event)>(event); };
  };
  // Halves pin down the rounding of fractional amounts: 2.5 healed is reported as 3, and 12.5
  // damage as 13.
  const FP half = FP::FromRatio(1, 2);
  // Built from the game data, so the case follows a change of the oxygen limit. The table keeps
  // only a pointer into this string, which must therefore outlive it.
  const std::string noOxygen = "22:" + std::to_string(maxOxygen.AsRoundedInt());
  // Reports are listed in the order the tracker makes them, not by kind: the head shot expects 26
  // before 12. The notice is judged separately, so a defeat in a private room reports no mission
  // yet still shows its experience.
  const Case cases[] = {
      {"a defeat by the local kid", State::Game, Mode::Solo, kKid,
       E(EventPlayerDefeated(local, other, true, false)), "0:1 3:1 14:1", economy.endExpKill},
      {"another's defeat", State::Game, Mode::Solo, kKid, E(EventPlayerDefeated(other, local, true, false)), "", -1},
      {"a chest", State::Game, Mode::Duos, kKid, E(EventCharacterOpenChestAction(local, chest)), "5:1 30:1",
       economy.endExpChest},
      {"another's chest", State::Game, Mode::Solo, kKid, E(EventCharacterOpenChestAction(other, chest)), "", -1},
      {"becoming the horror", State::Game, Mode::Solo, kKid, E(EventCharacterTurnIntoBoss(local, true, 0, 0)),
       "7:1 24:1 27:1", economy.endExpSummon},
      {"leaving the horror", State::Game, Mode::Solo, kKid, E(EventCharacterTurnIntoBoss(local, false, 0, 0)), "", -1},
      {"an apple's heal, 2.5 healed, as Tessaly", State::Game, Mode::Solo, 1,
       E(EventCharacterDoHeal(local, FP(2) + half, false, true, 1, 3)), "8:3 34:1 46:1", -1},
      {"a heal kit's heal", State::Game, Mode::Solo, kKid, E(EventCharacterDoHeal(local, FP(5), false, true, 1, 0)),
       "8:5 33:1", -1},
      {"a heal that ends with nothing healed", State::Game, Mode::Solo, 1,
       E(EventCharacterDoHeal(local, FP(0), false, true, 1, 3)), "8:0", -1},
      {"a heal still going", State::Game, Mode::Solo, kKid, E(EventCharacterDoHeal(local, FP(5), true, false, 1, 0)),
       "", -1},
      {"an emoji", State::Game, Mode::Solo, kKid, E(EventEmojiAction(local, 2)), "9:1", -1},
      {"a head shot with the slot-1 weapon", State::Game, Mode::Solo, kKid,
       E(EventCharacterDoDamage(local, other, FP(12) + half, {}, true)), "10:13 35:13 26:1 12:13", -1},
      {"damage to the horror", State::Game, Mode::Solo, kKid,
       E(EventCharacterDoDamage(local, horror, FP(4), {}, false)), "10:4 35:4 12:4 21:4", -1},
      {"damage taken", State::Game, Mode::Solo, kKid, E(EventCharacterDoDamage(other, local, FP(4), {}, false)), "", -1},
      // Three characters are in play (one is out): Vesperine detects the two others.
      {"Vesperine's ability", State::Game, Mode::Solo, kKid, E(EventActiveAbility(local, true, 0)), "15:2 28:1", -1},
      {"our team opens the portal, as Ostley", State::Game, Mode::Solo, 3, E(EventPortalOpened(EntityRef::None(), ourTeam)),
       "16:1 43:1", -1},
      {"their team opens the portal", State::Game, Mode::Solo, 3, E(EventPortalOpened(EntityRef::None(), theirTeam)), "", -1},
      {"the portal appears", State::Game, Mode::Solo, kKid, E(EventPortalAppear(EntityRef::None())), "19:1", -1},
      {"hiding in a locker", State::Game, Mode::Solo, kKid, E(EventCharacterHideInClosetAction(local, locker)),
       "39:1 42:1", -1},
      {"hiding in a closet", State::Game, Mode::Solo, kKid, E(EventCharacterHideInClosetAction(local, closet)),
       "39:1 41:1", -1},
      {"leaving a closet after 3 s", State::Game, Mode::Solo, kKid,
       E(EventCharacterHideOutClosetAction(local, closet)), "22:3", -1},
      {"pushed out without oxygen", State::Game, Mode::Solo, kKid,
       E(EventCharacterHideOutNoOxygenClosetAction(local, closet)), noOxygen.c_str(), -1},
      {"the altar's costume piece", State::Game, Mode::Solo, kKid,
       E(EventCharacterPickItem(local, altarPiece, PickItemType::POC, 0, 0, 0)), "18:1 38:1", economy.endExpPOC},
      {"a costume piece", State::Game, Mode::Solo, kKid, E(EventCharacterPickItem(local, chest, PickItemType::POC, 0, 0, 0)),
       "18:1", economy.endExpPOC},
      {"a legendary weapon, as Brannock", State::Game, Mode::Solo, kKid,
       E(EventCharacterPickItem(local, chest, PickItemType::Weapon, 5, 3, 0)), "29:1 23:1 45:1", -1},
      {"an apple picked up", State::Game, Mode::Solo, kKid,
       E(EventCharacterPickItem(local, chest, PickItemType::Apple, 0, 0, 0)), "", -1},
      // Nothing counts in a private room or the tutorial.
      {"a defeat in a private room", State::Game, Mode::Private, kKid,
       E(EventPlayerDefeated(local, other, true, false)), "", economy.endExpKill},
      {"a chest in the tutorial", State::Tutorial, Mode::Tutorial, kKid,
       E(EventCharacterOpenChestAction(local, chest)), "", economy.endExpChest},
      {"the portal in the tutorial", State::Tutorial, Mode::Tutorial, kKid, E(EventPortalAppear(EntityRef::None())), "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(c.state, c.mode, c.selectedKid);
    // Leaves 3.2 s of oxygen used, which the closet case reports as "22:3". The case without
    // oxygen expects the full limit instead, whatever is stored here.
    f.Get<CharacterFields>(local)->currentOxygenTime = maxOxygen - FP(3) - FP::FromRatio(1, 5);
    tracker->HandleEvent(f, *c.event());
    EXPECT_EQ(reports, Split(c.reports));
    // Comparing whole lists also checks that a notice is raised once, not twice.
    EXPECT_EQ(notices, c.notice < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.notice});
  }

  // Becoming the horror a second time in one match counts the distinct-games kind once.
  Fresh(State::Game, Mode::Solo, kKid);
  // The table above already turned this tracker's character into the horror, so Init starts a new
  // match for it. Without that, kind 24 could already be spent. The second turn then raises 7 and
  // 27 to 2 while 24 stays at a single report.
  tracker->Init();
  for (int i = 0; i < 2; ++i) tracker->HandleEvent(f, EventCharacterTurnIntoBoss(local, true, 0, 0));
  EXPECT_EQ(reports, Split("7:1 24:1 27:1 7:2 27:2"));

  // A watched ad counts in the menu and a public match, never in a private room.
  for (const Mode mode : {Mode::Solo, Mode::Private}) {
    Fresh(State::Game, mode, kKid);
    tracker->OnGetReward(0);
    EXPECT_EQ(reports, mode == Mode::Solo ? Split("6:1") : std::vector<std::string>{});
  }
  // The private mode stays selected here on purpose: in the menu it must not stop the ad from
  // counting.
  Fresh(State::Menu, Mode::Private, kKid);
  tracker->OnGetReward(0);
  EXPECT_EQ(reports, Split("6:1"));
}

// Compares the endings by what they add to a common base: a win adds kinds 31 and 32, and winning
// as the horror adds 25 as well.
TEST_F(ChallengeEventsTest, TheEndOfTheMatchReportsPlayMinutesAndRankAndAWinOnlyForTheWinnersEndings) {
  const Team ourTeam{QString24("A"), {}, {}};
  const Team theirTeam{QString24("B"), {}, {}};
  struct Case {
    const char* what;
    EndGameType type;
    bool ourWin, asHorror, localKilled;
    const char* reports;
  };
  // 89 s in play is one minute; rank 2 counts for the top-3 mission.
  const char* played = "1:1 2:1 4:1 20:1";
  // The winning team alone does not make a win. When time runs out the local team is passed as
  // winner and still gets only the base reports, while a portal escape or last stand counts only
  // for the local team. A KillMe ending reports nothing unless the defeated entity is the local
  // character.
  const Case cases[] = {
      {"another character's defeat", EndGameType::KillMe, false, false, false, ""},
      {"the local player's own defeat", EndGameType::KillMe, false, false, true, played},
      {"time runs out", EndGameType::FinishTime, true, false, false, played},
      {"escaping through the portal", EndGameType::EnterPortal, true, false, false, "1:1 2:1 4:1 20:1 31:1 32:1"},
      {"another team escapes", EndGameType::EnterPortal, false, false, false, played},
      {"last one standing", EndGameType::KillLast, true, false, false, "1:1 2:1 4:1 20:1 31:1 32:1"},
      {"last one standing as the horror", EndGameType::KillLast, true, true, false,
       "1:1 2:1 4:1 20:1 25:1 31:1 32:1"},
      {"another team is last", EndGameType::KillLast, false, true, false, played},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(State::GameOver, Mode::Solo, kKid);
    // The same character entity serves all the cases, so rank and isBoss are written each time;
    // otherwise the horror case would leak into the next.
    CharacterFields& you = *f.Get<CharacterFields>(local);
    you.stat_Rank = 2;
    you.isBoss = c.asHorror;
    tracker->timeSurvive = FP(89);
    tracker->EndGame(f, c.type, c.ourWin ? ourTeam : theirTeam, c.localKilled ? local : other);
    EXPECT_EQ(reports, Split(c.reports));
  }
  // Rank 4 misses the top-3 mission.
  Fresh(State::GameOver, Mode::Solo, kKid);
  // The loop's last case left isBoss set, so it is cleared along with the new rank. The 89 s set
  // in the loop still stand, which is why "2:1" is expected again and only "20:1" disappears.
  f.Get<CharacterFields>(local)->stat_Rank = 4;
  f.Get<CharacterFields>(local)->isBoss = false;
  tracker->EndGame(f, EndGameType::FinishTime, theirTeam, other);
  EXPECT_EQ(reports, Split("1:1 2:1 4:1"));
}

}  // namespace
}  // namespace ht
