#include "apps/hollowtide/match_pilot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "apps/hollowtide/screen_controls.h"
#include "client/menus/panel_registry.h"
#include "client/view/world/camera_follow.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/interact_buttons.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "client/view/world/weapon_slot.h"
#include "client/view/world/world_drawing.h"
#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
constexpr int32_t kThumb = 1, kPadFinger = 2, kTapFinger = 3;
// The pilot counts its time in sixtieths of a second of the clock a person feels: a local
// match's frames are that long, while an online match's frames follow the wall clock and
// come much closer together (a hold of 200 frames there broke a heal off within a fraction
// of its 3 s, and a walk that "made no way in 40 frames" was taken for stuck).
constexpr int kFps = 60;

// A button of a shown panel, as the screen has it ("PanelX/Widget").
GameObject* PanelButton(std::string_view path) {
  Button* b = PanelRegistry::Get().FindButton(path);
  return b != nullptr ? b->gameObject() : nullptr;
}

std::string SpriteOf(const Image* image) {
  return image != nullptr && image->sprite ? image->sprite->name : std::string();
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
bool Starts(const std::string& text, const char* part) { return text.rfind(part, 0) == 0; }

// A HUD whose scene's controls went (a rejoin loading the scene again) is not read.
UIManager* BoundHud() {
  return UIManager::instance != nullptr && UIManager::instance->Bound() ? UIManager::instance : nullptr;
}

double Heading(Vector3 from, Vector3 to) { return std::atan2(to.x - from.x, to.z - from.z) * 180.0 / M_PI; }
float Distance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
double Off(double a, double b) { return std::remainder(a - b, 360.0); }
Vector3 Toward(Vector3 from, double yawDegrees, float metres) {
  const double r = yawDegrees * M_PI / 180.0;
  return {from.x + float(std::sin(r)) * metres, from.y, from.z + float(std::cos(r)) * metres};
}

// Which way the view looks (degrees from +z toward +x): the camera wedge on the picture.
double SeenYaw() {
  if (CameraFollow::instance == nullptr) return 0;
  const Vector3 f = CameraFollow::instance->transform().rotation() * Vector3{0, 0, 1};
  return std::atan2(f.x, f.z) * 180.0 / M_PI;
}

// The number a cell's count label shows (0 when it shows none).
int CountOf(const WeaponSlot* cell) {
  const std::string& t = cell->amountLabel != nullptr ? cell->amountLabel->text : std::string();
  return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) ? std::atoi(t.c_str()) : 0;
}
}  // namespace

void MatchPilot::Reset() {
  EventSystem& events = EventSystem::Current();
  events.TouchCancel(kThumb);
  events.TouchCancel(kPadFinger);
  events.TouchCancel(kTapFinger);
  // A new match starts from nothing seen; the counters are the run's.
  std::map<std::string, int> counted = std::move(done);
  *this = MatchPilot{};
  done = std::move(counted);
}

void MatchPilot::TapAt(Vector2 point, int holdFrames) {
  EventSystem::Current().TouchDown(kTapFinger, point);
  heldFinger = kTapFinger;
  heldX = point.x;
  heldY = point.y;
  liftAt = frame + holdFrames;
}

void MatchPilot::DragTo(Vector2 from, Vector2 to) {
  EventSystem::Current().TouchDown(kTapFinger, from);
  dragging = true;
  dragFromX = from.x;
  dragFromY = from.y;
  dragToX = to.x;
  dragToY = to.y;
  dragStep = 0;
}

// The tapping finger's press and drag in progress.
void MatchPilot::StepFinger() {
  EventSystem& events = EventSystem::Current();
  if (heldFinger >= 0 && frame >= liftAt) {
    if (events.IsTouching(heldFinger)) events.TouchUp(heldFinger, {heldX, heldY});
    heldFinger = -1;
  }
  if (dragging) {
    constexpr int kSteps = 12;
    ++dragStep;
    const float t = float(std::min(dragStep, kSteps)) / kSteps;
    const Vector2 p{dragFromX + (dragToX - dragFromX) * t, dragFromY + (dragToY - dragFromY) * t};
    if (dragStep <= kSteps) events.TouchMove(kTapFinger, p);
    else if (dragStep > kSteps + 6) {  // rests a moment on the target, as a finger would
      events.TouchUp(kTapFinger, p);
      dragging = false;
    }
  }
}

