// What the world's views ask of the HUD, the analytics and the notifications around them.
// The HUD and the services wiring fill these in; unset hooks do nothing (and the wait panel
// reads as hidden), so the views also work in tests and headless tools. One set per engine.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;

// Where the local player did something, for the analytics ("game_interactuable", "game_hide").
struct MatchPlaceReport {
  std::string type;     // "Chest", "Locker", "Closet"
  std::string mapZone;  // the zone's name
  int32_t time = 0;     // whole seconds of the match time left
  int32_t x = 0, y = 0, z = 0;
  int32_t health = 0;
};

struct WorldViewHooks {
  // The in-match wait panel (fades over the switch to the hideout camera).
  std::function<void(float fadeSeconds)> showWaitPanel;
  std::function<void()> hideWaitPanel;
  std::function<float()> waitPanelFadeTime;
  // The match time left in seconds (the HUD's clock).
  std::function<float()> timeLeftGame;
  std::function<void(const MatchPlaceReport&)> interactAnalytics;  // "game_interactuable"
  std::function<void(const MatchPlaceReport&)> hideAnalytics;      // "game_hide"
  // The portal's analytics, HUD compass and messages.
  std::function<void()> portalOpeningAnalytics, portalReadyAnalytics;
  std::function<void(Vector3 portal, bool enable)> enableCompass;
  std::function<void(const std::string&)> showTimeNotification, showFinalTimeNotification;
  std::function<void(const std::string&, float duration, bool overridePrevious, float y)> showNotification;
  // The HUD's experience gain.
  std::function<void(int amount)> addExp;

  // The report for `character` read from `frame` (zone, position, health, time).
  MatchPlaceReport Place(const Frame& frame, EntityRef character, std::string type) const;
  static WorldViewHooks& Current();
};

}  // namespace ht
