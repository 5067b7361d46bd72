/*
 * Turns what happens in a match into progress on the player's challenges, and shows the finished
 * ones. While enabled, it listens to the running simulation; HandleEvent picks out the events that
 * concern the local character and passes them through ProgressChallenge to PlayerManager. Each
 * view update adds match time to timeSurvive, which EndGame reports together with the match
 * result, so OnBeginGame has to clear it before a match. In the other direction, OnUpdateChallenge
 * feeds the results list and a queue from which ShowNext shows one notice at a time. The last part
 * builds a challenge's display text and icon name from its id and parameters.
 */
#include "client/profile/challenges_manager.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_runner.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/localisation.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {
using C = EnumsID::Challenges;
using ParamType = PlayerDataBase::Challenge::ParamType;

// Leaves both minorEqual flags false; a report that needs one calls ProgressChallenge directly, as
// EndGame does for the rank.
void Report(C kind, int32_t amount = 1, int32_t param1 = 0, int32_t param2 = 0) {
  ChallengesManager::ProgressChallenge(kind, amount, param1, param2, false, false);
}
// The kid selected in the player's data, not the one the match character wears (skins.idKid); -1
// when there is no PlayerManager.
int32_t SelectedKid() { return PlayerManager::instance != nullptr ? PlayerManager::instance->data.kidSelected : -1; }
// The HUD's experience notice of a catalogue gain (the widgets install it).
void NoticeExp(int32_t GameInfoData::Economy::*gain) {
  // The caller names the field, and its value is read from the catalogue only at this moment.
  // Without an installed widget nothing happens.
  if (ChallengesManager::ui.addExp) ChallengesManager::ui.addExp(GameInfoManager::data().economy.*gain);
}
// Wider than the test in OnUpdateView: notices may still appear in GameOver, while survival time
// no longer grows there.
bool InPlay(GameManager::GameState s) {
  return s == GameManager::GameState::Game || s == GameManager::GameState::GameOver;
}
}  // namespace

void ChallengesManager::Awake() { ClaimInstance(instance, this); }
void ChallengesManager::OnDestroy() { ReleaseInstance(instance, this); }

void ChallengesManager::OnEnable() {
  ViewCallbacks::OnEnable();
  hub.On(EventsManager::OnBeginGame, {this, &ChallengesManager::OnBeginGame});
  hub.On(EventsManager::OnUpdateChallenge, {this, &ChallengesManager::OnUpdateChallenge});
  hub.On(SimulationRunner::SimulationBuilt(), [this](SimulationRunner& r) { SubscribeTo(r); });
  // When enabled with a simulation already running, subscribe to it now instead of waiting for the
  // next SimulationBuilt.
  if (SimulationRunner::running != nullptr && SimulationRunner::running->IsRunning())
    SubscribeTo(*SimulationRunner::running);
}

void ChallengesManager::OnDisable() {
  // The simulation handlers capture this component, so they are dropped as it is disabled.
  sim.Clear();
  hub.End();
  ViewCallbacks::OnDisable();
}

void ChallengesManager::SubscribeTo(SimulationRunner& runner) {
  // Keeps a single set of handlers. If OnEnable subscribed to a runner and SimulationBuilt then
  // named it again, each event would otherwise count twice.
  sim.Clear();
  // Keep this list in step with the switch in HandleEvent: an event with a case there but no id
  // here never arrives.
  for (int id : {EventPlayerDefeated::kId, EventCharacterOpenChestAction::kId, EventCharacterTurnIntoBoss::kId,
                 EventCharacterDoHeal::kId, EventEmojiAction::kId, EventCharacterDoDamage::kId,
                 EventActiveAbility::kId, EventPortalOpened::kId, EventPortalAppear::kId,
                 EventCharacterHideInClosetAction::kId, EventCharacterHideOutClosetAction::kId,
                 EventCharacterHideOutNoOxygenClosetAction::kId, EventCharacterPickItem::kId}) {
    SimulationRunner* r = &runner;
    sim.SubscribeTo(runner, id, [this, r](const EventBase& e) {
      // The handler reads all its state from the verified frame, so an event that comes while
      // there is none is dropped.
      if (const Frame* f = r->VerifiedFrame()) HandleEvent(*f, e);
    });
  }
}

void ChallengesManager::ProgressChallenge(Challenges challenge, int32_t progress, int32_t param1, bool minorEqual) {
  ProgressChallenge(challenge, progress, param1, 0, minorEqual, false);
}