void MatchPilot::Remember(const Thing& seen) {
  const float near = seen.kind == Thing::Loot ? 1.0f : 0.6f;
  for (Thing& t : known)
    if (t.kind == seen.kind && Distance(t.at, seen.at) < near) {
      const bool gaveUp = t.out && t.kind == Thing::Loot;
      t.at = seen.at;
      t.text = seen.text;
      t.locked = seen.locked;
      t.out = seen.out || gaveUp;
      t.seenAt = frame;
      return;
    }
  known.push_back(seen);
  known.back().seenAt = frame;
}

// Reads the picture: its labels every frame, the map's walls now and then.
void MatchPilot::Look() {
  const int width = Screen::width(), height = Screen::height();
  const std::vector<SeenLabel> labels = WorldDrawing::Seen(width, height);
  me = WorldDrawing::PictureCentre();
  viewYaw = SeenYaw();
  inSight.clear();
  compassShown = false;
  std::set<EntityRef> teammates;
  for (const SeenLabel& l : labels)
    if (Starts(l.text, "[teammate] ")) teammates.insert(l.entity);
  for (const SeenLabel& l : labels) {
    const std::string& t = l.text;
    Thing s;
    s.at = l.at;
    s.text = t;
    if (Starts(t, "YOU: ")) {
      me = l.at;
      iAmHorror = Has(t, " (horror)");
      hidden = Has(t, ") hidden");
      continue;
    }
    if (Has(t, " (kid)") || Has(t, " (horror)")) {
      s.kind = Thing::Character;
      s.horror = Has(t, " (horror)");
      // Out of the fight: defeated, hidden, or dying (down, bleeding out on its own).
      s.dying = Has(t, ") dying");
      s.out = Has(t, ") out") || Has(t, ") hidden") || s.dying;
      s.teammate = teammates.count(l.entity) > 0;
      inSight.push_back(s);
      continue;
    }
    if (Starts(t, "chest")) {
      s.kind = Thing::Chest;
      s.out = Has(t, "(opened)");
    } else if (Starts(t, "closet") || Starts(t, "locker")) {
      s.kind = Thing::Closet;
      s.out = Has(t, "someone inside");
    } else if (Starts(t, "door")) {
      s.kind = Thing::Door;
      s.locked = Has(t, "locked");
    } else if (Starts(t, "PORTAL (open)") || t == "portal" || Starts(t, "portal - ")) {
      s.kind = Thing::Portal;
      portalKnown = true;
      portalAt = l.at;
      // Its stage shows on the picture: announced, the beam, the altar, the burning
      // circle one escapes through; a plain "portal" is one not (or no more) opening.
      portalOpen = Starts(t, "PORTAL (open)") || Has(t, " - ");
      portalAnnounced = portalOpen;
      continue;
    } else if (Starts(t, "portal ") && Has(t, " m")) {
      // The compass: "portal N m" on the way from the watched character to the portal.
      const float d = float(std::atof(t.c_str() + 7));
      const float along = Distance(me, l.at);
      if (along > 0.1f && d > 0) {
        compassShown = true;
        portalOpen = true;
        compassGoal = {me.x + (l.at.x - me.x) / along * d, me.y, me.z + (l.at.z - me.z) / along * d};
      }
      continue;
    } else if (Starts(t, "weapon") || Starts(t, "heal") || Starts(t, "apple") || Starts(t, "ammo") ||
               Starts(t, "costume piece") || Starts(t, "key ")) {
      s.kind = Thing::Loot;
    } else {
      continue;
    }
    Remember(s);
  }
  // What lay inside the picture and shows no more was taken by someone.
  const float ppm = WorldDrawing::PixelsPerMetre(height);
  const Vector3 c = WorldDrawing::PictureCentre();
  const float halfX = float(width) / 2 / ppm - 1, halfZ = float(height) / 2 / ppm - 1;
  std::erase_if(known, [&](const Thing& t) {
    return t.kind == Thing::Loot && t.seenAt != frame && std::abs(t.at.x - c.x) < halfX && std::abs(t.at.z - c.z) < halfZ;
  });
  if (frame >= nextMapAt) {
    nextMapAt = frame + 6;
    PilotMap::Area area{c.x - halfX - 1, c.x + halfX + 1, c.z - halfZ - 1, c.z + halfZ + 1};
    std::vector<Vector3> openings;
    for (const Thing& t : known)
      if (t.kind == Thing::Door && !t.locked) openings.push_back(t.at);
    std::vector<SeenWall> standing = WorldDrawing::SeenWalls(width, height);
    // Chests and closets stand in the way too.
    for (const Thing& t : known)
      if ((t.kind == Thing::Chest || t.kind == Thing::Closet) && std::abs(t.at.x - c.x) < halfX && std::abs(t.at.z - c.z) < halfZ) {
        SeenWall w;
        w.centre = t.at;
        w.hx = w.hz = 0.4f;
        w.top = w.surface = 3;
        standing.push_back(w);
      }
    map.Look(area, standing, openings);
  }
}

