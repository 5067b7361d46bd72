/*
 * Sends the local player's record into the match, from the game start or, if the simulation starts
 * paused, from a later resync. Both hooks go through SendPlayerData, where the dataPlayerSended
 * flag stops a second send. The record combines profile values with the current game settings and
 * is serialised before it goes to the runner. The lookups at the end search a frame for the local
 * player's character and related components, and give an empty reference or null when there is
 * none.
 */
#include "client/online/my_custom_callbacks.h"

#include "client/foundation/hub_scope.h"

#include "client/foundation/app_phase.h"
#include "client/foundation/game_settings.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/qstring.h"
#include "simulation/model/singletons.h"

namespace ht {

// The limit counts UTF-16 code units, not bytes: fifteen "é" take 30 bytes in UTF-8 but only 15
// units, so they pass a limit of 15 uncut. A character outside the basic plane counts as two.
std::string CutToUtf16Units(const std::string& utf8, size_t units) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  if (wide.size() <= units) return utf8;
  return Utf16ToUtf8(CutToUnits(wide, units));
}

void MyCustomCallbacks::Awake() { instance = this; }

void MyCustomCallbacks::OnDestroy() {
  ReleaseInstance(instance, this);
}

void MyCustomCallbacks::OnGameStart(SimulationRunner& game) {
  const bool paused = !game.IsRunning();
  EngineLog::Info(std::string("CustomCallbacks - game started, paused: ") + (paused ? "true" : "false"));
  // A simulation still waiting to be brought in line sends from the resync hook.
  if (paused) return;
  Engine::Current().recorder().Record("input", "", "multiTouchEnabled", {"true"});
  SendPlayerData(game);
  SoundEngine::PostEvent("MusicGameplay", AppPhaseSource::AppObject());
  // The hook is optional and is skipped when unset.
  if (startChallengeTracking) startChallengeTracking();
}

// May run several times in a match; after a successful start the flag turns the send into a no-op.
void MyCustomCallbacks::OnGameResync(SimulationRunner& game) {
  EngineLog::Info("CustomCallbacks - game resynced");
  // The tutorial is local: it never resyncs into a match that needs the record again.
  if (AppPhaseSource::Current() == AppPhase::Game) SendPlayerData(game);
}

void MyCustomCallbacks::SendPlayerData(SimulationRunner& game) {
  if (dataPlayerSended) return;
  const std::optional<PlayerRecordValues> v = profileValues ? profileValues() : std::nullopt;
  if (!v) {
    EngineLog::Error("CustomCallbacks - no profile to send the player record from");
    return;
  }
  // Set after the profile check and before the send. A missing profile thus leaves a later resync
  // free to try again, while a record that fails to serialise is not tried twice.
  dataPlayerSended = true;
  // One local player on a phone.
  const int slot = game.LocalPlayer();
  const std::string nick = CutToUtf16Units(v->nickName, 15);
  EngineLog::Info("CustomCallbacks - sending player: " + std::to_string(slot) + " - " + nick);
  // The arguments go by position and many neighbours are plain int32_t, so a swapped pair would
  // still compile. Of the remaining bonus matches only the fact that some are left is passed on: 3
  // gives true, 0 gives false.
  SetData(rp, v->teamId, v->hasTeam, v->idKid, v->idHorror, v->levelKid, v->idSkinKid, v->idSkinHorror,
          v->idSkinWeapons, v->idSkinBackpack, v->idAvatar, v->idBanner, nick, v->coinsRemainDay,
          v->pointsRemainDay, v->expRemainDay, v->matchsRemainExp > 0, v->totalGames, v->totalTrophies);
  try {
    game.SendPlayerData(RuntimePlayer::ToByteArray(rp));
    // Reached only if neither serialising nor sending threw, so failed attempts are not counted.
    ++recordsSent;
  } catch (const std::exception& e) {
    // A record too large for the wire (absurd skin lists) is not sent at all.
    EngineLog::Error(std::string("CustomCallbacks - the player record cannot be sent: ") + e.what());
  }
}

