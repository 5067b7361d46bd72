#include "apps/hollowtide/tutorial_pilot.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include <nlohmann/json.hpp>

#include "apps/hollowtide/screen_controls.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tutorial_game.h"
#include "client/online/simulation_runner.h"
#include "client/view/world/camera_follow.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "client/view/world/tutorial_director.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/transform.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/interactables.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {
constexpr int32_t kThumb = 11, kPadFinger = 12, kTapFinger = 13, kHoldFinger = 14;
// What stops a walker, as the picture shows it: the house's walls (FloorPlan 8), props (2),
// furniture (5) and the tutorial's gates (ControllableWall 7); doors open as one comes.
// No character's collider is on these (one that hid or turned into the horror moves to
// layer 9 after it), so the walker's own body never walls its way in.
constexpr int32_t kBlocking = (1 << 8) | (1 << 2) | (1 << 5) | (1 << 7);
constexpr int32_t kCeilings = 1 << 13;      // low ceilings one passes under crouched
constexpr int32_t kSolidsOnly = 1 | 2 | 4;  // no triggers
// Match seconds a lesson may take before the player gives up and skips.
constexpr double kPatienceSeconds = 45;
constexpr int64_t kReadingFrames = 30;

float F(FP v) { return float(v.raw) / 65536.0f; }
FP ToFP(float v) { return FP::FromRaw(int64_t(std::lround(double(v) * 65536.0))); }
Vector3 Position(const ht::Frame& f, EntityRef e) {
  const Transform3D* t = e ? f.Get<Transform3D>(e) : nullptr;
  return t != nullptr ? Vector3{F(t->position.X), F(t->position.Y), F(t->position.Z)} : Vector3{};
}
float FlatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A match control's screen rectangle, while it is shown.
bool ControlRect(const std::string& control, Rect& rect) {
  Vector2 centre;
  return CentreOf(MatchControl(control), centre, &rect);
}
Vector2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// The view's heading, degrees from +z toward +x.
double ViewYaw() {
  if (CameraFollow::instance == nullptr) return 0;
  const Vector3 f = CameraFollow::instance->transform().rotation() * Vector3{0, 0, 1};
  return std::atan2(f.x, f.z) * 180.0 / M_PI;
}

// The lesson on screen: the highest info panel shown (-1: none).
int32_t LessonShown(const PanelTutorialGame& overlay) {
  int32_t lesson = -1;
  for (int32_t i : overlay.ShownInfo()) lesson = std::max(lesson, i);
  return lesson;
}

bool Alive(const ht::Frame& f, EntityRef e) {
  const CharacterFields* c = f.Get<CharacterFields>(e);
  return c != nullptr && !c->isKilled && !c->isDying;
}

// The nearest entity drawn as `kind` (a closed chest, a pick-up, another living kid, the
// wardrobe) from `from`; none when there is none.
enum class Thing { Chest, Weapon, Loot, Piece, Kid, Wardrobe };
EntityRef Nearest(const ht::Frame& f, Thing kind, Vector3 from, EntityRef self,
                  const std::vector<EntityRef>& passedOver = {}) {
  EntityRef best;
  float bestDistance = 1e9f;
  const auto consider = [&](EntityRef e) {
    if (std::find(passedOver.begin(), passedOver.end(), e) != passedOver.end()) return;
    const float d = FlatDistance(Position(f, e), from);
    if (d < bestDistance) {
      bestDistance = d;
      best = e;
    }
  };
  switch (kind) {
    case Thing::Chest:
      for (EntityRef e : f.Filter<InteractableChest>())
        if (const InteractableFields* i = f.Get<InteractableFields>(e); i != nullptr && !i->IsUsed) consider(e);
      break;
    case Thing::Weapon:
      for (EntityRef e : f.Filter<WeaponFields>())
        if (f.Has<InteractableFields>(e)) consider(e);
      break;
    case Thing::Loot:
      for (EntityRef e : f.Filter<InteractableFields>())
        if (f.Has<WeaponFields>(e) || f.Has<AmmunitionFields>(e) || f.Has<InteractablePoc>(e)) consider(e);
      break;
    case Thing::Piece:
      for (EntityRef e : f.Filter<InteractablePoc>()) consider(e);
      break;
    case Thing::Kid:
      for (EntityRef e : f.Filter<CharacterFields>())
        if (e != self && Alive(f, e) && !f.Get<CharacterFields>(e)->isBoss) consider(e);
      break;
    case Thing::Wardrobe:
      for (EntityRef e : f.Filter<InteractableHideoutFields>()) consider(e);
      break;
  }
  return best;
}
}  // namespace

