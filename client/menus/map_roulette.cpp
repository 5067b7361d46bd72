/*
 * Runs the lobby's map roulette and draws it. MapRoulette decides when the picture changes and
 * when it stops, using only the time passed to Tick; PanelRandomMap feeds it frame time, scrolls
 * the row at its speed and shows the chosen map. StartRandom has to come first, since it resets
 * the rule and lays out the row. On landing the panel hides the row, names the map and calls
 * onLanded.
 */
#include "client/menus/map_roulette.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/profile/game_info_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

// ---- the rule ----

int32_t MapRoulette::FirstOf(int32_t group) { return group == 2 ? 3 : 1; }

// Group 2 wraps from the last catalogue index to 3: with 5 maps it goes 3, 4, 3. With 4 maps it
// stays on 3. A current map below 3 also leads to 3, and in group 1 whatever is not 1 leads to 1.
int32_t MapRoulette::NextOf(int32_t group, int32_t current, int32_t mapCount) {
  if (group == 2) return current + 1 <= mapCount - 1 && current >= 3 ? current + 1 : 3;
  return current == 1 ? 2 : 1;
}

bool MapRoulette::InGroup(int32_t map) const {
  // The catalogue's range comes first, so with only 2 maps group 1 holds just map 1. Map 0 is in
  // neither group.
  if (map < 0 || map >= mapCount) return false;
  return group == 2 ? map >= 3 : (map == 1 || map == 2);
}

void MapRoulette::Start(int32_t mapGroup, int32_t maps, int32_t theRoomMap) {
  // Folds every value but 1 into group 2, so callers should read the group field afterwards
  // instead of their own argument.
  group = mapGroup == 1 ? 1 : 2;
  mapCount = maps;
  roomMap = theRoomMap;
  currentSpeed = 0;
  currentTimeCarrusel = 0;
  currentTimeChangeImage = 0;
  idMapSelected = FirstOf(group);
  selected = false;
}

bool MapRoulette::Tick(float dt) {
  // Once stopped it stays stopped until the next Start, so true is returned once a run.
  if (selected) return false;
  // A negative frame time would turn the timers and the speed back.
  dt = std::max(0.0f, dt);
  // Speed and distance per second, so a slow frame rate spins as fast as a quick one.
  currentSpeed = std::min(maxSpeed, currentSpeed + accel * dt);
  bool landed = false;
  currentTimeChangeImage += dt;
  if (currentTimeChangeImage >= timeChangeImage) {
    // Set to zero instead of reduced by the interval, so a long frame gives one change and not
    // several.
    currentTimeChangeImage = 0;
    idMapSelected = NextOf(group, idMapSelected, mapCount);
    // Stopping is considered only at a picture change. If the time is up, the room's map is 5 and
    // the change brings 4, the roulette goes on and stops at the next change.
    if (currentTimeCarrusel > totalTimeCarrusel) {
      // The room's map may lie outside the chosen group (a room made by another
      // selection): it is shown at once instead of waited for.
      if (!InGroup(roomMap)) idMapSelected = roomMap;
      if (idMapSelected == roomMap) landed = selected = true;
    }
  }
  currentTimeCarrusel += dt;
  return landed;
}

// ---- the panel ----

std::string PanelRandomMap::SpriteOf(int32_t map) { return fmt::format("Map{:02}", map); }

// Tries the translation, then the catalogue's name, then gives the key itself, so a caption is not
// left blank for want of a term. Map 3 has the key MapName003.
std::string PanelRandomMap::NameOf(int32_t map) {
  const std::string key = fmt::format("MapName{:03}", map);
  if (Localisation::Current().HasTerm(key)) return Localisation::Current().GetTerm(key);
  if (GameInfoManager::exists()) {
    const auto& maps = GameInfoManager::data().listMaps;
    if (map >= 0 && size_t(map) < maps.size()) return maps[size_t(map)].name;
  }
  return key;
}

