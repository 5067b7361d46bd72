/*
 * Decides whether a character's name tag is shown and drives its healing ring. Setup binds the
 * character, and it and the hub signals all end in CheckIsFriend, the one place that can turn the
 * tag on. OnUpdateView works only on a shown tag and can turn it off. The tag object's own active
 * flag is the visibility state, so no second flag has to be kept in step.
 */
#include "client/view/characters/friend_info_game.h"

#include "client/foundation/character_view_signals.h"
#include "client/foundation/events_manager.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/match_view_hooks.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

namespace {
// Null both when no match runs and when the running one has no verified frame, so callers test a
// single pointer.
const Frame* Verified() {
  SimulationRunner* game = SimulationRunner::running;
  return game != nullptr ? game->VerifiedFrame() : nullptr;
}
}  // namespace

void FriendInfoGame::Awake() {
  hub_.On(EventsManager::OnChangePlayerView, {this, &FriendInfoGame::ChangePlayerView});
  hub_.On(CharacterViewSignals::OnLocalPlayerInstantiated, [this](PlayerView*) { CheckIsFriend(); });
}

void FriendInfoGame::OnDestroy() { hub_.End(); }

GameObject* FriendInfoGame::Tag() const { return tag; }

bool FriendInfoGame::Shown() const { return Tag() != nullptr && Tag()->activeSelf(); }

bool FriendInfoGame::Teammates(const Frame& frame, EntityRef a, EntityRef b) {
  const CharacterFields* ca = frame.Get<CharacterFields>(a);
  const CharacterFields* cb = frame.Get<CharacterFields>(b);
  // The empty check keeps two characters without a team from matching, since their equal empty ids
  // would pass the comparison.
  return ca != nullptr && cb != nullptr && !ca->teamId.IsEmpty() && ca->teamId == cb->teamId;
}

void FriendInfoGame::Setup(EntityRef entity) {
  character = entity;
  ++setups;
  if (circleReviving != nullptr) circleReviving->SetActive(false);
  // If the frame or the character's fields are missing, textName keeps what it held before.
  if (const Frame* f = Verified())
    if (const CharacterFields* c = f->Get<CharacterFields>(entity)) textName = c->nickName.ToString();
  CheckIsFriend();
}

void FriendInfoGame::CheckIsFriend() {
  GameObject* shown = Tag();
  if (shown == nullptr) return;
  const Frame* f = Verified();
  const EntityRef watched = MatchViewHooks::Current().Watched();
  const CharacterFields* c = f != nullptr && character.IsValid() ? f->Get<CharacterFields>(character) : nullptr;
  // Teammates dereferences f, so it must stay behind the test of c: c is non-null only when the
  // frame exists.
  shown->SetActive(c != nullptr && !c->isKilled && watched.IsValid() && watched != character &&
                   Teammates(*f, character, watched));
}

void FriendInfoGame::OnUpdateView(SimulationRunner& game) {
  if (!Shown() || !character.IsValid() || game.VerifiedFrame() == nullptr) return;
  const CharacterFields* c = game.VerifiedFrame()->Get<CharacterFields>(character);
  if (c == nullptr) return;
  if (c->isKilled) {
    Tag()->SetActive(false);
    return;
  }
  if (c->isDying) {
    if (circleReviving != nullptr) circleReviving->SetActive(true);
    const auto& catalogue = MasterData::gameInfoData();
    // A missing catalogue counts as a heal time of 0. Otherwise the raw fixed-point timer is
    // divided by 65536 and taken as a share of the heal time: raw 65536 is 1, and with a heal time
    // of 4 the alpha is 1 - 1/4 = 0.75.
    const float heal = catalogue ? float(catalogue->gameplay.timeHealFriend) : 0;
    // A zero heal time in the catalogue shows an empty ring instead of dividing by it.
    circleAlpha = c->isHealingByFriend && heal > 0 ? 1 - (float(c->timeHealingByFriend.raw) / 65536.0f) / heal : 0;
  } else if (circleReviving != nullptr) {
    // Only the dying branch writes circleAlpha, so the hidden ring keeps its last value.
    circleReviving->SetActive(false);
  }
  // Facing the camera's way.
  if (auto& rotation = MatchViewHooks::Current().followCameraRotation) Tag()->transform().SetRotation(rotation());
}

}  // namespace ht