void TutorialPilot::Reset() {
  EventSystem& events = EventSystem::Current();
  for (int32_t finger : {kThumb, kPadFinger, kTapFinger, kHoldFinger})
    if (events.IsTouching(finger)) events.TouchCancel(finger);
  thumbDown = padDown = false;
  tapping.clear();
  holding.clear();
  way.clear();
}

nlohmann::json TutorialPilot::Summary() const {
  nlohmann::json s;
  s["lessonsSeen"] = lessonsSeen;
  s["taps"] = taps;
  s["skipped"] = skippedAt >= 0 ? nlohmann::json(skippedLesson) : nlohmann::json(nullptr);
  return s;
}

// ---- touches ----------------------------------------------------------------------------------

void TutorialPilot::StopWalking() {
  if (!thumbDown) return;
  Rect stick;
  EventSystem& events = EventSystem::Current();
  if (ControlRect("Stick", stick)) events.TouchUp(kThumb, Centre(stick));
  else events.TouchCancel(kThumb);
  thumbDown = false;
}

void TutorialPilot::DragCamera(float pixels) {
  Rect pad;
  EventSystem& events = EventSystem::Current();
  if (!ControlRect("CameraPad", pad)) return;
  if (!padDown) {
    padAt = {pad.x + pad.width * 0.35f, pad.y + pad.height * 0.75f};
    events.TouchDown(kPadFinger, padAt);
    padDown = true;
    padLeft = pixels;
    return;
  }
  const float step = std::clamp(padLeft, -12.0f, 12.0f);
  padAt.x += step;
  padLeft -= step;
  events.TouchMove(kPadFinger, padAt);
  if (std::fabs(padLeft) < 0.5f || padAt.x > pad.xMax() - 10 || padAt.x < pad.x + 10) {
    events.TouchUp(kPadFinger, padAt);
    padDown = false;
  }
}

bool TutorialPilot::FaceTo(Vector3 from, Vector3 to) {
  // A drag on the camera pad turns the view; lifted once the view looks there or the
  // finger reaches the pad's edge.
  const double turn = std::remainder(std::atan2(to.x - from.x, to.z - from.z) * 180.0 / M_PI - ViewYaw(), 360.0);
  // Close enough when a shot along the view meets the other's body (a kid is about half
  // a metre across), however far it stands.
  const double tolerance = std::clamp(std::atan2(0.12, double(FlatDistance(from, to))) * 180.0 / M_PI, 1.5, 6.0);
  const bool facing = std::fabs(turn) < tolerance;
  Rect pad;
  EventSystem& events = EventSystem::Current();
  if (!ControlRect("CameraPad", pad)) return facing;
  if (!padDown && !facing) {
    padAt = {pad.x + pad.width * 0.5f, pad.y + pad.height * 0.75f};
    events.TouchDown(kPadFinger, padAt);
    padDown = true;
    padLeft = 0;
  } else if (padDown && !facing && padAt.x > pad.x + 30 && padAt.x < pad.xMax() - 30) {
    padAt.x += float(std::clamp(std::fabs(turn) / 5.0, 2.0, 14.0) * (turn > 0 ? 1 : -1));
    events.TouchMove(kPadFinger, padAt);
  } else if (padDown) {
    events.TouchUp(kPadFinger, padAt);
    padDown = false;
  }
  return facing;
}

void TutorialPilot::Tap(const std::string& control, int32_t holdFrames) {
  if (!tapping.empty() || frame < nextTapAt) return;
  Rect r;
  if (!ControlRect(control, r)) return;
  tapAt = Centre(r);
  EventSystem::Current().TouchDown(kTapFinger, tapAt);
  tapping = control;
  tapUntil = frame + holdFrames;
  ++taps;
}