void PanelRandomMap::Bind() {
  for (int i = 0; i < kPictures; ++i) {
    pictures[size_t(i)] = Widget<Image>(fmt::format("Strip/Picture{}", i));
    pictureNames[size_t(i)] = Widget<Text>(fmt::format("Strip/Picture{}/Name", i));
  }
  selectedImage = Widget<Image>("Selected");
  selectedName = Widget<Text>("Selected/Name");
  mapName = Widget<Text>("MapNameFrame/MapName");
  mapNameFrame = WidgetObject("MapNameFrame");
  title = Widget<Text>("Title");
}

void PanelRandomMap::SetCaption(const std::string& text) { title->text = text; }

void PanelRandomMap::OnEnable() {
  PanelTransitions::OnEnable();
  hub.On(EventsManager::OnUpdate, {this, &PanelRandomMap::DoUpdate});
}

void PanelRandomMap::ShowPicture(int index, int32_t map) {
  // A new sprite for each picture, carrying only a name; changing a shared one would change every
  // picture that uses it.
  auto sprite = std::make_shared<Sprite>();
  sprite->name = SpriteOf(map);
  pictures[size_t(index)]->sprite = sprite;
  pictureNames[size_t(index)]->text = NameOf(map);
}

void PanelRandomMap::ShowSelected() {
  auto sprite = std::make_shared<Sprite>();
  sprite->name = SpriteOf(roulette.idMapSelected);
  selectedImage->sprite = sprite;
  selectedName->text = NameOf(roulette.idMapSelected);
}

void PanelRandomMap::StartRandom(int32_t mapGroup, int32_t mapCount, int32_t roomMap) {
  Show(0);
  // Must run before the row is filled, which reads the group as Start has settled it.
  roulette.Start(mapGroup, mapCount, roomMap);
  int32_t map = MapRoulette::FirstOf(roulette.group);
  for (int i = 0; i < kPictures; ++i) {
    ShowPicture(i, map);
    map = MapRoulette::NextOf(roulette.group, map, mapCount);
    // Spaced one separation apart from the left limit: -540, -180, 180, 540, 900.
    xs[size_t(i)] = roulette.limitLeft + roulette.separation * float(i + 1);
    // The previous landing hid the pictures, so a second run has to show them again.
    pictures[size_t(i)]->gameObject()->SetActive(true);
  }
  mapNameFrame->SetActive(false);
  title->text = Localisation::Current().GetTerm("MatchmakingChoosingMap");
  ShowSelected();
}

void PanelRandomMap::DoUpdate() {
  if (!isShowing) return;
  const float dt = Time::DeltaTime();
  // The row scrolls left and wraps round: a picture past the left edge goes after the
  // one before it in the list.
  for (int i = 0; i < kPictures; ++i) {
    float& x = xs[size_t(i)];
    x -= roulette.currentSpeed * dt;
    // The one before picture 0 is picture 4, hence the added kPictures, which keeps the index from
    // going negative.
    if (x <= roulette.limitLeft) x = xs[size_t((i + kPictures - 1) % kPictures)] + roulette.separation;
    if (auto* rect = pictures[size_t(i)]->gameObject()->GetComponent<RectTransform>())
      rect->anchoredPosition.x = x;
  }
  if (roulette.selected) return;
  const int32_t before = roulette.idMapSelected;
  const bool landed = roulette.Tick(dt);
  // Redrawn only when something changed. Landing is tested too, because in a group of one map the
  // number stays the same.
  if (roulette.idMapSelected != before || landed) ShowSelected();
  if (!landed) return;
  mapName->text = NameOf(roulette.idMapSelected);
  mapNameFrame->SetActive(true);
  for (Image* p : pictures) p->gameObject()->SetActive(false);
  // Called last, with the panel already in its landed state, and skipped when no one has set it,
  // since calling an empty function throws.
  if (onLanded) onLanded(roulette.waitToClose);
}

}  // namespace ht