// Every report ends up here. It needs no ChallengesManager instance, but progress made while there
// is no PlayerManager, or while ChallengesCount() is false, is discarded and not kept for later.
void ChallengesManager::ProgressChallenge(Challenges challenge, int32_t progress, int32_t param1, int32_t param2,
                                          bool minorEqualParam1, bool minorEqualParam2) {
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr || !player->ChallengesCount()) return;
  player->ProgressChallenge(challenge, progress, param1, param2, minorEqualParam1, minorEqualParam2);
}

void ChallengesManager::Init() {
  // OnBeginGame does not clear this flag, so the report it guards in HandleEvent comes once
  // between two calls of Init, however many matches begin.
  summonHorror = false;
  isShowingChallenge = false;
  listChallenges.clear();
  lastTick_ = -1;
}

void ChallengesManager::OnBeginGame() {
  timeSurvive = FP{};
  // -1 means no tick seen yet: the first view update then only records its tick and adds no time.
  lastTick_ = -1;
  if (ui.resetResults) ui.resetResults();
}

// Runs per rendered frame, while the verified tick may stand still or jump by several. With
// lastTick_ 100, tick 103 and a deltaTime of 0.05 it adds 0.15 s; a second call at tick 103 adds
// nothing.
void ChallengesManager::OnUpdateView(SimulationRunner& game) {
  const Frame* f = game.VerifiedFrame();
  if (f == nullptr) return;
  const int32_t tick = f->Number();
  const GameManager* manager = GameManager::instance;
  const GameDirector* director = GameDirector::instance;
  const bool inPlay = manager != nullptr && manager->gameState == GameManager::GameState::Game &&
                      director != nullptr && director->gameState == GameDirector::GameState::Game;
  // Match time: each verified tick that passed in play counts its length once.
  if (inPlay && lastTick_ >= 0 && tick > lastTick_) timeSurvive += f->Global().deltaTime * FP(tick - lastTick_);
  // Recorded out of play too; otherwise the first update back in play would add all the ticks that
  // passed in between.
  lastTick_ = tick;
}

// None until the director has a local player view; HandleEvent then ignores every event.
EntityRef ChallengesManager::LocalCharacter() const {
  const GameDirector* director = GameDirector::instance;
  if (director == nullptr || director->localPlayerView == nullptr) return EntityRef::None();
  return director->EntityOf(director->localPlayerView);
}

