/*
 * Keeps the list of watchable characters and an index into it. Two signals feed views into the
 * list while the component is enabled, and Update rewrites the death flags from the verified
 * frame. Changes of the index go through SetCurrent, which passes a new view on to the match
 * director once spectating is on. Points are never removed, so an index keeps meaning the same
 * character, and a view that is gone makes its point count as dead.
 */
#include "client/view/world/spectate_points.h"

#include "client/foundation/character_view_signals.h"
#include "client/foundation/hub_scope.h"
#include "client/online/game_director.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"

namespace ht {

int32_t SpectatePoints::Step(const std::vector<bool>& dead, int32_t current, bool forward) {
  const int32_t n = static_cast<int32_t>(dead.size());
  if (n == 0) return -1;
  // An index outside the list counts as 0 for the search, so forward tries point 1 first.
  const int32_t from = current >= 0 && current < n ? current : 0;
  for (int32_t k = 1; k < n; ++k) {
    // With {living, dead, living} and current 2, forward gives (2 + 1) % 3 = 0; backward from 0
    // gives (0 - 1 + 3) % 3 = 2. Adding n keeps the left side of % from going negative, which
    // would give a negative index.
    const int32_t i = forward ? (from + k) % n : (from - k + n) % n;
    if (!dead[static_cast<size_t>(i)]) return i;
  }
  return current;
}

void SpectatePoints::Awake() { ClaimInstance(instance, this); }

void SpectatePoints::OnDestroy() { ReleaseInstance(instance, this); }

void SpectatePoints::OnEnable() {
  auto add = [this](PlayerView* view) {
    if (view != nullptr) Add(view, view->Entity());
  };
  localListener_ = CharacterViewSignals::OnLocalPlayerInstantiated.Add(add);
  otherListener_ = CharacterViewSignals::OnOtherPlayerInstantiated.Add(add);
}

void SpectatePoints::OnDisable() {
  CharacterViewSignals::OnLocalPlayerInstantiated.Remove(localListener_);
  CharacterViewSignals::OnOtherPlayerInstantiated.Remove(otherListener_);
  localListener_ = otherListener_ = 0;
}

void SpectatePoints::Update() {
  const SimulationRunner* runner = SimulationRunner::running;
  // Without a running simulation or a verified frame the flags keep their last values.
  if (runner != nullptr && runner->IsRunning())
    if (const Frame* verified = runner->VerifiedFrame()) CheckDeads(*verified);
}

void SpectatePoints::Add(PlayerView* view, EntityRef entity) {
  if (!entity) return;
  for (Point& p : points_)
    if (p.entity == entity) {
      // Only the view is replaced: the point keeps its place, so current_ still names the same
      // character.
      p.view = Ref<PlayerView>(view);  // a bot's view announced again
      return;
    }
  points_.push_back(Point{Ref<PlayerView>(view), entity, false});
}

void SpectatePoints::SetInit(EntityRef killer) {
  if (killer)
    for (size_t i = 0; i < points_.size(); ++i)
      if (points_[i].entity == killer) {
        SetCurrent(static_cast<int32_t>(i));
        break;
      }
  // Reached with no character if the killer has no point or its view is gone; a current point
  // chosen earlier is kept.
  if (CurrentEntity()) return;
  SetCurrent(points_.empty() ? -1 : 0);
}

std::vector<bool> SpectatePoints::DeadFlags() const {
  std::vector<bool> dead;
  for (const Point& p : points_) dead.push_back(p.isDead || !p.view);
  return dead;
}

int32_t SpectatePoints::LivingCount() const {
  int32_t n = 0;
  for (bool d : DeadFlags()) n += d ? 0 : 1;
  return n;
}

void SpectatePoints::Next() {
  if (FriendsAlive() || LivingCount() < 2) return;
  SetCurrent(Step(DeadFlags(), current_, true));
}

void SpectatePoints::Previous() {
  if (FriendsAlive() || LivingCount() < 2) return;
  SetCurrent(Step(DeadFlags(), current_, false));
}

void SpectatePoints::SetCurrent(int32_t index) {
  // Read before current_ changes. Characters are compared, not indices, so choosing the same one
  // again does not switch the camera.
  const EntityRef before = CurrentEntity();
  current_ = index;
  const EntityRef now = CurrentEntity();
  if (now != before && virtualCam_) ActiveVirtualCam();
}

void SpectatePoints::ActiveVirtualCam() {
  PlayerView* view = CurrentView();
  // Without a view spectating stays as it was, so a failed first call does not turn it on.
  if (view == nullptr) return;
  virtualCam_ = true;
  if (GameDirector::instance != nullptr) GameDirector::instance->ChangePlayerView(view);
}

void SpectatePoints::MarkDead(EntityRef character) {
  for (Point& p : points_)
    if (p.entity == character) p.isDead = true;
}

void SpectatePoints::CheckDeads(const Frame& verified) {
  for (Point& p : points_) {
    const CharacterFields* c = p.entity ? verified.Get<CharacterFields>(p.entity) : nullptr;
    // A character gone from the match can no longer be watched.
    p.isDead = c == nullptr || bool(c->isKilled);
  }
}

EntityRef SpectatePoints::CurrentEntity() const {
  if (current_ < 0 || current_ >= static_cast<int32_t>(points_.size())) return EntityRef::None();
  const Point& p = points_[static_cast<size_t>(current_)];
  return p.view ? p.entity : EntityRef::None();
}

PlayerView* SpectatePoints::CurrentView() const {
  if (current_ < 0 || current_ >= static_cast<int32_t>(points_.size())) return nullptr;
  return points_[static_cast<size_t>(current_)].view.Get();
}

bool SpectatePoints::FriendsAlive() const {
  const GameDirector* director = GameDirector::instance;
  const SimulationRunner* runner = director != nullptr ? director->Runner() : nullptr;
  const Frame* verified = runner != nullptr && runner->IsRunning() ? runner->VerifiedFrame() : nullptr;
  if (verified == nullptr) return false;
  const EntityRef local = director->EntityOf(director->localPlayerView);
  const CharacterFields* you = local ? verified->Get<CharacterFields>(local) : nullptr;
  // Characters without a team share the empty id and would otherwise count as each other's
  // teammates.
  if (you == nullptr || you->teamId.IsEmpty()) return false;
  for (EntityRef e : verified->Filter<CharacterFields>()) {
    if (e == local) continue;
    const CharacterFields* c = verified->Get<CharacterFields>(e);
    if (c != nullptr && c->teamId == you->teamId && !c->isKilled) return true;
  }
  return false;
}

}  // namespace ht