void TutorialPilot::Hold(const std::string& control, bool down) {
  EventSystem& events = EventSystem::Current();
  if (!down || holding != control) {
    if (!holding.empty() && events.IsTouching(kHoldFinger)) events.TouchUp(kHoldFinger, holdAt);
    holding.clear();
  }
  if (!down || holding == control) return;
  Rect r;
  if (!ControlRect(control, r)) return;
  holdAt = Centre(r);
  events.TouchDown(kHoldFinger, holdAt);
  holding = control;
  ++taps;
}

// ---- finding the way ----------------------------------------------------------------------------

bool TutorialPilot::Open(const ht::Frame& f, int32_t ax, int32_t az, int32_t bx, int32_t bz, bool crouched) const {
  // The straight crossing from one cell's middle to the other's, at knee height and a
  // body's width to each side of it; standing up, at head height too (a low ceiling is
  // gone through crouched).
  // The horror is broader than a kid: a gap a kid slips through may hold it.
  const TutorialGameDirector* d = TutorialGameDirector::instanceTutorial;
  const CharacterFields* self = d != nullptr ? f.Get<CharacterFields>(d->localCharacter) : nullptr;
  const float half = self != nullptr && self->isBoss ? 0.45f : 0.25f;
  const FPVector3 side = ax == bx ? FPVector3{ToFP(half), FP{}, FP{}} : FPVector3{FP{}, FP{}, ToFP(half)};
  for (const float height : {0.5f, 1.5f}) {
    if (height > 1 && crouched) break;
    const FPVector3 a{ToFP(float(ax) + 0.5f), ToFP(height), ToFP(float(az) + 0.5f)};
    const FPVector3 b{ToFP(float(bx) + 0.5f), ToFP(height), ToFP(float(bz) + 0.5f)};
    const int32_t mask = height > 1 ? kBlocking | kCeilings : kBlocking;
    for (const FPVector3& o : {FPVector3{}, side, side * FP(-1)})
      if (Physics3D::LineCast(f, a + o, b + o, mask, kSolidsOnly).has_value()) return false;
  }
  return true;
}

bool TutorialPilot::CrouchAhead(const ht::Frame& f) const {
  // The next two crossings of the way, from the cell one stands in.
  const TutorialGameDirector* d = TutorialGameDirector::instanceTutorial;
  if (d == nullptr || wayNext >= way.size()) return false;
  const Vector3 at = Position(f, d->localCharacter);
  std::pair<int32_t, int32_t> from{int32_t(std::floor(at.x)), int32_t(std::floor(at.z))};
  for (size_t i = wayNext; i < way.size() && i < wayNext + 2; ++i) {
    if (way[i] != from && !Open(f, from.first, from.second, way[i].first, way[i].second, false)) return true;
    from = way[i];
  }
  return false;
}

bool TutorialPilot::Route(const ht::Frame& f, Vector3 from, Vector3 to) {
  way.clear();
  wayNext = 0;
  const MapAsset* map = CurrentMap(f);
  if (map == nullptr) return false;
  float minX = 1e9f, minZ = 1e9f, maxX = -1e9f, maxZ = -1e9f;
  for (const StaticCollider3D& c : map->physics.colliders) {
    minX = std::min(minX, F(c.bounds.min.X));
    minZ = std::min(minZ, F(c.bounds.min.Z));
    maxX = std::max(maxX, F(c.bounds.max.X));
    maxZ = std::max(maxZ, F(c.bounds.max.Z));
  }
  const int32_t x0 = int32_t(std::floor(minX)), z0 = int32_t(std::floor(minZ));
  const int32_t w = int32_t(std::ceil(maxX)) - x0, h = int32_t(std::ceil(maxZ)) - z0;
  if (w <= 0 || h <= 0 || w * h > 200 * 200) return false;
  const auto cell = [&](Vector3 p) {
    return std::pair<int32_t, int32_t>{std::clamp(int32_t(std::floor(p.x)), x0, x0 + w - 1),
                                       std::clamp(int32_t(std::floor(p.z)), z0, z0 + h - 1)};
  };
  const auto start = cell(from), goal = cell(to);
  // Under a low ceiling one goes crouched, once the crouch button is there to press.
  const TutorialGameDirector* d = TutorialGameDirector::instanceTutorial;
  const CharacterFields* self = d != nullptr ? f.Get<CharacterFields>(d->localCharacter) : nullptr;
  Rect crouchButton;
  const bool crouched = (self != nullptr && self->isCrouch) || ControlRect("ButtonCrouch", crouchButton);
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> cameFrom;
  std::deque<std::pair<int32_t, int32_t>> open{start};
  cameFrom[start] = start;
  while (!open.empty()) {
    const auto c = open.front();
    open.pop_front();
    if (c == goal) break;
    static constexpr int32_t kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : kSteps) {
      const std::pair<int32_t, int32_t> n{c.first + s[0], c.second + s[1]};
      if (n.first < x0 || n.first >= x0 + w || n.second < z0 || n.second >= z0 + h || cameFrom.count(n)) continue;
      if (!Open(f, c.first, c.second, n.first, n.second, crouched)) continue;
      cameFrom[n] = c;
      open.push_back(n);
    }
  }
  if (!cameFrom.count(goal)) return false;
  for (auto c = goal; c != start; c = cameFrom[c]) way.push_back(c);
  std::reverse(way.begin(), way.end());
  return true;
}

