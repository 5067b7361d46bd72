/*
 * Ranks characters by their distance from a horror, draws marks pointing at the nearest ones, and
 * points a compass at a portal. TrackerManager keeps two lists, tracked characters and current
 * horrors, which view signals and simulation events update and a resync rebuilds from the verified
 * frame. HudTrackerMarks::DrawTrack fills either list if it is empty, has the manager re-rank the
 * characters, then places the marks on a circle. PortalCompass places its marker on a circle in
 * the same way, and its GetAngle serves both.
 */
#include "client/view/world/tracker.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/character_view_signals.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/hud_widgets.h"
#include "client/view/world/world_catalogue.h"
#include "client/view/world/world_drawing.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_globals.h"

namespace ht {

namespace {
float Distance(Vector3 a, Vector3 b) {
  const Vector3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
}  // namespace

// ---- tracker ----

void TrackerManager::Awake() {
  listTracks.clear();
  listEntityHorror.clear();
  // Room for every seat: a character turning into the horror in the middle of a match
  // is listed without growing it.
  listEntityHorror.reserve(GameGlobals::kPlayers);
  instance = this;
}
void TrackerManager::OnDestroy() {
  // Another manager's Awake may already have taken over the static pointer, and destroying this
  // one must not clear it.
  if (instance == this) instance = nullptr;
}

void TrackerManager::OnEnable() {
  ViewCallbacks::OnEnable();
  hub.On(CharacterViewSignals::OnOtherPlayerInstantiated, [this](PlayerView* v) { OtherPlayerInstantiated(v); });
  // Registered under this as the listener key, which is what lets OnDisable drop it with a single
  // UnsubscribeListener call.
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(
      this, [this](const EventCharacterTurnIntoBoss& e) { CharacterTurnIntoBoss(e.character, e.active); });
}

void TrackerManager::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  hub.End();
  ViewCallbacks::OnDisable();
}

void TrackerManager::OnGameResync(SimulationRunner& game) {
  // After a resync the lists built up from events may no longer match the game, so both are read
  // afresh. Without a verified frame they stay as they were.
  if (const Frame* f = game.VerifiedFrame()) {
    RebuildHorrors(*f);
    ChangeTrackList(*f, UIManager::Watched());
  }
}

TrackerManager::TrackPlayer TrackerManager::Record(const Frame& frame, EntityRef character) const {
  TrackPlayer t;
  t.character = character;
  // A character without AbilitySlippery keeps the default factor of TrackPlayer. The factor is
  // read once here, so a later change to the ability shows only when the record is rebuilt.
  if (const AbilitySlippery* s = frame.Get<AbilitySlippery>(character)) t.slipperyFactor = hud::ToFloat(s->parameters.Param1);
  return t;
}

void TrackerManager::OtherPlayerInstantiated(PlayerView* player) {
  const Frame* f = UIManager::Verified();
  if (player == nullptr || f == nullptr) return;
  const EntityRef e = player->Entity();
  // The same character can be announced after ChangeTrackList has already listed it, and a second
  // record would give it two marks.
  for (const TrackPlayer& t : listTracks)
    if (t.character == e) return;
  listTracks.push_back(Record(*f, e));
}

void TrackerManager::CharacterTurnIntoBoss(EntityRef character, bool active) {
  if (active) {
    listEntityHorror.push_back(character);
  } else {
    // An entity that was never listed is ignored.
    auto it = std::find(listEntityHorror.begin(), listEntityHorror.end(), character);
    if (it != listEntityHorror.end()) listEntityHorror.erase(it);
  }
}

void TrackerManager::ChangeTrackList(const Frame& frame, EntityRef watched) {
  listTracks.clear();
  // Killed and hidden characters are listed too, because UpdateTrackerList checks those flags on
  // each pass and they can change.
  for (EntityRef e : frame.Filter<CharacterFields>())
    if (e != watched) listTracks.push_back(Record(frame, e));
}

void TrackerManager::RebuildHorrors(const Frame& frame) {
  listEntityHorror.clear();
  for (EntityRef e : frame.Filter<CharacterFields>())
    if (frame.Get<CharacterFields>(e)->isBoss) listEntityHorror.push_back(e);
}

// Recomputes each record's distance to the given position, then sorts the list in place, nearest
// first. DrawTrack relies on that order.
void TrackerManager::UpdateTrackerList(const Frame& frame, Vector3 horror) {
  for (TrackPlayer& t : listTracks) {
    const CharacterFields* c = frame.Get<CharacterFields>(t.character);
    if (c == nullptr || c->isKilled || c->isHide) {
      // A sentinel that sorts behind characters at ordinary distances and lies outside an ordinary
      // tracking range, so the record stays listed but gets no mark.
      t.distanceHorror = 1000000;
      continue;
    }
    float d = Distance(WorldSketch::PositionOf(frame, t.character), horror);
    // The stored value is a weighted distance, not a real one. With a crouchFactor of 2 and a
    // slipperyFactor of 1.5, a crouching character 10 units away would count as 30, so it ranks
    // later and its mark is fainter.
    if (c->isCrouch) d *= crouchFactor;
    t.distanceHorror = d * t.slipperyFactor;
  }
  // A stable sort keeps records with equal distances, such as several killed characters, in their
  // previous order from one update to the next.
  std::stable_sort(listTracks.begin(), listTracks.end(),
                   [](const TrackPlayer& a, const TrackPlayer& b) { return a.distanceHorror < b.distanceHorror; });
}

// Tells whether a horror other than the watched character exists on another team. The answer is
// false when the watched entity has no character fields.
bool TrackerManager::HasHorror(const Frame& frame) const {
  const EntityRef watched = UIManager::Watched();
  const CharacterFields* me = frame.Get<CharacterFields>(watched);
  if (me == nullptr) return false;
  for (EntityRef h : listEntityHorror) {
    if (h == watched) continue;
    const CharacterFields* c = frame.Get<CharacterFields>(h);
    if (c != nullptr && !(c->teamId == me->teamId)) return true;  // compared in place: no text made
  }
  return false;
}

bool TrackerManager::CheckHorrorIsCharacter(EntityRef entity) const {
  return std::find(listEntityHorror.begin(), listEntityHorror.end(), entity) != listEntityHorror.end();
}

float TrackerManager::GetHorrorDistance(const Frame& frame, Vector3 posKid) const {
  // Negative means nothing found yet, since a real distance is never below zero. If no listed
  // horror is in the frame, the result becomes 0.
  float best = -1;
  for (EntityRef h : listEntityHorror) {
    if (frame.Get<CharacterFields>(h) == nullptr) continue;
    const float d = Distance(WorldSketch::PositionOf(frame, h), posKid);
    if (best < 0 || d < best) best = d;
  }
  return best < 0 ? 0 : best;
}

// ---- tracker marks ----

HudTrackerMarks* HudTrackerMarks::Bind(GameObject* o) {
  auto* panel = o->AddComponent<HudTrackerMarks>();
  // Children are bound by name from Mark0 upwards until the first missing number, so Mark0, Mark1
  // and Mark3 would bind only two. The marks and icons lists share an index.
  for (int i = 0;; ++i) {
    GameObject* mark = hud::TryObject(o, "Mark" + std::to_string(i));
    if (mark == nullptr) break;
    panel->marks.push_back(mark->GetComponent<RectTransform>());
    panel->icons.push_back(hud::Find<Image>(mark, "Icon"));
  }
  return panel;
}

void HudTrackerMarks::DrawTrack(const Frame& frame, EntityRef horror, TrackerManager& tracker) {
  // With no GameManager the state counts as Game, so the marks are still drawn.
  const auto state = GameManager::instance != nullptr ? GameManager::instance->gameState : GameManager::GameState::Game;
  if (state != GameManager::GameState::Tutorial && state != GameManager::GameState::Game) return;
  const Vector3 at = WorldSketch::PositionOf(frame, horror);
  // The HUD (and its tracker) comes up when play begins, after the characters' views
  // were announced: a tracker that heard of nobody reads who is there from the frame.
  if (tracker.listTracks.empty()) tracker.ChangeTrackList(frame, horror);
  if (tracker.listEntityHorror.empty()) tracker.RebuildHorrors(frame);
  tracker.UpdateTrackerList(frame, at);
  const auto* gameplay = WorldCatalogue::MatchGameplay();
  const int amount = gameplay != nullptr ? gameplay->trackAmount : 0;
  const float minD = gameplay != nullptr ? hud::ToFloat(gameplay->trackMinDistance) : 0;
  const float maxD = gameplay != nullptr ? hud::ToFloat(gameplay->trackMaxDistance) : 0;
  shownMarks = 0;
  // The nearest prey first; the horror itself (listed before it turned) is nobody's prey.
  std::vector<const TrackerManager::TrackPlayer*> prey;
  for (const auto& t : tracker.listTracks)
    if (t.character != horror) prey.push_back(&t);
  for (size_t i = 0; i < marks.size(); ++i) {
    // The prey are sorted, so once one lies beyond maxD the rest do too. Without gameplay settings
    // the amount is 0 and every mark is hidden.
    const bool show = int(i) < amount && i < prey.size() && prey[i]->distanceHorror <= maxD;
    hud::SetShown(marks[i]->gameObject(), show);
    if (!show) continue;
    ++shownMarks;
    const auto& t = *prey[i];
    // The angle is measured from world +Z, not from where the horror faces. Prey straight along +X
    // gives 90 degrees, which puts the mark at (radius, 0), turned by -90.
    const float angle = PortalCompass::GetAngle(at, {0, 0, 1}, WorldSketch::PositionOf(frame, t.character));
    const float rad = angle * float(M_PI) / 180.0f;
    marks[i]->anchoredPosition = {std::sin(rad) * radius, std::cos(rad) * radius};
    marks[i]->transform().SetLocalRotation(Quaternion::Euler(0, 0, -angle));
    // Full closeColor at minD or nearer, transparent at maxD: with limits 5 and 25, a distance of
    // 10 gives 0.25. The maxD > minD test avoids dividing by zero.
    const float fraction = maxD > minD ? std::clamp((t.distanceHorror - minD) / (maxD - minD), 0.0f, 1.0f) : 0.0f;
    icons[i]->color = Color::Lerp(closeColor, {0, 0, 0, 0}, fraction);
  }
}

// ---- portal compass ----

PortalCompass* PortalCompass::Bind(GameObject* o) {
  auto* compass = o->AddComponent<PortalCompass>();
  compass->icon = hud::Find<Image>(o, "Icon");
  compass->marker = hud::Object(o, "Icon")->GetComponent<RectTransform>();
  compass->group = hud::Object(o, "Icon")->GetComponent<CanvasGroup>();
  if (compass->group == nullptr) compass->group = hud::Object(o, "Icon")->AddComponent<CanvasGroup>();
  // Keeps the icon from catching touches meant for the interface beneath it.
  compass->group->blocksRaycasts = false;
  compass->group->alpha = 0;
  return compass;
}

void PortalCompass::EnableCompass(Vector3 portalPos, bool enable) {
  portalPosition = portalPos;
  isEnabled = enable;
  if (enable) group->alpha = 1;
}

// Signed angle in degrees from forward to the target on the XZ plane, positive from +Z towards +X.
// Height is ignored, and a target straight above, below or at the source gives 0.
float PortalCompass::GetAngle(Vector3 source, Vector3 forward, Vector3 target) {
  const float dx = target.x - source.x, dz = target.z - source.z;
  if (dx == 0 && dz == 0) return 0;
  // The difference of two atan2 results can leave the half-turn range, so it is wrapped back: with
  // forward along +X, a target at (-1, -1) gives -135 - 90 = -225, which becomes 135.
  float a = (std::atan2(dx, dz) - std::atan2(forward.x, forward.z)) * 180.0f / float(M_PI);
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

void PortalCompass::Update() {
  if (!isEnabled) return;
  const Frame* f = UIManager::Verified();
  const EntityRef watched = UIManager::Watched();
  if (f == nullptr || !watched.IsValid()) return;
  const Vector3 p = WorldSketch::PositionOf(*f, watched);
  // A full fade takes half a second of unscaled time, so a 0.1 second frame changes alpha by 0.2
  // whatever the game's time scale.
  const float step = Time::UnscaledDeltaTime() / 0.5f;
  // Within 50 units the icon fades out and the marker keeps its last position and rotation. Unlike
  // the angle, this distance includes height.
  if (Distance(p, portalPosition) > 50) {
    group->alpha = std::min(1.0f, group->alpha + step);
    const float angle = GetAngle(p, {0, 0, 1}, portalPosition);
    const float rad = angle * float(M_PI) / 180.0f;
    marker->anchoredPosition = {std::sin(rad) * radius, std::cos(rad) * radius};
    marker->transform().SetLocalRotation(Quaternion::Euler(0, 0, -angle));
  } else {
    group->alpha = std::max(0.0f, group->alpha - step);
  }
}

// After the component is enabled again, Update does nothing until EnableCompass is called.
void PortalCompass::OnDisable() { isEnabled = false; }

}  // namespace ht
