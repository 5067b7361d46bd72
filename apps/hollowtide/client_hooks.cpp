/*
 * Fills and empties three process-wide function slots and reports which slots hold a function. The
 * slots belong to NetworkDirector and CharacterAnimationHooks, so installing replaces whatever
 * they held, and the lambdas capture nothing and read the match's state only when called. The
 * report also covers slots that this code never sets, reading them without calling them.
 */
#include "apps/hollowtide/client_hooks.h"

#include "client/foundation/graphics_director.h"
#include "client/online/match_services.h"
#include "client/online/match_simulation.h"
#include "client/online/network_director.h"
#include "client/view/characters/character_animation_view.h"
#include "client/view/characters/match_view_hooks.h"

namespace ht {

// Assigns rather than appends, so a repeated call leaves one function in each slot.
void InstallClientHooks() {
  NetworkDirector::leaveCommand = [] { return EncodeLeaveGameCommand(); };
  // The match's own mode (the set-up every member built the match from), not the menu's
  // current choice, which the player may change for the next match.
  CharacterAnimationHooks::Current().duosMatch = [] {
    // Read at each call, so a change of gameExtraData shows without installing again.
    return NetworkDirector::gameExtraData.gameMode == GameExtraData::GameMode::Duos;
  };
  CharacterAnimationHooks::Current().timeLeftGame = [] { return float(MatchWorld::Get().MatchTimeSeconds()); };
}

// Clears exactly the three slots InstallClientHooks sets, whoever filled them last; the other
// reported slots keep their functions.
void UninstallClientHooks() {
  NetworkDirector::leaveCommand = nullptr;
  CharacterAnimationHooks::Current().duosMatch = nullptr;
  CharacterAnimationHooks::Current().timeLeftGame = nullptr;
}

// Returns a snapshot: each flag is copied as a bool, so later installs or clears don't alter a
// returned list. Names are literals paired by hand with their slots, so a renamed or added hook
// needs its row edited here. After UninstallClientHooks, for example, the leaveCommand, duosMatch
// and timeLeftGame rows read false.
std::vector<ClientHookState> ClientHookStates() {
  const MatchViewHooks& view = MatchViewHooks::Current();
  const CharacterAnimationHooks& animation = CharacterAnimationHooks::Current();
  return {
      {"NetworkDirector::leaveCommand", bool(NetworkDirector::leaveCommand)},
      {"NetworkDirector::matchPhase", bool(NetworkDirector::matchPhase)},
      {"NetworkDirector::menuReturn.setMatchPhase", bool(NetworkDirector::menuReturn.setMatchPhase)},
      {"NetworkDirector::menuReturn.returnToMenu", bool(NetworkDirector::menuReturn.returnToMenu)},
      {"CharacterAnimationHooks::duosMatch", bool(animation.duosMatch)},
      {"CharacterAnimationHooks::clearLocalJump", bool(animation.clearLocalJump)},
      {"CharacterAnimationHooks::timeLeftGame", bool(animation.timeLeftGame)},
      {"GraphicsDirector::hooks.matchDecoration", bool(GraphicsDirector::hooks.matchDecoration)},
      {"GraphicsDirector::hooks.followedCharacterPosition", bool(GraphicsDirector::hooks.followedCharacterPosition)},
      {"MatchViewHooks::watchedCharacter", bool(view.watchedCharacter)},
      {"MatchViewHooks::localCharacter", bool(view.localCharacter)},
      {"MatchViewHooks::followCameraPosition", bool(view.followCameraPosition)},
      {"MatchViewHooks::followCameraDistance", bool(view.followCameraDistance)},
      {"MatchViewHooks::updateZoom", bool(view.updateZoom)},
      {"MatchViewHooks::showCameraMapPath", bool(view.showCameraMapPath)},
      {"MatchViewHooks::showInitCamPlayerReconnect", bool(view.showInitCamPlayerReconnect)},
  };
}

}  // namespace ht