void TutorialPilot::WalkTo(const ht::Frame& f, const Goal& goal) {
  const TutorialGameDirector* d = TutorialGameDirector::instanceTutorial;
  Rect stick;
  if (d == nullptr || !goal.set || !ControlRect("Stick", stick)) {
    StopWalking();
    return;
  }
  const Vector3 at = Position(f, d->localCharacter);
  if (FlatDistance(at, goal.at) <= goal.near) {
    StopWalking();
    way.clear();
    return;
  }
  // A way found again when the goal moved, every few seconds (gates open), and when the
  // character has not got on for a while.
  const bool moved = FlatDistance(lastAt, at) > 0.3f;
  if (moved) {
    lastAt = at;
    stillSince = frame;
  }
  if (way.empty() || FlatDistance(wayGoal, goal.at) > 0.5f || frame - wayFoundAt > 180 || frame - stillSince > 90) {
    wayGoal = goal.at;
    wayFoundAt = frame;
    if (frame - stillSince > 90) stillSince = frame;
    if (!Route(f, at, goal.at)) way.clear();
  }
  // The next cell's middle, the goal itself on the last one.
  while (wayNext < way.size()) {
    const Vector3 c{float(way[wayNext].first) + 0.5f, 0, float(way[wayNext].second) + 0.5f};
    if (FlatDistance(c, at) > 0.35f) break;
    ++wayNext;
  }
  Vector3 next = goal.at;
  if (wayNext + 1 < way.size()) next = {float(way[wayNext].first) + 0.5f, 0, float(way[wayNext].second) + 0.5f};
  const float dx = next.x - at.x, dz = next.z - at.z;
  if (std::hypot(dx, dz) < 1e-3f) return;
  // The stick's up is the view's forward.
  const double turn = (std::atan2(dx, dz) * 180.0 / M_PI - ViewYaw()) * M_PI / 180.0;
  const float reach = stick.width * 0.45f;
  const Vector2 centre = Centre(stick);
  EventSystem& events = EventSystem::Current();
  if (!thumbDown) {
    events.TouchDown(kThumb, centre);
    thumbDown = true;
  }
  events.TouchMove(kThumb, {centre.x + float(std::sin(turn)) * reach, centre.y + float(std::cos(turn)) * reach});
}

// ---- the lessons ----------------------------------------------------------------------------------