// A place some metres away from a danger that a straight walk reaches (the way straight
// away first, then turning off it).
Vector3 MatchPilot::Away(Vector3 danger) const {
  const double away = Heading(danger, me);
  for (float metres : {8.0f, 5.0f, 3.0f})
    for (double turn : {0.0, 35.0, -35.0, 70.0, -70.0, 105.0, -105.0}) {
      const Vector3 p = Toward(me, away + turn, metres);
      if (!map.Blocked(p) && map.Clear(me, p)) return p;
    }
  return Toward(me, away, 8);
}

// What to go for, first things first.
void MatchPilot::Decide() {
  UIManager* hud = BoundHud();
  health = hud != nullptr && hud->healthBar != nullptr ? hud->healthBar->fillAmount : 1.0f;
  enemy = nullptr;
  const Thing* horror = nullptr;
  for (const Thing& s : inSight) {
    if (s.out || s.teammate) continue;
    const float d = Distance(me, s.at);
    if (s.horror && !iAmHorror && d < 10 && (horror == nullptr || d < Distance(me, horror->at))) horror = &s;
    if (iAmHorror && s.horror) continue;
    if (d < 16 && map.Clear(me, s.at) && (enemy == nullptr || d < Distance(me, enemy->at))) enemy = &s;
  }
  if (horror != nullptr) horrorSeenAt = frame;
  bool loaded = false;
  if (hud != nullptr)
    for (size_t i = 1; i < hud->weaponSlots.size(); ++i) {
      WeaponSlot* cell = hud->weaponSlots[i];
      if (Visible(cell->gameObject()) && Visible(cell->weaponIcon->gameObject()) &&
          Starts(SpriteOf(cell->weaponIcon), "Ranged") && !Visible(cell->emptyBorder) && CountOf(cell) > 0)
        loaded = true;
    }
  auto nearestFree = [&](Thing::Kind kind, float within) -> const Thing* {
    const Thing* best = nullptr;
    for (const Thing& t : known)
      if (t.kind == kind && !t.out && Distance(me, t.at) < within && (best == nullptr || Distance(me, t.at) < Distance(me, best->at)))
        best = &t;
    return best;
  };
  auto go = [&](Aim a, Vector3 at, float reach) {
    aim = a;
    hasGoal = true;
    goal = at;
    goalReach = reach;
  };
  hasGoal = false;
  aim = Aim::None;
  if (hidden) {
    aim = Aim::Hide;
    return;
  }
  const Thing* downFriend = nullptr;
  for (const Thing& t : inSight)
    if (t.teammate && t.dying && Distance(me, t.at) < 20) downFriend = &t;
  if (iAmHorror) {
    if (enemy != nullptr) go(Aim::Fight, enemy->at, 1.0f);
    else Explore();
  } else if (downFriend != nullptr && (enemy == nullptr || Distance(me, enemy->at) > 6)) {
    go(Aim::Help, downFriend->at, 1.0f);  // the help button shows beside a dying teammate
  } else if (portalOpen && (portalKnown || compassShown)) {
    // Into the open portal, and stay there: enemies on the way are fought from the way.
    go(Aim::Portal, portalKnown ? portalAt : compassGoal, 0.5f);
    if (enemy != nullptr && Distance(me, enemy->at) > 12) enemy = nullptr;
  } else if (horror != nullptr && Distance(me, horror->at) < 8) {
    const Thing* closet = nearestFree(Thing::Closet, 7);
    if (closet != nullptr && frame - lastHideAt > 20 * kFps) {
      go(Aim::Hide, closet->at, 0.9f);
      enemy = nullptr;
    } else if (loaded && Distance(me, horror->at) < 7) {
      enemy = horror;  // shock stuns it: shoot while backing off
      go(Aim::Fight, Toward(me, Heading(horror->at, me), 4), 0.5f);
    } else {
      go(Aim::Flee, Away(horror->at), 1.0f);
      enemy = nullptr;
    }
  } else if (enemy != nullptr && !enemy->horror && (loaded || Distance(me, enemy->at) < 3)) {
    go(Aim::Fight, enemy->at, loaded ? 5.0f : 1.0f);
  } else if (enemy != nullptr && !enemy->horror) {
    // Only a bat against someone armed: keep away, find a weapon first.
    go(Aim::Flee, Away(enemy->at), 1.0f);
    enemy = nullptr;
  } else if (const Thing* closet = nearestFree(Thing::Closet, 8); !hidOnce && frame > 45 * kFps && closet != nullptr) {
    go(Aim::Hide, closet->at, 0.9f);  // once, to look out through the slats
  } else if (portalAnnounced && portalKnown) {
    go(Aim::Portal, portalAt, 2.5f);  // wait by it for it to open
  } else {
    const Thing* best = nullptr;
    for (const Thing& t : known)
      if ((t.kind == Thing::Loot || t.kind == Thing::Chest) && !t.out && Distance(me, t.at) < 30 &&
          (best == nullptr || Distance(me, t.at) < Distance(me, best->at)))
        best = &t;
    if (best != nullptr) {
      go(Aim::Loot, best->at, best->kind == Thing::Chest ? 1.0f : 0.5f);
      // Standing at it for long and it is still there: the buttons do not offer it.
      if (Distance(me, best->at) < 1.6f) {
        if (lootSince < 0) lootSince = frame;
        if (frame - lootSince > 4 * kFps) {
          const_cast<Thing*>(best)->out = true;
          lootSince = -1;
        }
      } else {
        lootSince = -1;
      }
    } else {
      Explore();
    }
  }
  // A goal the walk comes no nearer to (no way known, something in the way): given up
  // for a while, loot for good; the portal never.
  if (!hasGoal || Distance(goal, progressGoal) > 1.0f) {
    progressGoal = goal;
    progressBest = hasGoal ? Distance(me, goal) : 0;
    progressAt = frame;
  } else if (Distance(me, goal) < progressBest - 1.0f) {
    progressBest = Distance(me, goal);
    progressAt = frame;
  } else if (frame - progressAt > 8 * kFps && Distance(me, goal) > goalReach + 0.5f && aim != Aim::Portal &&
             aim != Aim::Fight) {
    for (Thing& t : known)
      if ((t.kind == Thing::Loot || t.kind == Thing::Chest || t.kind == Thing::Closet) && Distance(t.at, goal) < 0.3f)
        t.out = true;
    if (aim == Aim::Hide) hidOnce = true;
    unreachable.push_back(goal);
    exploring = false;
    progressAt = frame;
  }
}

