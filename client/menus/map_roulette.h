// The lobby's map roulette. MapRoulette is its rule: once a match is being prepared,
// map pictures scroll by (their speed grows by `accel` units a second up to `maxSpeed`
// units a second), the picture under the pointer changes every `timeChangeImage`
// seconds through the chosen map group (group 1: maps 1 and 2; group 2: map 3 to the
// catalogue's last), and after `totalTimeCarrusel` seconds it stops on the room's map.
// A room map outside the group would never come round, so the first change after that
// time shows the room's map and stops: the roulette always stops, at the latest
// totalTimeCarrusel plus one change after its start.
//
// PanelRandomMap (data/ui/PanelRandomMap.json) draws it over the lobby and, when it
// stops, hands `waitToClose` to the lobby's start countdown through `onLanded`.
//
//   MapRoulette r;  r.Start(2, 4, 3);  while (!r.Tick(dt)) {}  // r.shown == 3
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "client/menus/panel_transitions.h"

namespace ht {

class Image;
class Text;

struct MapRoulette {
  // Scene values of the lobby's roulette.
  float limitLeft = -900, separation = 360;
  float maxSpeed = 2400, accel = 3000;  // units a second, units a second per second
  float totalTimeCarrusel = 2.5f, timeChangeImage = 0.15f, waitToClose = 1.0f;

  int32_t group = 2, mapCount = 0, roomMap = 0;
  float currentSpeed = 0, currentTimeCarrusel = 0, currentTimeChangeImage = 0;
  int32_t idMapSelected = 0;
  bool selected = false;

  // The group's first map, and the one after `current` in it.
  static int32_t FirstOf(int32_t group);
  static int32_t NextOf(int32_t group, int32_t current, int32_t mapCount);
  bool InGroup(int32_t map) const;
  // The latest time (seconds from the start) it can stop.
  float Bound() const { return totalTimeCarrusel + timeChangeImage; }

  void Start(int32_t mapGroup, int32_t maps, int32_t theRoomMap);
  // One frame: true on the frame it stops.
  bool Tick(float dt);
};

class PanelRandomMap final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelRandomMap";
  static constexpr int kPictures = 5;
  MapRoulette roulette;
  std::function<void(float waitToClose)> onLanded;

  void Bind() override;
  void OnEnable() override;
  // Shows the panel and starts the roulette on the chosen group towards the room's map.
  void StartRandom(int32_t mapGroup, int32_t mapCount, int32_t roomMap);

  // "Map03" and the map's localised name ("MapName003", else the catalogue's name).
  static std::string SpriteOf(int32_t map);
  static std::string NameOf(int32_t map);
  // The line over the roulette (the lobby's start countdown once it has landed).
  void SetCaption(const std::string& text);

 private:
  void DoUpdate();
  void ShowPicture(int index, int32_t map);
  void ShowSelected();
  std::array<Image*, kPictures> pictures{};
  std::array<Text*, kPictures> pictureNames{};
  std::array<float, kPictures> xs{};
  Image* selectedImage = nullptr;
  Text* selectedName = nullptr;
  Text* mapName = nullptr;
  Text* title = nullptr;
  GameObject* mapNameFrame = nullptr;
};

}  // namespace ht
