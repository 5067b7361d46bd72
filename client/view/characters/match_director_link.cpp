/*
 * Fills the empty slots of the view hooks and the view lookup with small functions that forward to
 * the match director. Slots are tested one by one, so linking again changes nothing and a partly
 * filled set is completed.
 */
#include "client/view/characters/match_director_link.h"

#include "client/online/game_director.h"
#include "client/online/match_services.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"

namespace ht {

void LinkMatchDirector() {
  MatchViewHooks& hooks = MatchViewHooks::Current();
  // Hooks set already (by a test or a layer of its own) stay as they are.
  if (!hooks.watchedCharacter) hooks.watchedCharacter = [] {
    // The director is looked up on each call, not captured, so linking may come before it exists
    // and the answer is none while it is absent.
    GameDirector* d = GameDirector::instance;
    return d ? d->EntityOf(d->currentPlayerView) : EntityRef::None();
  };
  if (!hooks.localCharacter) hooks.localCharacter = [] {
    GameDirector* d = GameDirector::instance;
    return d ? d->EntityOf(d->localPlayerView) : EntityRef::None();
  };
  if (!hooks.showCameraMapPath) hooks.showCameraMapPath = [] {
    if (GameDirector::instance) GameDirector::instance->ShowCameraMapPath();
  };
  if (!hooks.showInitCamPlayerReconnect) hooks.showInitCamPlayerReconnect = [] {
    if (GameDirector::instance) GameDirector::instance->ShowInitCamPlayerReconnect();
  };
  // The view is dereferenced without a test: callers must pass a non-null one.
  if (!MatchViewLookup::entity) MatchViewLookup::entity = [](const PlayerView* view) { return view->Entity(); };
  if (!MatchViewLookup::object) MatchViewLookup::object = [](const PlayerView* view) { return view->gameObject(); };
}

}  // namespace ht
