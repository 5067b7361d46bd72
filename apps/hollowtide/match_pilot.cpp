#include "apps/hollowtide/match_pilot.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "client/view/world/camera_follow.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/interact_buttons.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "client/view/world/tracker.h"
#include "client/view/world/weapon_slot.h"
#include "client/view/world/world_drawing.h"
#include "platform/engine/device.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
constexpr int32_t kThumb = 1, kPadFinger = 2, kTapFinger = 3;

bool Visible(const GameObject* o) { return o != nullptr && o->activeInHierarchy(); }

bool CentreOf(const GameObject* o, Vector2& centre, Rect* rect = nullptr) {
  if (!Visible(o)) return false;
  auto* rt = o->GetComponent<RectTransform>();
  if (rt == nullptr) return false;
  const Rect r = rt->ScreenRect();
  centre = {r.x + r.width / 2, r.y + r.height / 2};
  if (rect != nullptr) *rect = r;
  return true;
}

GameObject* Control(const std::string& name) {
  MatchWorldView* world = MatchWorldView::instance;
  return world != nullptr && world->controls != nullptr ? world->controls->Find(name) : nullptr;
}

std::string SpriteOf(const Image* image) {
  return image != nullptr && image->sprite ? image->sprite->name : std::string();
}

// Which way the view looks (degrees from +z toward +x): the camera wedge on the picture.
double SeenYaw() {
  if (CameraFollow::instance == nullptr) return 0;
  const Vector3 f = CameraFollow::instance->transform().rotation() * Vector3{0, 0, 1};
  return std::atan2(f.x, f.z) * 180.0 / M_PI;
}

// One thing the picture shows, read from its label.
struct Seen {
  enum Kind { Me, Character, Loot, Portal, Other } kind = Other;
  Vector3 at;
  bool out = false;  // a defeated or hidden character
};

std::vector<Seen> ReadPicture() {
  std::vector<Seen> things;
  for (const SeenLabel& l : WorldDrawing::Seen(Screen::width(), Screen::height())) {
    Seen s;
    s.at = l.at;
    const std::string& t = l.text;
    if (t.rfind("YOU: ", 0) == 0) s.kind = Seen::Me;
    else if (t.find(" (kid)") != std::string::npos || t.find(" (horror)") != std::string::npos) s.kind = Seen::Character;
    else if (t == "chest" || t == "weapon" || t == "heal" || t == "apple" || t == "ammo" || t == "costume piece")
      s.kind = Seen::Loot;
    else if (t == "PORTAL (open)") s.kind = Seen::Portal;
    s.out = t.find(") out") != std::string::npos || t.find(") hidden") != std::string::npos;
    things.push_back(s);
  }
  return things;
}

double Heading(Vector3 from, Vector3 to) { return std::atan2(to.x - from.x, to.z - from.z) * 180.0 / M_PI; }
float Distance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
}  // namespace

void MatchPilot::Reset() {
  EventSystem& events = EventSystem::Current();
  events.TouchCancel(kThumb);
  events.TouchCancel(kPadFinger);
  events.TouchCancel(kTapFinger);
  frame = 0;
  thumbDown = padDown = dragging = false;
  heldFinger = -1;
  detourUntil = nextTapAt = helpingUntil = 0;
}

void MatchPilot::TapAt(Vector2 point, int holdFrames) {
  EventSystem::Current().TouchDown(kTapFinger, point);
  heldFinger = kTapFinger;
  heldX = point.x;
  heldY = point.y;
  liftAt = frame + holdFrames;
}

