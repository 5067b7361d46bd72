// MenuPanels: what the start-up sequence and the menu director ask of the menu screens
// (the terms screen, the main menu, the top bar, the character preview, the lobby and the
// end-of-match screens). The menus install their screens at start-up; until they do, every
// call does nothing and the queries answer "not shown", so the directors run without
// screens.
//
//   MenuPanels::Install(&myScreens);
//   MenuPanels::Get().MainSetup();
#pragma once

#include <cstdint>

namespace ht {

class GameObject;

class MenuPanels {
 public:
  enum class MatchmakingType : int32_t { Public = 0, Private = 1 };
  virtual ~MenuPanels() = default;

  // The terms screen, created under the splash canvas; its accept button stores the
  // choice, sets the app object's acceptedTerms and hides the screen.
  virtual void ShowTerms(GameObject* splashCanvas) { (void)splashCanvas; }

  // The main menu.
  virtual void MainSetup() {}
  virtual void MainSetupPopup() {}
  virtual void MainShow(float delay) { (void)delay; }
  virtual void MainShowAnim() {}
  virtual void MainHideAnim() {}
  // The mode icon, the play button and the map selector.
  virtual void MainRefresh() {}
  // The play path of the main menu (after its checks), as from the play button.
  virtual void MainStartGame(bool forceNoShowDuplicate, bool replay) {
    (void)forceNoShowDuplicate;
    (void)replay;
  }
  virtual void HidePartyInvite() {}
  virtual void RemovePartyPartner() {}

  // The top bar.
  virtual void TopShow(float delay) { (void)delay; }
  virtual void TopShowAnim() {}
  virtual void TopHideAnim() {}

  // The 3D character preview.
  virtual void CharacterMenuSetup() {}
  virtual void CharacterMenuShow(bool shown) { (void)shown; }

  // The lobby.
  virtual bool MatchmakingExists() const { return false; }
  virtual void MatchmakingShow(MatchmakingType type) { (void)type; }
  virtual void MatchmakingHide() {}

  // The end-of-match screens: end screen, result screen, winner banner.
  virtual bool GameOverShown() const { return false; }
  virtual bool ResumeOverShown() const { return false; }
  virtual void HideGameOver() {}
  virtual void HideResumeOver() {}
  virtual void HideWinOver() {}

  static MenuPanels& Get();
  static void Install(MenuPanels* panels);  // null: none again
};

}  // namespace ht
