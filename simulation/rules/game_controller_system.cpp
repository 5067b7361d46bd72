/*
 * Moves the match from waiting to started to ended, with that state held in
 * SingletonGameController. While it waits, Update drives CheckStart; after that the system acts on
 * signals. Defeats rank teams from the bottom up, so a fallen team's rank comes from the number of
 * teams still in the game. The handlers do nothing without the singleton, which is why OnInit adds
 * it.
 */
#include "simulation/rules/game_controller_system.h"

#include <utility>
#include <vector>

#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tarvosk_tools.h"
#include "simulation/rules/character_status_system.h"
#include "simulation/rules/teams_system.h"

namespace ht {

namespace {

bool IsBot(Frame& f, EntityRef e) {
  const IABehaviour* bot = std::as_const(f).Get<IABehaviour>(e);
  return bot && bot->handleByIA;
}

// The rank is stored first, so that the experience calculation, which gets the whole record, sees
// the final one.
void RankEnd(CharacterFields& c, int32_t rank) {
  c.stat_Rank = rank;
  TarvoskTools::CalculateExpEndMatch(c);
}

// A defeat without a source character (nothing raises one today): the
// defeated is ranked as usual, and the match ends when the characters left
// all belong to one team.
void DefeatWithoutSource(Frame& f, EntityRef defeated, SingletonGameController& controller) {
  CharacterFields* d = f.Get<CharacterFields>(defeated);
  if (!TeamsSystem::HasFriendsAlive(f, defeated)) {
    const int32_t rank = GameControllerSystem::CountCharactersInGameToGetRank(f, defeated) + 1;
    d->stat_Rank = rank;
    TeamsSystem::UpdateRankFriends(f, d->teamId, rank);
    TarvoskTools::CalculateExpEndMatch(*d);
  }
  // Each living character is compared with the living one before it, which is enough to notice a
  // second team: teams A, A, B clear oneTeam at the third.
  EntityRef survivor;
  bool oneTeam = true;
  f.ForEach<CharacterFields>([&](EntityRef e, CharacterFields& c) {
    if (e == defeated || c.isKilled) return;
    if (survivor && f.Get<CharacterFields>(survivor)->teamId != c.teamId) oneTeam = false;
    survivor = e;
  });
  if (!survivor || !oneTeam) {
    f.Events().Raise<EventEndGame>(EndGameType::KillMe, Team{}, EntityRef{}, defeated);
    return;
  }
  const QString24 winnerId = f.Get<CharacterFields>(survivor)->teamId;
  TeamsSystem::UpdateRankFriends(f, winnerId, 1);
  controller.ended = true;
  controller.winner = TeamsSystem::GetTeam(f, survivor);
  f.Events().Raise<EventEndGame>(EndGameType::KillLast, controller.winner, EntityRef{}, defeated);
}

}  // namespace

void GameControllerSystem::OnInit(Frame& f) { f.GetOrAddSingleton<SingletonGameController>(); }

void GameControllerSystem::Update(Frame& f) {
  SingletonGameController* controller = f.GetSingleton<SingletonGameController>();
  if (!controller || controller->started || controller->ended) return;
  controller->timeToStart += f.DeltaTime();
  CheckStart(f);
}

void GameControllerSystem::OnCharacterConnected(Frame& f, EntityRef) {
  const SingletonGameController* controller = std::as_const(f).GetSingleton<SingletonGameController>();
  if (controller && controller->started) CheckStart(f);
}

// Also called when a character connects after the start. If the wait test passes then, the living
// characters are announced again, the newcomer among them, while bots already connected are not
// seated twice.
void GameControllerSystem::CheckStart(Frame& f) {
  SingletonGameController* controller = f.GetSingleton<SingletonGameController>();
  // Without its catalogue a match has no waiting time and no data to start with.
  if (!controller || controller->ended || !MasterData::gameInfoData()) return;
  const GameExtraData& setup = MasterData::gameExtraData();

  int32_t currentPlayers = 0;
  f.ForEach<CharacterFields>([&](EntityRef e, CharacterFields& c) {
    if (c.connected && !IsBot(f, e)) ++currentPlayers;
  });
  // Reported only when the count differs from the stored one, so a waiting match does not raise
  // the event at each tick.
  if (currentPlayers != controller->playersConnected) {
    f.Events().Raise<EventChangePlayersConnected>(currentPlayers, setup.totalPlayers);
    controller->playersConnected = int16_t(currentPlayers);
  }
  // Waiting goes on only while time is left and seats are open. timeToStart counts up despite its
  // name: with a wait of 30 and 8 seats, 5 players still wait at 12 and start at 30, while 8 start
  // at once.
  if (controller->timeToStart < FP::FromInt(setup.WaitStart()) &&
      currentPlayers < setup.totalPlayers)
    return;
  controller->started = true;

  int32_t botNumber = 0;
  for (EntityRef e : f.Filter<CharacterFields>()) {
    CharacterFields* c = f.Get<CharacterFields>(e);
    if (IsBot(f, e) && !c->connected) {
      c->connected = true;
      CharacterStatusSystem::SetCharacterIA(f, botNumber, e);
      ++botNumber;
    }
    // Fetched again because SetCharacterIA has worked on this entity, and the earlier pointer is
    // not relied on after it.
    c = f.Get<CharacterFields>(e);
    if (!c->isKilled) f.Events().Raise<EventInstanceCharacter>(c->Player, e, c->spawnPoint);
  }
  f.Signal(&ISignalOnUpdateElements::OnUpdateElements);
  f.Events().Raise<EventInitGame>();
}

int32_t GameControllerSystem::CountCharactersInGameToGetRank(Frame& f, EntityRef excluded) {
  // A team counts at the first of its characters still in the game: found by a
  // second walk instead of a list of the teams seen, which took heap room at the
  // first defeat (a match has a few dozen characters at most).
  auto inGame = [&](EntityRef e, const CharacterFields& c) { return e != excluded && !c.isKilled && c.connected; };
  int32_t teams = 0;
  // With characters 3 (team A), 5 (team B) and 7 (team A), 3 and 5 find no lower index of their
  // own team and count; 7 finds 3 and does not, which gives 2.
  f.ForEach<const CharacterFields>([&](EntityRef e, const CharacterFields& c) {
    if (!inGame(e, c)) return;
    bool first = true;
    f.ForEach<const CharacterFields>([&](EntityRef o, const CharacterFields& d) {
      if (first && o.index < e.index && inGame(o, d) && d.teamId == c.teamId) first = false;
    });
    if (first) ++teams;
  });
  return teams <= 1 ? 1 : teams;
}

void GameControllerSystem::OnCharacterDefeated(Frame& f, EntityRef sourceCharacter,
                                               EntityRef defeatedCharacter, QBoolean, QBoolean,
                                               QBoolean) {
  SingletonGameController* controller = f.GetSingleton<SingletonGameController>();
  CharacterFields* defeated = f.Get<CharacterFields>(defeatedCharacter);
  if (!controller || !defeated) return;
  CharacterFields* source = f.Get<CharacterFields>(sourceCharacter);
  if (!source) {
    DefeatWithoutSource(f, defeatedCharacter, *controller);
    return;
  }

  const QString24 sourceTeam = source->teamId;
  // Stays true when no unkilled character outside the source's team is found. The defeated one is
  // skipped by reference, so the result does not depend on isKilled being set before this signal.
  bool lastTeam = true;
  f.ForEach<CharacterFields>([&](EntityRef e, CharacterFields& c) {
    if (e == defeatedCharacter || e == sourceCharacter || c.isKilled) return;
    if (c.teamId != sourceTeam) lastTeam = false;
  });

  if (!TeamsSystem::HasFriendsAlive(f, defeatedCharacter)) {
    // The defeated character is left out of the count: with three other teams in the game the rank
    // is 4, with one it is 2.
    const int32_t rank = CountCharactersInGameToGetRank(f, defeatedCharacter) + 1;
    defeated->stat_Rank = rank;
    TeamsSystem::UpdateRankFriends(f, defeated->teamId, rank);
    TarvoskTools::CalculateExpEndMatch(*defeated);
  }
  const Team winner = TeamsSystem::GetTeam(f, sourceCharacter);
  if (lastTeam) {
    source->stat_Rank = 1;
    TeamsSystem::UpdateRankFriends(f, sourceTeam, 1);
    controller->ended = true;
    controller->winner = winner;
    TarvoskTools::CalculateExpEndMatch(*source);
    if (source->isMeleeAttacking)
      f.Events().Raise<EventCharacterMeleeAttack>(sourceCharacter, QBoolean(false));
  }
  // Also goes out for a defeat that leaves the match running; KillMe marks that case and KillLast
  // the end.
  f.Events().Raise<EventEndGame>(lastTeam ? EndGameType::KillLast : EndGameType::KillMe, winner,
                                 sourceCharacter, defeatedCharacter);
}

void GameControllerSystem::OnEndGame(Frame& f, EndGameType endGameType, Team winner,
                                     EntityRef realWinner) {
  SingletonGameController* controller = f.GetSingleton<SingletonGameController>();
  if (!controller) return;
  const int32_t others = CountCharactersInGameToGetRank(f, EntityRef{});
  f.ForEach<CharacterFields>([&](EntityRef, CharacterFields& c) {
    // Fallen members of the winning team rank first too. A team ranked at its defeat keeps that
    // rank, and those still unranked share the number of teams in the game: with the winner and
    // two others left, both others get 3.
    if (c.teamId == winner.teamId) {
      RankEnd(c, 1);
    } else if (c.stat_Rank == 0) {
      RankEnd(c, others);
    }
  });
  controller->ended = true;
  controller->winner = winner;
  f.Events().Raise<EventEndGame>(endGameType, winner, realWinner, EntityRef{});
}

}  // namespace ht
