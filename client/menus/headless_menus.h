// HeadlessMenus: what the directors ask of the menu screens (MenuPanels), answered by the
// panels of the registry: the terms, the main menu, the top bar, the character preview
// caption, the lobby and the shared message box, which takes over the online layer's
// alerts (OnlineAlerts). Each panel is a file under data/ui/ and a class of
// menu_screens.h / panel_show_message.h / panel_matchmaking.h; RegisterMenuPanels adds
// them to the registry, one line each.
//
//   RegisterMenuPanels(PanelRegistry::Get());
//   static HeadlessMenus menus;  MenuPanels::Install(&menus);  menus.InstallAlerts();
#pragma once

#include <string>
#include <vector>

#include "client/online/flow/menu_panels.h"
#include "client/online/online_alerts.h"

namespace ht {

class Button;
class GameObject;
class PanelRegistry;

// The menus' panels and the canvases they go under.
void RegisterMenuPanels(PanelRegistry& registry);

class HeadlessMenus final : public MenuPanels {
 public:
  // Installs the message box as the online layer's alert dialog, the reconnect overlay
  // and the wait overlay.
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

  // The open message box's title, empty when none.
  std::string MessageTitle() const;

 private:
  void ShowAlert(const OnlineAlert& alert);
};

}  // namespace ht
