#include "simulation/rules/portal_system.h"

#include <utility>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/prototype.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/teams_system.h"

namespace ht {

namespace {

// The map's portal times; a map missing from the catalogue has none (all zero),
// so its portal opens and closes at once and the match ends by time.
struct PortalTimes {
  int32_t notification = 0, appear = 0, end = 0, escape = 0, escapeDuos = 0;
};

PortalTimes MapTimes() {
  PortalTimes t;
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::currentMap();
  if (!info || id < 0 || size_t(id) >= info->listMaps.size()) return t;
  const GameInfoData::Map& m = info->listMaps[size_t(id)];
  t.notification = m.portalTimeNotification;
  t.appear = m.portalTimeAppear;
  t.end = m.portalTimeEnd;
  t.escape = m.portalTimeEscape;
  t.escapeDuos = m.portalTimeEscapeDuos;
  return t;
}

// The portal's contacts count only for a character touching the portal's
// trigger while the portal is open for escape. Most contacts are with other
// triggers: the trigger is asked about first, and a static one (which has no
// entity, so no portal) is passed over before any look-up.
[[gnu::always_inline]] inline PortalHunter* HunterInContact(Frame& f, const TriggerInfo3D& info) {
  if (info.IsStatic() || !f.Has<InteractablePortalFields>(info.other)) return nullptr;
  const SingletonPortal* portal = std::as_const(f).GetSingleton<SingletonPortal>();
  if (!portal || !portal->portalActive) return nullptr;
  return f.Get<PortalHunter>(info.entity);
}

void Leave(Frame& f, EntityRef character) {
  if (PortalHunter* h = f.Get<PortalHunter>(character)) h->inPortal = false;
  PortalSystem::CheckPortalHunters(f);
  f.Events().Raise<EventCharacterExitPortal>(character);
}

}  // namespace

EntityRef PortalSystem::GetRandomSpawnPortal(Frame& f) {
  std::vector<EntityRef> spots;
  for (EntityRef e : f.Filter<SpawnPortalComponent>()) spots.push_back(e);
  if (spots.empty()) return {};
  return spots[size_t(f.RNG().Next(0, int32_t(spots.size())))];
}

EntityRef PortalSystem::CreatePortal(Frame& f) {
  const EntityRef spot = GetRandomSpawnPortal(f);
  if (!spot) return {};
  const AssetDatabase* assets = Assets(f);
  const EntityPrototypeAsset* proto = assets ? assets->Get(MasterData::gameExtraData().portal) : nullptr;
  const EntityRef portal = proto ? CreateFromPrototype(f, proto->prototype) : f.Create();
  const Transform3D place = f.Get<Transform3D>(spot) ? *f.Get<Transform3D>(spot) : Transform3D{};
  if (Transform3D* t = f.Get<Transform3D>(portal))
    *t = place;
  else
    f.Add(portal, place);
  return portal;
}

namespace {

// The hunters in the open portal, kept from call to call for the list's
// storage alone (asked on every contact with it), so a warm match counts
// them without a heap allocation.
std::vector<EntityRef>& HuntersInside() {
  static thread_local std::vector<EntityRef> inside;
  return inside;
}

}  // namespace

void PortalSystem::OnInit(Frame& f) {
  // Room for every hunter a match holds, made with the match: the first
  // crowd in the portal comes late in it.
  if (HuntersInside().capacity() == 0) HuntersInside().reserve(64);
  f.GetOrAddSingleton<SingletonPortal>();
  const EntityRef portal = CreatePortal(f);
  const PortalTimes times = MapTimes();
  SingletonPortal* p = f.GetSingleton<SingletonPortal>();
  p->portal = portal;
  p->currentTimerToAppear = p->currentTimerToEnd = p->currentTimerToEscape =
      p->currentTimerToNotification = fp::Zero;
  p->teamId = {};
  p->amountPlayers = 0;
  p->portalTimeToInit = kTimeToInit;
  p->portalTimeToNotification = FP::FromInt(times.notification);
  p->portalTimeToAppear = FP::FromInt(times.appear);
  p->portalTimeToEnd = FP::FromInt(times.end);
  const bool duos = MasterData::gameExtraData().gameMode == GameExtraData::GameMode::Duos;
  p->portalTimeToEscape = FP::FromInt(duos ? times.escapeDuos : times.escape);
  p->currentTimerToInit = p->portalTimeToInit;
  f.Events().Raise<EventPortalCreated>(portal);
  p->ready = true;
}

void PortalSystem::OnCharacterEndSetup(Frame& f, EntityRef character) {
  PortalHunter* h = f.Get<PortalHunter>(character);
  if (!h) return;
  h->factorEscape = fp::One;
  if (const AbilityDevilPact* pact = std::as_const(f).Get<AbilityDevilPact>(character))
    h->factorEscape += pact->parameters.Param1;
}

void PortalSystem::CheckPortalHunters(Frame& f) {
  SingletonPortal* p = f.GetSingleton<SingletonPortal>();
  if (!p) return;
  std::vector<EntityRef>& inside = HuntersInside();
  inside.clear();
  // The kept walk, as the escape timer's (the walk adds and removes nothing):
  // a selection's copy takes heap room whenever the hunters outnumber its
  // kept storage. A hunter is taken for writing only where it is written.
  ForEachKept<const PortalHunter>(f, [&](EntityRef e, const PortalHunter& h) {
    if (!h.inPortal) return;
    // A character that left the match stays killed for good: it must not
    // stop another team's escape for the rest of the match.
    if (const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e); c && c->isKilled) {
      PortalHunter* w = f.Get<PortalHunter>(e);
      w->inPortal = false;
      w->stopped = false;
      return;
    }
    inside.push_back(e);
  });
  if (inside.empty()) {
    p->currentTimerToEscape = fp::Zero;
    p->teamId = {};
    p->amountPlayers = 0;
    return;
  }
  const bool friends = TeamsSystem::CheckPlayersAreFriends(f, inside);
  for (EntityRef e : inside) f.Get<PortalHunter>(e)->stopped = !friends;
  if (!friends) return;
  const CharacterFields* first = std::as_const(f).Get<CharacterFields>(inside.front());
  const QString24 team = first ? first->teamId : QString24{};
  if (!(team == p->teamId)) {
    p->teamId = team;
    p->currentTimerToEscape = fp::Zero;  // a new team starts from nothing
  }
  p->amountPlayers = int16_t(inside.size());
}