TutorialPilot::Goal TutorialPilot::GoalOf(const ht::Frame& f, const TutorialGameDirector& d, int32_t lesson) const {
  Goal g;
  const Vector3 at = Position(f, d.localCharacter);
  const auto to = [&](EntityRef e, float near) {
    if (!e) return;
    g.set = true;
    g.entity = e;
    g.at = Position(f, e);
    g.near = near;
  };
  switch (lesson) {
    case 3: to(Nearest(f, Thing::Chest, at, d.localCharacter, passedOver), 1.2f); break;   // open the chest
    case 4: to(Nearest(f, Thing::Weapon, at, d.localCharacter, passedOver), 0.4f); break;  // take the weapon
    case 7: case 9: case 13: case 17: {                                             // shoot, defend, defeat, attack
      const EntityRef kid = Nearest(f, Thing::Kid, at, d.localCharacter);
      to(kid, lesson == 17 || lesson == 13 ? 1.0f : 3.5f);
      break;
    }
    case 8: to(Nearest(f, Thing::Loot, at, d.localCharacter, passedOver), 0.3f); break;    // loot Ostley
    case 11: to(Nearest(f, Thing::Wardrobe, at, d.localCharacter), 0.9f); break;    // hide
    case 14: to(Nearest(f, Thing::Piece, at, d.localCharacter, passedOver), 0.3f); break;  // a costume piece
    case 19: {                                                                      // the portal
      const SingletonPortal* p = f.GetSingleton<SingletonPortal>();
      if (p != nullptr && p->portalActive && p->portal) to(p->portal, 0.2f);
      break;
    }
    default: break;
  }
  // Lessons done where one stands: look, jump, heal, hide, turn and back.
  if (g.set || lesson == 0 || lesson == 2 || lesson == 6 || lesson == 12 || lesson == 15 || lesson == 18) return g;
  // Otherwise the guide: the end of the line on the ground, else the floating arrow.
  const GuidePath& guide = d.guidePath;
  if (guide.meshShown && (guide.simpleShown || guide.complexShown)) {
    g.set = true;
    g.at = guide.simpleShown ? guide.pathSimple[0] : guide.pathComplex[0];
  } else if (guide.targetArrowShown) {
    g.set = true;
    g.at = guide.targetArrow;
  }
  // Past the gap with no guide left: into the line of the kid who shoots (the line drawn
  // from it shows where it aims).
  if (!g.set && lesson == 5) {
    if (const EntityRef kid = Nearest(f, Thing::Kid, at, d.localCharacter)) {
      const Transform3D* t = f.Get<Transform3D>(kid);
      const FPVector3 ahead = t->rotation * FPVector3{FP{}, FP{}, FP(3)};
      g.set = true;
      g.at = Position(f, kid) + Vector3{F(ahead.X), 0, F(ahead.Z)};
    }
  }
  // The first walk is to the arrow, whatever the line says.
  if (lesson == 1 && guide.targetArrowShown) g.at = guide.targetArrow;
  g.near = 0.4f;
  return g;
}

void TutorialPilot::Lesson(const ht::Frame& f, const TutorialGameDirector& d, const PanelTutorialGame& overlay,
                           int32_t lesson) {
  // The hand over the camera pad: look around.
  if (overlay.HandShown()) {
    StopWalking();
    DragCamera(padDown ? padLeft : 160);
    return;
  }
  const Goal goal = GoalOf(f, d, lesson);
  // A thing stood at for a few seconds that does not go (a weapon one holds already): a
  // person leaves it and takes the next.
  const bool there = goal.set && goal.entity &&
                     FlatDistance(Position(f, goal.entity), Position(f, d.localCharacter)) <= goal.near + 0.3f;
  if (!there || goal.entity != standingAt) {
    standingAt = there ? goal.entity : EntityRef{};
    standingSince = frame;
  } else if (frame - standingSince > 240 && lesson != 7 && lesson != 9 && lesson != 13 && lesson != 17) {
    passedOver.push_back(goal.entity);
    standingAt = {};
  }
  const bool attack = lesson == 7 || lesson == 9 || lesson == 13 || lesson == 17;
  WalkTo(f, goal);
  // Crouched only where the way goes under a low ceiling: crouched walking is slow.
  const CharacterFields* self = f.Get<CharacterFields>(d.localCharacter);
  if (self != nullptr && bool(self->isCrouch) != CrouchAhead(f)) Tap("ButtonCrouch");
  // The buttons the arrows point at, one at a time; attacks are held.
  const std::vector<std::string> pointed = overlay.PointedControls();
  bool held = false;
  // A fight is fought facing the kid.
  bool facing = true;
  if (attack) {
    const Vector3 me = Position(f, d.localCharacter);
    if (const EntityRef kid = Nearest(f, Thing::Kid, me, d.localCharacter)) facing = FaceTo(me, Position(f, kid));
  } else if (lesson == 11 && goal.entity &&
             FlatDistance(Position(f, goal.entity), Position(f, d.localCharacter)) <= goal.near + 0.5f) {
    // A wardrobe is used facing it: its button comes up only then.
    FaceTo(Position(f, d.localCharacter), Position(f, goal.entity));
  }
  bool fought = false;
  for (const std::string& control : pointed) {
    if (control == "Stick" || control == "ButtonCrouch") continue;  // crouching follows the way
    if (attack && control == "ButtonHorrorAttack") {
      // The horror strikes once a press, from close by.
      const EntityRef kid = Nearest(f, Thing::Kid, Position(f, d.localCharacter), d.localCharacter);
      if (kid && facing && FlatDistance(Position(f, kid), Position(f, d.localCharacter)) < 2) Tap(control, 6);
      fought = true;
      continue;
    }
    if (attack && (control == "ButtonShoot" || control == "ButtonMelee")) {
      held = facing;
      Hold(control, facing);
      continue;
    }
    if (control == "ButtonShoot") {
      // Using a heal item takes a moment with the button down.
      Tap(control, 150);
    } else {
      Tap(control);
    }
    break;
  }
  // Lessons that ask for a fight with no arrow left: the attack buttons the HUD shows.
  if (attack && !held && !fought) {
    const EntityRef kid = Nearest(f, Thing::Kid, Position(f, d.localCharacter), d.localCharacter);
    const bool close = kid && FlatDistance(Position(f, kid), Position(f, d.localCharacter)) < 6;
    Rect r;
    const std::string control = lesson == 17 || (lesson == 13 && !ControlRect("ButtonShoot", r)) ? "ButtonMelee" : "ButtonShoot";
    Hold(control, close && facing);
    held = close && facing;
  }
  if (!held) Hold("", false);
  // A closed door in the way: its USE comes up, and a walker held up by it presses it.
  if (GameObject* use = MatchControl("ButtonInteract"); goal.set && !there && frame - stillSince > 45 && Visible(use))
    if (const auto* icon = use->GetComponent<Image>(); icon != nullptr && icon->sprite && icon->sprite->name == "ControlDoors")
      Tap("ButtonInteract");
  // A pick-up under one's feet is taken with LOOT; a chest, a wardrobe with their buttons.
  if (lesson == 8 || lesson == 14 || lesson == 4) Tap("ButtonLoot");
}

