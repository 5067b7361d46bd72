// HeadlessMenus: the menu screens the directors drive, in a plain form drawn on the UI
// canvas, until the menus' own screens replace them: the terms screen (its accept button
// stores the choice), the main menu with its play button, the top bar, the character
// preview caption, the lobby (PanelMatchmaking) and the shared message box, which takes
// over the online layer's alerts (OnlineAlerts). Screens live under the canvases of the
// scene that shows them and go with it.
//
//   static HeadlessMenus menus;  MenuPanels::Install(&menus);  menus.InstallAlerts();
#pragma once

#include <string>
#include <vector>

#include "client/online/flow/menu_panels.h"
#include "client/online/online_alerts.h"
#include "platform/engine/object.h"

namespace ht {

class Button;
class GameObject;
class PanelMatchmaking;
class Text;

class HeadlessMenus final : public MenuPanels {
 public:
  // Installs the message box as the online layer's alert dialog.
  void InstallAlerts();

  void ShowTerms(GameObject* splashCanvas) override;
  void MainSetup() override;
  void MainSetupPopup() override {}
  void MainShow(float delay) override;
  void MainShowAnim() override { MainShow(0); }
  void MainHideAnim() override;
  void MainRefresh() override;
  void MainStartGame(bool forceNoShowDuplicate, bool replay) override;
  void TopShow(float delay) override;
  void TopShowAnim() override { TopShow(0); }
  void TopHideAnim() override;
  void CharacterMenuSetup() override { MainRefresh(); }
  void CharacterMenuShow(bool shown) override;
  bool MatchmakingExists() const override;
  void MatchmakingShow(MatchmakingType type) override;
  void MatchmakingHide() override;

  // The play button's road: the version feed must allow online play; a first solo match
  // (no games played) is local against bots on map 3, any other opens the lobby.
  static void StartGame(bool replay);

  // What is on screen now, for input sources and screenshots.
  bool TermsShown() const;
  bool MainShown() const;
  bool LobbyShown() const;
  bool MessageShown() const;
  Button* TermsAcceptButton() const;
  Button* PlayButton() const;
  // The buttons of the top-most open message box, in order.
  std::vector<Button*> MessageButtons() const;
  // The open message box's title term (or text), empty when none.
  std::string MessageTitle() const;

 private:
  GameObject* MenuCanvas() const;
  GameObject* FrontCanvas() const;
  void ShowAlert(const OnlineAlert& alert);

  Ref<GameObject> terms, termsAccept, main, play, modeLabel, top, topLabel, preview, lobby;
  std::vector<Ref<GameObject>> messages;
};

}  // namespace ht