void PortalSystem::Update(Frame& f) {
  SingletonPortal* p = f.GetSingleton<SingletonPortal>();
  if (!p) return;
  const SingletonGameController* controller = std::as_const(f).GetSingleton<SingletonGameController>();
  if ((controller && controller->ended) || !p->ready || p->portalEnd || p->portalOpened) return;
  const FP dt = f.DeltaTime();

  if (p->portalActive) {
    // Characters that left the match are taken out before anyone fills the timer.
    bool leftTheMatch = false;
    ForEachKept<const PortalHunter>(f, [&](EntityRef e, const PortalHunter& h) {
      if (leftTheMatch || !h.inPortal) return;
      const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
      if (c && c->isKilled) leftTheMatch = true;
    });
    if (leftTheMatch) CheckPortalHunters(f);
    p = f.GetSingleton<SingletonPortal>();

    bool filled = false;
    // The kept walk visits the hunters of the selection as it stood when the
    // walk began, so the end of the game signalled below may change them.
    // Only the end of the game's handlers may have moved the portal's record:
    // it is fetched again after them alone.
    ForEachKept<const PortalHunter>(f, [&](EntityRef e, const PortalHunter& h) {
      if (p->portalOpened) return;
      const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
      if (!h.inPortal || h.stopped || (c && (c->isKilled || c->isDying))) return;
      p->currentTimerToEscape += dt * h.factorEscape;
      filled = true;
      if (p->currentTimerToEscape < p->portalTimeToEscape) return;
      p->portalOpened = true;
      const Team team = TeamsSystem::GetTeam(f, e);
      if (CharacterFields* w = f.Get<CharacterFields>(e)) w->stat_EscapePortal = true;
      f.Events().Raise<EventPortalOpened>(p->portal, team);
      f.Signal(&ISignalOnEndGame::OnEndGame, EndGameType::EnterPortal, team, e);
      p = f.GetSingleton<SingletonPortal>();
    });
    p = f.GetSingleton<SingletonPortal>();
    if (filled && p->currentTimerToEnd < kHoldBelow) return;
  }

  p->currentTotalTimer += dt;
  if (p->currentTimerToInit > fp::Zero) {
    p->currentTimerToInit -= dt;
    if (p->currentTimerToInit <= fp::Zero) {
      p->currentTimerToInit = fp::Zero;
      p->currentTimerToNotification = p->portalTimeToNotification;
    }
  } else if (p->currentTimerToNotification > fp::Zero) {
    p->currentTimerToNotification -= dt;
    if (p->currentTimerToNotification <= fp::Zero) {
      p->currentTimerToNotification = fp::Zero;
      p->currentTimerToAppear = p->portalTimeToAppear;
      f.Events().Raise<EventPortalNotify>(p->portal);
      f.Signal(&ISignalOnPortalPreparing::OnPortalPreparing);
    }
  } else if (p->currentTimerToAppear > fp::Zero) {
    const bool tutorial = MasterData::gameExtraData().gameMode == GameExtraData::GameMode::Tutorial;
    const FP lead = tutorial ? fp::One : FP::FromInt(5);
    if (p->currentTimerToAppear >= lead && p->currentTimerToAppear - dt < lead)
      f.Events().Raise<EventPortalPreAppear>(p->portal);
    p->currentTimerToAppear -= dt;
    if (p->currentTimerToAppear <= fp::Zero) {
      p->currentTimerToAppear = fp::Zero;
      p->currentTimerToEnd = p->portalTimeToEnd;
      p->portalActive = true;
      CheckPortalHunters(f);
      p = f.GetSingleton<SingletonPortal>();
      f.Events().Raise<EventPortalAppear>(p->portal);
      f.Signal(&ISignalOnPortalAppear::OnPortalAppear, p->portal);
    }
  } else if (p->portalActive && !p->portalOpened) {
    // Runs while time is left; a portal time of zero ends the match on the
    // tick after it opens.
    p->currentTimerToEnd -= dt;
    if (p->currentTimerToEnd <= fp::Zero) {
      p->currentTimerToEnd = fp::Zero;
      p->portalEnd = true;
      f.Events().Raise<EventPortalEndGame>(p->portal);
      Team nobody;
      nobody.listPlayers = f.AllocateList<EntityRef>();
      f.Signal(&ISignalOnEndGame::OnEndGame, EndGameType::FinishTime, nobody, EntityRef{});
    }
  }
}