// Somewhere not seen yet, by the nearest way; with all seen, anywhere a way off. As the
// horror, where a kid was last seen first.
void MatchPilot::Explore() {
  if (!exploring || Distance(me, exploreGoal) < 1.5f || map.Seen(exploreGoal) || frame - exploreSince > 20 * kFps) {
    exploring = map.Frontier(me, 8, exploreGoal, unreachable);
    exploreSince = frame;
    if (!exploring) {
      exploreGoal = Toward(me, double((frame / 7) % 360), 15);
      exploring = true;
    }
  }
  hasGoal = true;
  aim = Aim::Explore;
  goal = exploreGoal;
  goalReach = 1.5f;
}

// The thumb on the stick: the way the route goes, relative to where the view looks.
void MatchPilot::Walk(Vector2 stick, const Rect& stickRect) {
  EventSystem& events = EventSystem::Current();
  walking = false;
  if (hasGoal && Distance(me, goal) > goalReach && frame >= healUntil) {
    // With no way found, it is searched for again every frame, but not on an unchanged map
    // from the same cell to the same goal, which gives the same answer: a search that
    // finds nothing walks all the map it knows, and doing it every frame made a match's
    // frames many times slower.
    const bool sameAsLast = map.Changes() == plannedChanges && map.SameCell(me, plannedFrom) &&
                            goal.x == plannedGoal.x && goal.z == plannedGoal.z && goalReach == plannedReach;
    if (frame - plannedAt >= 20 || Distance(goal, plannedGoal) > 1.5f || (way.empty() && !sameAsLast)) {
      way = map.Route(me, goal, goalReach);
      plannedAt = frame;
      plannedGoal = goal;
      plannedFrom = me;
      plannedReach = goalReach;
      plannedChanges = map.Changes();
    }
    const Vector3 next = way.empty() ? goal : map.Ahead(me, way, 3.5f);
    walkYaw = Distance(me, next) > 0.05f ? Heading(me, next) : Heading(me, goal);
    if (frame < detourUntil) walkYaw = detourYaw;
    walking = true;
  }
  // Stuck against something the picture does not show: mark it, find another way.
  if (frame - lastPlaceAt >= 40) {
    const bool moved = Distance(me, lastPlace) >= 0.3f;
    if (walking && !moved && frame >= detourUntil) {
      map.Block(Toward(me, walkYaw, 0.6f), 0.3f);
      plannedAt = -1000;
      if (++stuck >= 3) {
        detourYaw = walkYaw + (stuck % 2 == 0 ? 110 : -110);
        detourUntil = frame + 50;
        stuck = 0;
      }
    } else if (moved) {
      stuck = 0;
    }
    lastPlace = me;
    lastPlaceAt = frame;
  }
  // Healing or helping, the thumb comes off the stick: any push would break it off.
  if (frame < healUntil) {
    if (thumbDown) {
      events.TouchUp(kThumb, stick);
      thumbUpAt = frame;
    }
    thumbDown = false;
    return;
  }
  const float reach = stickRect.width * 0.45f;
  Vector2 push = stick;
  if (walking) {
    const double rel = Off(walkYaw, viewYaw) * M_PI / 180.0;
    push = {stick.x + float(std::sin(rel)) * reach, stick.y + float(std::cos(rel)) * reach};
  }
  if (!thumbDown) {
    events.TouchDown(kThumb, stick);
    thumbDown = true;
  }
  events.TouchMove(kThumb, push);
}