void TutorialPilot::Frame() {
  const TutorialGameDirector* d = TutorialGameDirector::instanceTutorial;
  auto* overlay = PanelRegistry::Get().Instance<PanelTutorialGame>(PanelTutorialGame::kPanel, false);
  const SimulationRunner* runner = SimulationRunner::running;
  const ht::Frame* f = runner != nullptr && runner->IsRunning() ? runner->VerifiedFrame() : nullptr;
  if (d == nullptr || overlay == nullptr || !overlay->isShowing || f == nullptr || !d->localCharacter) {
    Reset();
    return;
  }
  ++frame;
  // A tap lasts a few frames; the next comes a little later, as fingers do.
  if (!tapping.empty() && frame >= tapUntil) {
    EventSystem::Current().TouchUp(kTapFinger, tapAt);
    tapping.clear();
    nextTapAt = frame + 30;
  }
  const int32_t phase = static_cast<int32_t>(d->phase);
  if (phase != lastPhase) {
    lastPhase = phase;
    phaseSince = frame;
  }
  const int32_t lesson = LessonShown(*overlay);
  if (lesson != lastLesson) {
    lastLesson = lesson;
    if (lesson >= 0) lessonsSeen.push_back(lesson);
    way.clear();
  }
  if (phase < 0) return;  // the fly-over
  // A new lesson is read before it is done: half a second with the fingers still.
  if (frame - phaseSince < kReadingFrames) {
    StopWalking();
    Hold("", false);
    return;
  }
  // A lesson that does not end: a stuck player skips the tutorial.
  if (double(frame - phaseSince) / 60.0 > kPatienceSeconds && skippedAt < 0) {
    if (Button* skip = PanelRegistry::Get().FindButton("PanelTutorialGame/ButtonSkip")) {
      skippedAt = frame;
      skippedLesson = TutorialGameDirector::instanceTutorial != nullptr ? std::to_string(phase) : "";
      Reset();
      if (auto* rect = skip->gameObject()->GetComponent<RectTransform>()) {
        const Vector2 c = Centre(rect->ScreenRect());
        EventSystem::Current().PointerDown(c);
        EventSystem::Current().PointerUp(c);
      }
      return;
    }
  }
  Lesson(*f, *d, *overlay, lesson);
}

}  // namespace ht