void MatchPilot::Tap(const std::string& control, int holdFrames) {
  Vector2 c;
  if (CentreOf(Control(control), c)) TapAt(c, holdFrames);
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

void MatchPilot::Frame() {
  Vector2 stick;
  Rect stickRect;
  if (!CentreOf(Control("Stick"), stick, &stickRect)) {
    if (thumbDown || padDown || Busy()) Reset();
    return;
  }
  EventSystem& events = EventSystem::Current();
  const int64_t f = frame;
  StepFinger();
  ++frame;
  // A HUD whose scene's controls went (a rejoin loading the scene again) is not read.
  UIManager* hud = UIManager::instance != nullptr && UIManager::instance->Bound() ? UIManager::instance : nullptr;
  InteractButtonManager* buttons = hud != nullptr ? hud->interactButtonManager : nullptr;

  // What the picture shows around the pilot's character.
  const std::vector<Seen> picture = ReadPicture();
  Vector3 me = CameraFollow::instance != nullptr ? CameraFollow::instance->transform().position() : Vector3{};
  for (const Seen& s : picture)
    if (s.kind == Seen::Me) me = s.at;
  const Seen* enemy = nullptr;
  const Seen* loot = nullptr;
  const Seen* portal = nullptr;
  for (const Seen& s : picture) {
    const float d = Distance(me, s.at);
    if (s.kind == Seen::Character && !s.out && d < 12 && (enemy == nullptr || d < Distance(me, enemy->at))) enemy = &s;
    if (s.kind == Seen::Loot && d < 10 && (loot == nullptr || d < Distance(me, loot->at))) loot = &s;
    if (s.kind == Seen::Portal) portal = &s;
  }

  // The goal: the open portal (on the picture, or where the compass points), a
  // character to fight, loot in sight.
  bool hasGoal = false;
  double goalYaw = 0;
  if (portal != nullptr) {
    hasGoal = true;
    goalYaw = Heading(me, portal->at);
  } else if (hud != nullptr && hud->portalCompass != nullptr && hud->portalCompass->isEnabled &&
             hud->portalCompass->group != nullptr && hud->portalCompass->group->alpha > 0.5f) {
    const Vector2 m = hud->portalCompass->marker->anchoredPosition;
    hasGoal = true;
    goalYaw = std::atan2(m.x, m.y) * 180.0 / M_PI;  // the marker stands toward the portal, up the picture is +z
  } else if (enemy != nullptr) {
    hasGoal = true;
    goalYaw = Heading(me, enemy->at);
  } else if (loot != nullptr) {
    hasGoal = true;
    goalYaw = Heading(me, loot->at);
  }

  // The thumb: on the stick, pushed ahead (up the screen), swaying a little while it
  // explores.
  const double seconds = double(f) / 60.0;
  const double sway = hasGoal ? 0.0 : std::sin(seconds * 0.8) * 0.25;
  const float reach = stickRect.width * 0.45f;
  const bool helping = f < helpingUntil;
  const Vector2 push = helping ? stick : Vector2{stick.x + float(std::sin(sway)) * reach, stick.y + float(std::cos(sway)) * reach};
  if (!thumbDown) {
    events.TouchDown(kThumb, stick);
    thumbDown = true;
  }
  events.TouchMove(kThumb, push);

  Steer(hasGoal, goalYaw);

  // One finger for the buttons: one press at a time, a moment between presses.
  if (Busy() || f < nextTapAt || hud == nullptr) return;
  auto pressed = [&](const char* what, int wait) {
    ++done[what];
    nextTapAt = f + wait;
  };
  Vector2 c;
  // A dying teammate first: the help button, held.
  if (CentreOf(hud->buttonHealFriend, c)) {
    TapAt(c, 150);
    helpingUntil = f + 150;
    pressed("help", 160);
    return;
  }
  // The action button: doors and obstacles; a closet only to get out of one.
  if (buttons != nullptr && CentreOf(buttons->interactActionButton, c)) {
    const std::string icon = SpriteOf(buttons->actionIcon);
    const bool hidden = !Visible(hud->buttonMelee) && !Visible(hud->buttonRanged) && Visible(hud->oxygenBar);
    if (icon == "ControlDoors" || icon == "ControlJump" || (icon == "ControlLockers" && hidden)) {
      TapAt(c);
      pressed("use", 45);
      return;
    }
  }
  // The loot button, unless it would only swap what is held for what lies there.
  if (buttons != nullptr && CentreOf(buttons->interactLootButton, c) && SpriteOf(buttons->lootIcon) != "ControlSwitch") {
    TapAt(c);
    pressed("loot", 40);
    return;
  }
  bool cellFree = false;
  for (WeaponSlot* cell : hud->weaponSlots)
    cellFree = cellFree || (Visible(cell->gameObject()) && !Visible(cell->weaponIcon->gameObject()));
  if (buttons != nullptr && cellFree && !buttons->lootItems.empty() && CentreOf(buttons->lootItems[0]->gameObject(), c)) {
    TapAt(c);
    pressed("lootRow", 40);
    return;
  }
  // The weapons: an empty ranged weapon goes onto the drop area; a loaded one is held.
  int selected = -1, loaded = -1;
  for (size_t i = 0; i < hud->weaponSlots.size(); ++i) {
    WeaponSlot* cell = hud->weaponSlots[i];
    if (!Visible(cell->gameObject())) continue;
    if (Visible(cell->selectedIcon)) selected = int(i);
    const bool ranged = i > 0 && Visible(cell->weaponIcon->gameObject()) && SpriteOf(cell->weaponIcon).rfind("Ranged", 0) == 0;
    if (!ranged) continue;
    if (Visible(cell->emptyBorder)) {
      Vector2 from, to;
      if (CentreOf(cell->gameObject(), from) && CentreOf(hud->weaponDropArea, to)) {
        DragTo(from, to);
        pressed("drop", 60);
        return;
      }
    } else if (loaded < 0 && cell->amountLabel->text != "0" && !cell->amountLabel->text.empty()) {
      loaded = int(i);
    }
  }
  // Every cell full and something new within reach: the cell with the least in it (not
  // the one held) goes onto the drop area, to make room.
  const bool rowShown = buttons != nullptr && !buttons->lootItems.empty() && Visible(buttons->lootItems[0]->gameObject());
  if (!cellFree && rowShown) {
    int emptiest = -1, least = 0;
    for (size_t i = 1; i < hud->weaponSlots.size(); ++i) {
      WeaponSlot* cell = hud->weaponSlots[i];
      if (int(i) == selected || !Visible(cell->gameObject()) || !Visible(cell->weaponIcon->gameObject())) continue;
      const std::string& t = cell->amountLabel->text;
      const int n = !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) ? std::atoi(t.c_str()) : 0;
      if (emptiest < 0 || n < least) {
        emptiest = int(i);
        least = n;
      }
    }
    Vector2 from, to;
    if (emptiest > 0 && CentreOf(hud->weaponSlots[size_t(emptiest)]->gameObject(), from) && CentreOf(hud->weaponDropArea, to)) {
      DragTo(from, to);
      pressed("drop", 60);
      return;
    }
  }
  const bool selectedLoaded = selected > 0 && !Visible(hud->weaponSlots[size_t(selected)]->emptyBorder);
  if (loaded > 0 && !selectedLoaded && CentreOf(hud->weaponSlots[size_t(loaded)]->gameObject(), c)) {
    TapAt(c);
    pressed("select", 30);
    return;
  }
  // A character in sight: shoot when facing it, strike when it is close.
  if (enemy != nullptr) {
    const double off = std::abs(std::remainder(Heading(me, enemy->at) - SeenYaw(), 360.0));
    const float d = Distance(me, enemy->at);
    if (off < 25 && d < 10 && CentreOf(hud->buttonRanged, c)) {
      TapAt(c, 20);
      pressed("shoot", 24);
      return;
    }
    if (d < 2.5f && CentreOf(hud->buttonMelee, c)) {
      TapAt(c, 20);
      pressed("melee", 30);
      return;
    }
  }
}