// Fills the record it is given and returns that same object. The parameter hides the member of the
// same name, so only the argument is written.
RuntimePlayer& MyCustomCallbacks::SetData(RuntimePlayer& rp, const std::string& teamId, bool hasTeam, int32_t idKid,
                                          int32_t idHorror, int32_t levelKid, int32_t skinKid, int32_t skinHorror,
                                          const std::vector<int32_t>& idSkinWeapons, int32_t idSkinBackpack,
                                          int32_t idAvatar, int32_t idBanner, const std::string& nickName,
                                          int32_t coinsRemain, int32_t pointsRemain, int32_t expRemain, bool expX2,
                                          int32_t totalGames, int32_t totalTrophies) {
  rp.teamId = teamId;
  rp.hasTeam = hasTeam;
  rp.Nickname = nickName;
  rp.levelKid = levelKid;
  rp.idKid = idKid;
  rp.idHorror = idHorror;
  rp.idSkinKid = skinKid;
  rp.idSkinHorror = skinHorror;
  rp.idSkinBackpack = idSkinBackpack;
  // The four automatic options come from the settings, not from the caller, and hold the values at
  // the moment of this call; changing a setting later does not alter a record already sent.
  rp.autoFire = GameSettings::Autofire();
  rp.autoDoor = GameSettings::AutoDoor();
  rp.autoAim = GameSettings::AimAssistance();
  rp.autoEquip = GameSettings::AutoEquip();
  rp.coinsRemainDay = coinsRemain;
  rp.pointsRemainDay = pointsRemain;
  rp.expRemainDay = expRemain;
  rp.expX2 = expX2;
  rp.idSkinWeapons = idSkinWeapons;
  rp.idAvatar = idAvatar;
  rp.idBanner = idBanner;
  rp.totalGames = totalGames;
  rp.totalTrophies = totalTrophies;
  return rp;
}

// ---- lookups -------------------------------------------------------------------------

EntityRef MySimTools::GetLocalEntityRef(const SimulationRunner& game, const Frame& frame) {
  const int local = game.LocalPlayer();
  // A negative index means there is no local player, so no character is searched for.
  if (local < 0) return EntityRef{};
  for (EntityRef e : frame.Filter<CharacterFields>())
    if (frame.Get<CharacterFields>(e)->Player == PlayerRef::FromIndex(local)) return e;
  return EntityRef{};
}

// Same search as GetLocalEntityRef, but it hands back the component and not the entity.
const CharacterFields* MySimTools::GetLocalCharacterFields(const SimulationRunner& game, const Frame& frame) {
  const int local = game.LocalPlayer();
  if (local < 0) return nullptr;
  for (EntityRef e : frame.Filter<CharacterFields>()) {
    const CharacterFields* c = frame.Get<CharacterFields>(e);
    // Characters without a valid player are passed over before the index is compared.
    if (c->Player.IsValid() && c->Player == PlayerRef::FromIndex(local)) return c;
  }
  return nullptr;
}

// Looks in the verified frame, and gives null while there is none or when the local player has no
// character in it.
const PortalHunter* MySimTools::GetLocalPortalHunter(const SimulationRunner& game) {
  const Frame* frame = game.VerifiedFrame();
  if (frame == nullptr) return nullptr;
  const EntityRef e = GetLocalEntityRef(game, *frame);
  return e ? frame->Get<PortalHunter>(e) : nullptr;
}

// Accepts null, so the result of VerifiedFrame can be passed straight in.
const SingletonPortal* MySimTools::GetSingletonPortal(const Frame* frame) {
  return frame != nullptr ? frame->GetSingleton<SingletonPortal>() : nullptr;
}

const AbilityLookingForSacrifices* MySimTools::GetLocalCowlenAbility(const SimulationRunner& game, const Frame& frame,
                                                                     PlayerRef player) {
  // The player acts only as a gate: with local player 2, asking for player 1 gives null. Past it,
  // the first ability the filter yields is returned, without comparing its owner to the player.
  if (!player.IsValid() || player.Index() != game.LocalPlayer()) return nullptr;
  for (EntityRef e : frame.Filter<AbilityLookingForSacrifices>()) return frame.Get<AbilityLookingForSacrifices>(e);
  return nullptr;
}

}  // namespace ht