// The camera pad: the view turns toward the enemy it fights, else the way it walks (a
// walk straight ahead is the quickest). A turn is a drag, lifted when the view is there
// or the finger reaches the pad's edge.
void MatchPilot::Turn() {
  EventSystem& events = EventSystem::Current();
  Vector2 pad;
  Rect padRect;
  if (!CentreOf(MatchControl("CameraPad"), pad, &padRect)) return;
  if (enemy != nullptr) wantYaw = Heading(me, enemy->at);
  else if (walking && std::abs(Off(walkYaw, viewYaw)) > 25) wantYaw = walkYaw;
  else if (!walking) wantYaw = viewYaw;
  const double turn = Off(wantYaw, viewYaw);
  const bool far = std::abs(turn) > (enemy != nullptr ? 4 : 12);
  if (!padDown && far) {
    padX = padRect.x + padRect.width * 0.5f;
    padY = padRect.y + padRect.height * 0.75f;
    events.TouchDown(kPadFinger, {float(padX), float(padY)});
    padDown = true;
  } else if (padDown && far && padX > padRect.x + 30 && padX < padRect.xMax() - 30) {
    const double step = std::clamp(std::abs(turn) / 5.0, 2.0, 14.0);
    padX += turn > 0 ? step : -step;
    events.TouchMove(kPadFinger, {float(padX), float(padY)});
  } else if (padDown) {
    events.TouchUp(kPadFinger, {float(padX), float(padY)});
    padDown = false;
  }
}