// Events of all characters arrive here, so each case makes its own test of whose event it is. The
// local character must still have its CharacterFields in the frame, even for the portal events,
// which do not name a character.
void ChallengesManager::HandleEvent(const Frame& f, const EventBase& event) {
  const EntityRef local = LocalCharacter();
  if (!local) return;
  const CharacterFields* you = f.Get<CharacterFields>(local);
  if (you == nullptr) return;
  const int32_t kid = you->skins.idKid, horror = you->skins.idHorror;
  switch (event.Id()) {
    case EventPlayerDefeated::kId: {
      const auto& e = static_cast<const EventPlayerDefeated&>(event);
      if (e.sourcePlayer != local) return;
      Report(C::_0_Kill_X_players);
      Report(C::_3_Kill_X_players_X_character, 1, kid);
      if (you->isBoss) {
        Report(C::_13_Kill_X_players_X_horror, 1, horror);
        const CharacterFields* defeated = f.Get<CharacterFields>(e.defeatedPlayer);
        // The defeated character may have no fields in this frame; the kid is then reported as 0.
        Report(C::_17_Horror_X_kill_X_character_X_times, 1, horror, defeated ? defeated->skins.idKid : 0);
      }
      Report(C::_14_Kill_X_players_1_game);
      NoticeExp(&GameInfoData::Economy::endExpKill);
      return;
    }
    case EventCharacterOpenChestAction::kId: {
      const auto& e = static_cast<const EventCharacterOpenChestAction&>(event);
      if (e.character != local) return;
      Report(C::_5_Open_X_chests);
      const InteractableChest* chest = f.Get<InteractableChest>(e.chest);
      Report(C::_30_Open_X_chests_X_zone, 1, chest ? chest->zone : 0);
      NoticeExp(&GameInfoData::Economy::endExpChest);
      return;
    }
    case EventCharacterTurnIntoBoss::kId: {
      const auto& e = static_cast<const EventCharacterTurnIntoBoss&>(event);
      if (e.character != local || !e.active) return;
      Report(C::_7_Summon_horror_X_times);
      // Must be tested before the flag is set below. Three summons give three reports of
      // challenges 7 and 27, but one of 24.
      if (!summonHorror) Report(C::_24_Summon_X_horror_X_games_distint, 1, horror);
      summonHorror = true;
      Report(C::_27_Summon_X_horror_X_times, 1, horror);
      NoticeExp(&GameInfoData::Economy::endExpSummon);
      return;
    }
    case EventCharacterDoHeal::kId: {
      const auto& e = static_cast<const EventCharacterDoHeal&>(event);
      if (e.character != local || !e.end) return;
      const int32_t amount = e.amount.AsRoundedInt();
      Report(C::_8_Heal_X_amount, amount);
      // Tests the unrounded amount: a heal of 0.3 adds 0 to the healed total above, yet still
      // counts as one use of an item. A heal of nothing counts as no use.
      if (e.amount <= FP{}) return;
      if (e.healId != 0) {
        Report(C::_34_Use_X_apple);
        if (SelectedKid() == static_cast<int32_t>(EnumsID::Kids::Tessaly)) Report(C::_46_Heal_X_apples_Tessaly);
      } else {
        Report(C::_33_Use_healkit);
      }
      return;
    }
    case EventEmojiAction::kId:
      if (static_cast<const EventEmojiAction&>(event).character == local) Report(C::_9_Use_X_emojis);
      return;
    case EventCharacterDoDamage::kId: {
      const auto& e = static_cast<const EventCharacterDoDamage&>(event);
      if (e.sourceCharacter != local) return;
      const int32_t amount = e.amount.AsRoundedInt();
      Report(C::_10_Do_X_damage_X_character, amount, kid);
      Report(C::_35_Do_X_damage, amount);
      if (e.headShot) Report(C::_26_Do_X_headshots);
      const auto slots = f.ReadList(you->inventorySlotsPtr);
      for (const Inventory& entry : slots) {
        // Looks for the entry in the selected slot. With a slot below 1 selected no entry
        // qualifies, so the damage counts for the character and the total but for no weapon.
        if (entry.slot != you->selectedItem || entry.slot < 1) continue;
        Report(C::_12_Do_X_damage_X_weapon, amount, entry.weapon.weaponGameData.id);
        break;
      }
      const CharacterFields* target = f.Get<CharacterFields>(e.targetCharacter);
      if (target != nullptr && target->isBoss) Report(C::_21_Damage_X_amount_horrors, amount);
      return;
    }
    case EventActiveAbility::kId: {
      const auto& e = static_cast<const EventActiveAbility&>(event);
      if (e.character != local || !e.active) return;
      if (horror == static_cast<int32_t>(EnumsID::Horrors::Vesperine)) {
        int32_t alive = 0;
        for (EntityRef each : f.Filter<CharacterFields>())
          if (const CharacterFields* c = f.Get<CharacterFields>(each); c != nullptr && !c->isKilled) ++alive;
        // Takes the local character out of the count: with five characters not killed, the amount
        // reported is 4.
        Report(C::_15_Detect_X_players_X_horror, alive - 1, horror);
      }
      Report(C::_28_Use_ability_X_horror_X_times, 1, horror);
      return;
    }
    case EventPortalOpened::kId: {
      const auto& e = static_cast<const EventPortalOpened&>(event);
      // Compares teams, not characters, so a portal opened by a teammate counts for the local
      // player as well.
      if (!(e.team.teamId == you->teamId)) return;
      Report(C::_16_Escape_portal_X_games);
      if (SelectedKid() == static_cast<int32_t>(EnumsID::Kids::Ostley)) Report(C::_43_Escape_portal_Ostley);
      return;
    }
    case EventPortalAppear::kId:
      Report(C::_19_Survive_open_portal_X_times);
      return;
    case EventCharacterHideInClosetAction::kId: {
      const auto& e = static_cast<const EventCharacterHideInClosetAction&>(event);
      if (e.character != local) return;
      Report(C::_39_Open_X_hidden);
      const InteractableHideoutFields* hideout = f.Get<InteractableHideoutFields>(e.closet);
      // A hideout that cannot be read from the frame counts as a closet, not a locker.
      Report(hideout != nullptr && hideout->isLocker ? C::_42_Open_X_lockers : C::_41_Open_X_closset);
      return;
    }
    case EventCharacterHideOutClosetAction::kId:
      if (static_cast<const EventCharacterHideOutClosetAction&>(event).character != local) return;
      // The time hidden is taken from the oxygen used: with a maximum of 20 and 12 left, 8 is
      // reported.
      Report(C::_22_Hide_X_time,
             (GameInfoManager::data().gameplay.maxOxygenTime - you->currentOxygenTime).AsRoundedInt());
      return;
    case EventCharacterHideOutNoOxygenClosetAction::kId:
      if (static_cast<const EventCharacterHideOutNoOxygenClosetAction&>(event).character != local) return;
      // Leaving for lack of oxygen means all of it was used, so the full maximum is reported
      // without reading what is left.
      Report(C::_22_Hide_X_time, GameInfoManager::data().gameplay.maxOxygenTime.AsRoundedInt());
      return;
    case EventCharacterPickItem::kId: {
      const auto& e = static_cast<const EventCharacterPickItem&>(event);
      if (e.character != local) return;
      if (e.pickId == PickItemType::POC) {
        Report(C::_18_Get_X_pieces);
        // Depends on the picked item still having this component in the frame when the event is
        // handled.
        if (f.Has<InteractablePocSpecial>(e.interactable)) Report(C::_38_Get_chaosstone_altar);
        NoticeExp(&GameInfoData::Economy::endExpPOC);
      } else if (e.pickId == PickItemType::Weapon) {
        Report(C::_29_Get_X_weapons);
        if (e.rarity == 3) Report(C::_23_Get_X_legendary_weapon);
        if (SelectedKid() == static_cast<int32_t>(EnumsID::Kids::Brannock)) Report(C::_45_Get_X_weapons_Brannock);
      }
      return;
    }
    default:
      return;
  }
}

