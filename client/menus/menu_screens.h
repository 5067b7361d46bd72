// The menu's own screens on the panel base, each bound to its file under data/ui/:
//   PanelTermsPolicy: the terms; its accept button stores the choice ("PRIVACY_POLICY",
//     "SET_AGE"), sets the app object's acceptedTerms and hides the screen.
//   PanelMain: the main menu: title, the selected characters, the mode and the player,
//     the map group, the modes button (PanelGameModes), the map-group button
//     (PanelMapSelector) and the play button, whose press goes through
//     MenuDirector::ShowPanel to StartGame, and the double-experience badge with a mark
//     per double match left.
//   PanelTop: the top bar with the nickname and the player's coins, gems and trophies,
//     redrawn whenever the profile's coins or gems change while it is shown.
#pragma once

#include "client/menus/panel_transitions.h"

namespace ht {

class Button;
class Image;
class Text;

class PanelTermsPolicy final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelTermsPolicy";
  void Bind() override;
  void Accept();
};

class PanelMain final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelMain";
  void Bind() override;
  void Refresh();
  void ShowCharacterPreview(bool shown);
  // The play button's road: the version feed must allow online play; a first solo match
  // (no games played) is local against bots on map 3; every third match without double
  // experience shows its offer instead (unless `forceNoShowDuplicate`: the offer's own
  // start); any other opens the lobby.
  static void StartGame(bool replay, bool forceNoShowDuplicate = false);
  // The map group chosen on the hub ("MAPSELECTION": 1 maps 1 and 2, 2 map 3 on).
  static void UpdateMapInfo(int32_t mapGroup);

 private:
  Text* mode = nullptr;
  Text* mapInfo = nullptr;
  Image* mapButton = nullptr;
  Text* preview = nullptr;
  Text* duplicateExp = nullptr;
};

class PanelTop final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelTop";
  void Bind() override;
  void OnEnable() override;
  void Refresh();

 private:
  void OnAmount(int32_t) { Refresh(); }
  Text* resources = nullptr;
  Text* nickname = nullptr;
};

}  // namespace ht