// The tapping finger: one press at a time, a moment between presses. True when it pressed.
bool MatchPilot::Buttons() {
  UIManager* hud = BoundHud();
  if (Busy() || frame < nextTapAt || hud == nullptr) return false;
  InteractButtonManager* buttons = hud->interactButtonManager;
  auto pressed = [&](const char* what, int wait) {
    ++done[what];
    nextTapAt = frame + wait;
    return true;
  };
  Vector2 c;
  // Standing still first (a walk breaks a heal or help off), then the press, held.
  auto still = [&] {
    if (!thumbDown && frame - thumbUpAt >= 8) return true;
    healUntil = std::max(healUntil, frame + 12);
    return false;
  };
  // A dying teammate first: the help button, held.
  if (CentreOf(hud->buttonHealFriend, c)) {
    if (!still()) return false;
    TapAt(c, 5 * kFps);
    healUntil = frame + 5 * kFps;
    return pressed("help", 5 * kFps + 10);
  }
  // The action button: doors and fences; a closet to hide in, or to leave once the
  // danger has passed or the air runs low.
  if (buttons != nullptr && CentreOf(buttons->interactActionButton, c)) {
    const std::string icon = SpriteOf(buttons->actionIcon);
    // A door only when the one at hand is shut (a tap on an open one closes it); a fence
    // only when it stands in the way (the walk stopped against it).
    const Thing* door = nullptr;
    for (const Thing& t : known)
      if (t.kind == Thing::Door && Distance(me, t.at) < 2.5f && (door == nullptr || Distance(me, t.at) < Distance(me, door->at)))
        door = &t;
    const bool shut = door != nullptr && !door->locked && (Has(door->text, "(closed)") || Has(door->text, "swinging shut"));
    if ((icon == "ControlDoors" && shut) || (icon == "ControlJump" && walking && stuck > 0)) {
      TapAt(c);
      return pressed("use", 45);
    }
    if (icon == "ControlLockers" && hidden) {
      const bool airLow = Visible(hud->oxygenBar) && hud->oxygenBarFill != nullptr && hud->oxygenBarFill->fillAmount < 0.35f;
      if (airLow || (frame - hiddenSince > 4 * kFps && frame - horrorSeenAt > 3 * kFps)) {
        TapAt(c);
        return pressed("use", 60);
      }
      return false;
    }
    if (icon == "ControlLockers" && !hidden && aim == Aim::Hide && Distance(me, goal) < 1.8f) {
      if (!still()) return false;  // the way in is walked by itself; a push breaks it off
      TapAt(c);
      healUntil = frame + 2 * kFps;
      hidOnce = true;
      lastHideAt = frame;
      return pressed("hide", 60);
    }
  }
  if (hidden) return false;
  // Standing in the open portal, only what keeps the escape going counts: the timer fills
  // while nobody else is inside, so a rival who comes in is fought at once; a tap on
  // anything else (the horror, which the portal refuses, loot, the emote wheel) keeps the
  // finger from the fight for a second.
  const bool inPortal = aim == Aim::Portal && portalKnown && Distance(me, portalAt) < 1.5f;
  // The costume is full ("4/4"): into the horror, unless the portal is coming or open (the
  // timer's eye glows or turns red, or the picture or compass shows its stage): a horror
  // cannot escape, so a kid who may reach the portal stays a kid.
  const std::string costume = hud->customeBarLabel != nullptr ? hud->customeBarLabel->text : std::string();
  const size_t slash = costume.find('/');
  const bool costumeFull = slash != std::string::npos && slash > 0 &&
                           std::atoi(costume.c_str()) >= std::max(1, std::atoi(costume.c_str() + slash + 1));
  const bool portalComing = portalOpen || Visible(hud->timerGlow) || SpriteOf(hud->timerEye) == "EyeRed";
  if (!iAmHorror && costumeFull && !portalComing && frame >= nextSummonAt &&
      CentreOf(MatchControl("ButtonHorrorSummon"), c)) {
    nextSummonAt = frame + 5 * kFps;
    TapAt(c);
    return pressed("horror", 60);
  }
  // What the weapon cells show: the one held, a loaded ranged weapon, a heal. An emptied
  // weapon is kept (ammunition for it fills it again) until its cell is wanted: dropped
  // where the walk goes on, it was picked up again by walking over it, and dropped again.
  int selected = -1, loaded = -1, heal = -1;
  bool cellFree = false;
  for (size_t i = 0; i < hud->weaponSlots.size(); ++i) {
    WeaponSlot* cell = hud->weaponSlots[i];
    if (!Visible(cell->gameObject())) continue;
    if (Visible(cell->selectedIcon)) selected = int(i);
    const std::string icon = Visible(cell->weaponIcon->gameObject()) ? SpriteOf(cell->weaponIcon) : std::string();
    cellFree = cellFree || icon.empty();
    if (i > 0 && Starts(icon, "Heal") && heal < 0) heal = int(i);
    if (i == 0 || !Starts(icon, "Ranged")) continue;
    if (!Visible(cell->emptyBorder) && loaded < 0 && CountOf(cell) > 0) loaded = int(i);
  }
  const bool selectedLoaded = selected > 0 && selected != heal && !Visible(hud->weaponSlots[size_t(selected)]->emptyBorder) &&
                              CountOf(hud->weaponSlots[size_t(selected)]) > 0;
  // An enemy in sight: a loaded weapon in hand, then shoot when the view is on it, strike
  // when it is close. Close by, this comes before anything else.
  auto fight = [&]() -> bool {
    if (enemy == nullptr) return false;
    const double off = std::abs(Off(Heading(me, enemy->at), viewYaw));
    const float d = Distance(me, enemy->at);
    if (!iAmHorror && loaded > 0 && !selectedLoaded && CentreOf(hud->weaponSlots[size_t(loaded)]->gameObject(), c)) {
      TapAt(c);
      return pressed("select", 20);
    }
    if (!iAmHorror && selectedLoaded && off < 10 && d < 14 && CentreOf(hud->buttonRanged, c)) {
      TapAt(c, 30);
      return pressed("shoot", 32);
    }
    if (d < 2.2f && (off < 35 || d < 1.2f) && CentreOf(hud->buttonMelee, c)) {
      TapAt(c, 20);
      return pressed("melee", 24);
    }
    return false;
  };
  if (enemy != nullptr && Distance(me, enemy->at) < 8 && fight()) return true;
  if (inPortal && enemy != nullptr) return fight();
  // The loot button, unless it would only swap what is held for what lies there; pressed
  // again and again at one place with nothing coming of it, it is let be for a while.
  if (Distance(me, lootTriedAt) > 1.5f || frame - lootTriedSince > 10 * kFps) {
    lootTries = 0;
    lootTriedAt = me;
    lootTriedSince = frame;
  }
  // Only for something worth taking: a chest not yet opened or a closet not yet searched
  // close by (the picture says which), or a row of the loot list with a heal or a weapon
  // that has bullets. A searched closet keeps offering the button, and an emptied weapon
  // lies where it was dropped: pressed for those, nothing comes of it but the press.
  LootItemUI* row = nullptr;
  if (buttons != nullptr)
    for (LootItemUI* r : buttons->lootItems)
      if (Visible(r->gameObject()) && !(Visible(r->iconBullets) && r->amountText->text == "x 0")) {
        row = r;
        break;
      }
  bool toOpen = false;
  for (const Thing& t : known)
    toOpen = toOpen || (((t.kind == Thing::Chest && !t.out) || (t.kind == Thing::Closet && !t.out && !Has(t.text, "(looted)"))) &&
                        Distance(me, t.at) < 2.5f);
  // A row takes exactly its item; the button takes the nearest offer, which may be an
  // emptied weapon beside the heal the list shows.
  if (row != nullptr && cellFree && lootTries < 4 && CentreOf(row->gameObject(), c)) {
    ++lootTries;
    TapAt(c);
    return pressed("lootRow", 40);
  }
  if (buttons != nullptr && lootTries < 4 && toOpen && CentreOf(buttons->interactLootButton, c) &&
      SpriteOf(buttons->lootIcon) != "ControlSwitch") {
    ++lootTries;
    TapAt(c);
    return pressed("loot", 40);
  }
  // Every cell full and something new within reach: the cell with the least in it (not
  // the one held) goes onto the drop area, to make room; now and then, not for each thing
  // that lies there.
  if (!cellFree && row != nullptr && enemy == nullptr && frame >= nextRoomAt) {
    int emptiest = -1, least = 0;
    for (size_t i = 1; i < hud->weaponSlots.size(); ++i) {
      WeaponSlot* cell = hud->weaponSlots[i];
      if (int(i) == selected || int(i) == heal || !Visible(cell->gameObject()) || !Visible(cell->weaponIcon->gameObject()))
        continue;
      const int n = CountOf(cell);
      if (emptiest < 0 || n < least) {
        emptiest = int(i);
        least = n;
      }
    }
    Vector2 from, to;
    if (emptiest > 0 && CentreOf(hud->weaponSlots[size_t(emptiest)]->gameObject(), from) && CentreOf(hud->weaponDropArea, to)) {
      DragTo(from, to);
      nextRoomAt = frame + 30 * kFps;
      return pressed("drop", 60);
    }
  }
  // Hurt and nobody close: the heal in hand, then the button (it shows the heal's icon),
  // held while standing still.
  const bool calm = enemy == nullptr || Distance(me, enemy->at) > 8;
  if (!iAmHorror && health < 0.5f && heal > 0 && calm) {
    if (selected != heal && CentreOf(hud->weaponSlots[size_t(heal)]->gameObject(), c)) {
      TapAt(c);
      return pressed("select", 30);
    }
    if (selected == heal && CentreOf(hud->buttonRanged, c) && SpriteOf(hud->buttonRangedIcon) == "ControlHeal") {
      if (!still()) return false;
      TapAt(c, 3 * kFps + 20);
      healUntil = frame + 3 * kFps + 20;
      return pressed("heal", 3 * kFps + 30);
    }
    return false;
  }
  if (fight()) return true;
  if (!iAmHorror && enemy == nullptr && loaded > 0 && !selectedLoaded &&
      CentreOf(hud->weaponSlots[size_t(loaded)]->gameObject(), c)) {
    TapAt(c);
    return pressed("select", 30);
  }
  // Once in a match, a quiet moment: an emote from the wheel.
  if (!emoted && enemy == nullptr && !inPortal && frame > 8 * kFps) {
    if (emoteStep == 0) {
      if (GameObject* b = PanelButton("PanelCombatFeedback/ButtonEmotes"); CentreOf(b, c)) {
        TapAt(c);
        emoteStep = 1;
        return pressed("emoteWheel", 30);
      }
    } else {
      emoted = true;
      for (int i = 0; i < 6; ++i)
        if (GameObject* b = PanelButton("PanelEmotesInGame/Emote" + std::to_string(i)); CentreOf(b, c)) {
          TapAt(c);
          return pressed("emote", 30);
        }
      if (GameObject* b = PanelButton("PanelEmotesInGame/ButtonClose"); CentreOf(b, c)) {
        TapAt(c);
        return pressed("emoteClosed", 30);
      }
    }
  }
  return false;
}

void MatchPilot::Frame() {
  Vector2 stick;
  Rect stickRect;
  if (!CentreOf(MatchControl("Stick"), stick, &stickRect)) {
    if (thumbDown || padDown || Busy()) Reset();
    return;
  }
  const double now = Time::UnscaledTime();
  if (startedAt < 0) startedAt = now;
  frame = std::llround((now - startedAt) * kFps);
  StepFinger();
  Look();
  if (hidden && hiddenSince < 0) hiddenSince = frame;
  if (!hidden) hiddenSince = -1;
  Decide();
  Walk(stick, stickRect);
  Turn();
  Buttons();
}

}  // namespace ht