void ChallengesManager::OnGetReward(int32_t) { Report(C::_6_See_X_ads); }

// Rounds to the nearest minute instead of cutting off: 80 s gives 1 and 100 s gives 2.
int32_t ChallengesManager::WholeMinutes(FP seconds) { return (seconds / FP(60)).AsRoundedInt(); }

void ChallengesManager::EndGame(const Frame& frame, EndGameType endGameType, const Team& winner, EntityRef killed) {
  const EntityRef local = LocalCharacter();
  // KillMe is also reported for other characters' deaths; only the local one's ends the match for
  // this player.
  if (endGameType == EndGameType::KillMe && killed != local) return;
  const CharacterFields* you = frame.Get<CharacterFields>(local);
  if (you == nullptr) return;
  const int32_t kid = you->skins.idKid;
  Report(C::_1_Play_X_games);
  Report(C::_2_Survive_X_minutes_X_character, WholeMinutes(timeSurvive), kid);
  Report(C::_4_Play_X_games_X_character, 1, kid);
  // A mission "finish in the top X" advances with rank X or better.
  ProgressChallenge(C::_20_Get_top_X_X_times, 1, you->stat_Rank, 0, true, false);
  const bool ourTeam = winner.teamId == you->teamId;
  // Games played, survival time and rank are already reported for every end type by now. Only
  // KillLast and EnterPortal go on to the win reports, and a win as a horror counts only with
  // KillLast.
  if (endGameType == EndGameType::KillLast) {
    if (ourTeam && you->isBoss) Report(C::_25_Win_X_games_with_X_horror, 1, you->skins.idHorror);
  } else if (endGameType != EndGameType::EnterPortal) {
    return;
  }
  if (!ourTeam) return;
  Report(C::_31_Win_X_games);
  Report(C::_32_Win_X_games_X_character, 1, kid);
}

void ChallengesManager::OnUpdateChallenge(const Challenge& challenge) {
  // Only a finished challenge is queued for a notice, while the results list below receives every
  // update.
  if (challenge.Finished()) {
    listChallenges.push_back(challenge);
    ShowNext();
  }
  if (ui.addToResults) ui.addToResults(challenge);
}

void ChallengesManager::ShowNext() {
  const GameManager* manager = GameManager::instance;
  // A challenge held back here stays in the queue until something calls ShowNext again: the next
  // finished challenge or the end of the current notice.
  if (manager == nullptr || !InPlay(manager->gameState) || isShowingChallenge || listChallenges.empty()) return;
  // Set before the widget is called: if the widget ran its callback at once, setting it afterwards
  // would undo the callback's reset and block the queue.
  isShowingChallenge = true;
  // The notice may outlast this component, so the callback holds a Ref and checks it instead of
  // using a bare pointer.
  Ref<ChallengesManager> self(this);
  const bool shown = ui.showToast && ui.showToast(listChallenges.front(), [self] {
    if (!self) return;
    self->isShowingChallenge = false;
    // The challenge on show stays at the front until its notice ends. Init may have emptied the
    // queue meanwhile, hence the check.
    if (!self->listChallenges.empty()) self->listChallenges.pop_front();
    self->ShowNext();
  });
  (void)shown;  // without a widget the flag stays set until the next Init
}