void PortalSystem::OnCharacterDying(Frame& f, EntityRef, EntityRef dyingCharacter) {
  Leave(f, dyingCharacter);
}

void PortalSystem::OnCharacterDefeated(Frame& f, EntityRef, EntityRef defeatedCharacter, QBoolean,
                                       QBoolean, QBoolean) {
  Leave(f, defeatedCharacter);
}

void PortalSystem::OnUpdateElements(Frame& f) {
  // The match starts with every hunter in it: the kept walk over them takes
  // its room now, not at the first death or the portal's opening mid-match.
  ForEachKept<const PortalHunter>(f, [](EntityRef, const PortalHunter&) {});
  f.GetOrAddSingleton<SingletonPortal>();
  const SingletonPortal* p = std::as_const(f).GetSingleton<SingletonPortal>();
  f.Events().Raise<EventUpdatePortal>(p->portal, p->currentTimerToInit, p->currentTimerToNotification,
                                      p->currentTimerToAppear, p->currentTimerToEnd);
}

void PortalSystem::OnTriggerEnter3D(Frame& f, TriggerInfo3D info) {
  PortalHunter* h = HunterInContact(f, info);
  if (!h) return;
  h->inPortal = true;
  CheckPortalHunters(f);
  if (CharacterFields* c = f.Get<CharacterFields>(info.entity)) {
    if (c->isBoss) c->currentBossTime = kHorrorTimeInPortal;
    f.Events().Raise<EventCharacterEnterPortal>(info.entity);
  }
}

void PortalSystem::OnTriggerStay3D(Frame& f, TriggerInfo3D info) {
  PortalHunter* h = HunterInContact(f, info);
  if (!h) return;
  CharacterFields* c = f.Get<CharacterFields>(info.entity);
  if (!h->inPortal && !(c && (c->isDying || c->isKilled))) {
    h->inPortal = true;
    CheckPortalHunters(f);
    h = f.Get<PortalHunter>(info.entity);
    c = f.Get<CharacterFields>(info.entity);
  }
  if (h && h->inPortal && c && c->isBoss) c->currentBossTime = kHorrorTimeInPortal;
}

void PortalSystem::OnTriggerExit3D(Frame& f, TriggerInfo3D info) {
  if (!HunterInContact(f, info)) return;
  Leave(f, info.entity);
}

}  // namespace ht