// The camera: toward the goal while the way is open; else the player walks the maze
// with a hand on the left wall. Every seven seconds it looks a quarter turn left for an
// opening; when the view stops moving (it walked into something) it turns left, then
// right, then back; heading for a goal it gives way to the wall for a few seconds. A turn
// is a drag on the camera pad, held until the view on screen has turned that far.
void MatchPilot::Steer(bool hasGoal, double goalYaw) {
  EventSystem& events = EventSystem::Current();
  Vector2 pad;
  Rect padRect;
  if (!CentreOf(Control("CameraPad"), pad, &padRect)) return;
  const int64_t f = frame;
  const Vector3 seen = CameraFollow::instance != nullptr ? CameraFollow::instance->transform().position() : Vector3{};
  const double seenYaw = SeenYaw();
  if (f == 1) targetYaw = std::round(seenYaw / 90) * 90;
  const bool toGoal = hasGoal && f >= detourUntil;
  if (toGoal) targetYaw = goalYaw;
  const bool turning = padDown || std::abs(std::remainder(targetYaw - seenYaw, 360.0)) > 10;
  if (turning) {
    settledAt = f;
    lastSeenX = seen.x;
    lastSeenZ = seen.z;
  } else if (f - settledAt >= 60) {
    const float dx = seen.x - lastSeenX, dz = seen.z - lastSeenZ;
    const bool moved = dx * dx + dz * dz >= 0.36f;
    settledAt = f;
    lastSeenX = seen.x;
    lastSeenZ = seen.z;
    if (toGoal) {
      if (!moved) {  // something stands between: along the wall for a while
        detourUntil = f + 300;
        targetYaw = std::round(seenYaw / 90) * 90 - 90;
        stuckTurns = 0;
        probing = false;
      }
    } else if (!moved && probing) {
      targetYaw += 90;  // no opening on the left: on as before
      probing = false;
    } else if (!moved) {
      static constexpr double kTries[] = {-90, 180, 90};
      targetYaw += kTries[stuckTurns % 3];
      ++stuckTurns;
    } else {
      stuckTurns = 0;
      probing = false;
      if (++walkedSeconds >= 7) {
        walkedSeconds = 0;
        targetYaw -= 90;
        probing = true;
      }
    }
    if (!toGoal) targetYaw = std::round(targetYaw / 90) * 90;
  }
  const double turn = std::remainder(targetYaw - seenYaw, 360.0);
  if (!padDown && std::abs(turn) > 10) {
    padX = padRect.x + padRect.width * 0.5f;
    padY = padRect.y + padRect.height * 0.75f;
    events.TouchDown(kPadFinger, {float(padX), float(padY)});
    padDown = true;
  } else if (padDown && std::abs(turn) > 10 && padX > padRect.x + 20 && padX < padRect.xMax() - 20) {
    padX += turn > 0 ? 9 : -9;
    events.TouchMove(kPadFinger, {float(padX), float(padY)});
  } else if (padDown) {
    events.TouchUp(kPadFinger, {float(padX), float(padY)});
    padDown = false;
  }
}

}  // namespace ht
