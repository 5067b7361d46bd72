/*
 * Keeps a disconnected player's character in the match for a grace time, then takes it out and
 * checks whether the match is over. A disconnect starts a countdown on the character, a reconnect
 * zeroes it, and the update ticks it down and runs the exit when it expires. The exit marks the
 * character killed before the end check, which counts the characters still standing.
 */
#include "simulation/rules/connection_system.h"

#include <utility>

#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tarvosk_tools.h"
#include "simulation/rules/teams_system.h"

namespace ht {

namespace {

EntityRef CharacterOf(Frame& f, PlayerRef player) {
  for (EntityRef e : f.Filter<CharacterFields>())
    if (f.Get<CharacterFields>(e)->Player == player) return e;
  return {};
}

// Without a catalogue only the extra seconds remain; the sum is made in 64 bits, so a large
// playerTTL cannot overflow it.
FP GraceTime() {
  const int32_t ttl = MasterData::gameInfoData() ? MasterData::gameInfoData()->gameplay.playerTTL : 0;
  return FP::FromInt(int64_t{ttl} + ConnectionSystem::kExtraGraceSeconds);
}

}  // namespace

void ConnectionSystem::OnPlayerDisconnected(Frame& f, PlayerRef player) {
  if (!player.IsValid()) return;
  const EntityRef character = CharacterOf(f, player);
  if (!character) return;
  CharacterFields* c = f.Get<CharacterFields>(character);
  c->connected = false;
  c->reconnectingTimer = GraceTime();
  // A hidden character also raises an interaction with its current interactable, or with an empty
  // reference if it has no Parkour.
  if (c->isHide) {
    const Parkour* parkour = std::as_const(f).Get<Parkour>(character);
    const EntityRef closet = parkour ? parkour->currentInteractable : EntityRef{};
    f.Signal(&ISignalOnInteract::OnInteract, character, closet, QBoolean(false), QBoolean(false));
  }
  f.Events().Raise<EventCharacterDisconnect>(player, character);
}

void ConnectionSystem::OnPlayerConnected(Frame& f, PlayerRef player) {
  if (!player.IsValid()) return;
  const EntityRef character = CharacterOf(f, player);
  if (!character) return;
  CharacterFields* c = f.Get<CharacterFields>(character);
  // The connected flag is only read here, so the event depends on it still being false; zeroing
  // the timer is what stops the countdown.
  if (!c->connected) f.Events().Raise<EventCharacterReconnect>(player, character);
  c->reconnectingTimer = fp::Zero;
}

void ConnectionSystem::Update(Frame& f) {
  ForEachKept<const CharacterFields>(f, [&](EntityRef e, const CharacterFields& c) {
    // A zero timer means no countdown is running, so a character that is unconnected but never had
    // one started is left alone.
    if (c.connected || c.reconnectingTimer <= fp::Zero) return;
    FP& timer = f.Get<CharacterFields>(e)->reconnectingTimer;
    timer -= f.DeltaTime();
    if (timer > fp::Zero) return;
    // Reset before the exit, so one disconnect leads to one exit: 0.05 left with a 0.1 step goes
    // to -0.05, is set to zero and is skipped from the next tick on.
    timer = fp::Zero;
    OnPlayerExit(f, e);
  });
}

void ConnectionSystem::OnPlayerExit(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // Read before the flag is overwritten below, so a character that was already defeated raises no
  // exile event.
  const bool wasKilled = c->isKilled;
  if (c->isBoss) {
    c->isBoss = false;
    c->currentBossTime = fp::Zero;
    f.Signal(&ISignalOnCharacterTurnIntoKid::OnCharacterTurnIntoKid, character);
  }
  // The signal runs other systems' handlers, so the pointer is fetched again rather than trusted
  // across it.
  c = f.Get<CharacterFields>(character);
  if (!c) return;
  c->isKilled = true;
  c->isDying = false;
  f.Events().Raise<EventCharacterDead>(QBoolean(true), character);
  f.Signal(&ISignalOnCharacterDropAll::OnCharacterDropAll, character);
  if (!wasKilled) f.Events().Raise<EventCharacterExile>(character);
  CheckEndGameByDisconnection(f, character);
}

void ConnectionSystem::CheckEndGameByDisconnection(Frame& f, EntityRef disconnectedCharacter) {
  SingletonGameController* controller = f.GetSingleton<SingletonGameController>();
  if (!controller || controller->ended || !controller->started) return;
  // Counts characters, not teams: two teammates left standing keep the match going, and a dying
  // character still counts until it is killed.
  int32_t standing = 0;
  EntityRef last;
  f.ForEach<CharacterFields>([&](EntityRef e, CharacterFields& c) {
    if (c.isKilled) return;
    ++standing;
    last = e;
  });
  if (standing > 1) return;
  // Also reached with nobody standing; last is then empty. Setting ended makes later calls return
  // early, so the end is announced once from here.
  controller->ended = true;
  controller->winner = TeamsSystem::GetTeam(f, last);
  if (CharacterFields* winner = f.Get<CharacterFields>(last)) {
    // The rank is written first, so the experience calculation receives the fields with rank 1 in
    // place.
    winner->stat_Rank = 1;
    TarvoskTools::CalculateExpEndMatch(*winner);
  }
  f.Events().Raise<EventEndGame>(EndGameType::KillLast, controller->winner, last,
                                 disconnectedCharacter);
}

void ConnectionSystem::OnUpdateElements(Frame&) {}
void ConnectionSystem::UpdateDoors(Frame&) {}
void ConnectionSystem::UpdateElements(Frame&) {}

}  // namespace ht