// ---- texts and icons ----------------------------------------------------------------------

namespace {
std::string ReplaceAll(std::string text, std::string_view what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that itself contains the
  // searched text is not replaced again and the loop ends.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}
// Gives an empty text for an id the catalogue does not know, so the placeholder simply vanishes
// from the sentence.
std::string ParamText(ParamType type, int32_t value) {
  const GameInfoData& info = GameInfoManager::data();
  Localisation& terms = Localisation::Current();
  switch (type) {
    case ParamType::Kid:
      if (const auto* c = info.GetCharacter(value)) return c->name;
      return {};
    case ParamType::Horror:
      if (const auto* h = info.GetHorror(value)) return h->name;
      return {};
    case ParamType::Weapon:
      // The value is a position in listWeapons, not a weapon id; the term is named after the
      // idWeapons found at that position.
      if (value >= 0 && size_t(value) < info.listWeapons.size())
        return terms.GetTerm(fmt::format("WeaponName{}", info.listWeapons[size_t(value)].idWeapons));
      return {};
    case ParamType::TopRank: return std::to_string(value);
    case ParamType::MapZone: return terms.GetTerm(fmt::format("AreaName_{:04}", value));
    case ParamType::Lootbox: return terms.GetTerm(fmt::format("LootboxName{:03}", value));
    case ParamType::None: return {};
  }
  return {};
}
}  // namespace

std::string ChallengesManager::GetChallengeTranslate(const Challenge& c) {
  std::string text = Localisation::Current().GetTerm(fmt::format("Challenge{:03}", c.idChallenges));
  // "#" takes the challenge's variable, "*" the first parameter and "@" usually the second. With a
  // variable of 10, "Play # games" becomes "PLAY 10 GAMES".
  text = ReplaceAll(text, "#", std::to_string(c.variable));
  if (c.param1Type != ParamType::None) text = ReplaceAll(text, "*", ParamText(c.param1Type, c.param1));
  switch (c.param2Type) {
    case ParamType::Kid:
    case ParamType::Horror:
    case ParamType::Weapon: text = ReplaceAll(text, "@", ParamText(c.param2Type, c.param2)); break;
    // A loot box as second parameter fills "*" instead, so it shows only where the first parameter
    // has left that sign in place.
    case ParamType::Lootbox: text = ReplaceAll(text, "*", ParamText(c.param2Type, c.param2)); break;
    case ParamType::TopRank:
    // As second parameter a map zone appears as its bare number, whereas as first it gets its
    // localised area name.
    case ParamType::MapZone: text = ReplaceAll(text, "@", std::to_string(c.param2)); break;
    case ParamType::None: break;
  }
  // Comes last so that inserted names are capitalised too. The unsigned char matters: std::toupper
  // is undefined for negative values, which bytes beyond ASCII can have as plain char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
  return text;
}

// The order decides: fixed ids first, then a character, then a weapon, then the remaining ids.
// With horror 3 as first parameter and kid 5 as second, the result is "Missions_Char3".
std::string ChallengesManager::GetIconChallenge(const Challenge& c) {
  if (c.idChallenges == 9) return "Missions_Emote";
  if (c.idChallenges == 16 || c.idChallenges == 19) return "Missions_Portal";
  const auto character = [](ParamType t) { return t == ParamType::Kid || t == ParamType::Horror; };
  if (character(c.param1Type)) return "Missions_Char" + std::to_string(c.param1);
  if (character(c.param2Type)) return "Missions_Char" + std::to_string(c.param2);
  if (c.param1Type == ParamType::Weapon) return "Missions_Weapon" + std::to_string(c.param1);
  if (c.param2Type == ParamType::Weapon) return "Missions_Weapon" + std::to_string(c.param2);
  // Reached only when neither parameter is a character or a weapon, so an id listed here can still
  // get one of the icons above.
  switch (c.idChallenges) {
    case 5:
    case 30: return "Missions_Chest";
    case 8: return "Mission_Health";
    case 6: return "Mission_Videos";
    default: return "Missions_Game";
  }
}

}  // namespace ht
