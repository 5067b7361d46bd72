/*
 * Offers double experience for a watched ad before a match, then hands over to the match start.
 * The panel listens for ad rewards only while enabled; a matching reward sends its token to the
 * player manager, whose answer closes the offer. The close button and that answer both end in
 * ButtonClose, which refreshes the menu and starts the match.
 */
#include "client/menus/panel_duplicate_exp.h"

#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/panel_registry.h"
#include "client/online/flow/menu_panels.h"
#include "client/profile/player_manager.h"
#include "client/services/ads_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

bool PanelDuplicateExp::Due(int32_t matchesSinceOffer, int32_t matchsRemainExp, bool forceNoShow) {
  // With no double match left, a count of 3 makes the offer due and a count of 2 does not; one
  // remaining double match or a forced start rules it out at any count.
  return matchesSinceOffer > 2 && matchsRemainExp <= 0 && !forceNoShow;
}

void PanelDuplicateExp::Bind() {
  buttonClose = Widget<CanvasGroup>("Window/ButtonClose");
  state = Widget<Text>("Window/State");
  Widget<Button>("Window/ButtonVideo")->onClick.Add([this] { OnClickVideo(); });
  Widget<Button>("Window/ButtonClose")->onClick.Add([this] { ButtonClose(); });
}

void PanelDuplicateExp::OnEnable() {
  PanelTransitions::OnEnable();
  rewardListener = AdsBridge::OnGetReward.Add([this](const AdReward& r) { OnReward(r); });
}

void PanelDuplicateExp::OnDisable() {
  AdsBridge::OnGetReward.Remove(rewardListener);
  rewardListener = 0;
  PanelTransitions::OnDisable();
}

void PanelDuplicateExp::Show(float delay) {
  PanelTransitions::Show(delay);
  state->text.clear();
  // Switched off for the first second, so a hurried tap cannot skip the offer.
  buttonClose->gameObject()->SetActive(false);
  buttonClose->alpha = 0;
  // Stops the fade of an earlier showing, so that two sequences never drive the button's alpha
  // together.
  StopSequence(closeRoutine);
  closeRoutine = StartSequence(FadeInAfter(buttonClose, 1.0f, 0.4f));
}

void PanelDuplicateExp::OnClickVideo() {
  UiTouchReport::Report("ads_watch_exp");
  state->text = "watching the ad...";
  // Recorded before the ad is requested, because OnReward compares the reward with this panel's
  // instance id.
  AdsBridge::currentPanel = static_cast<int32_t>(InstanceId());
  EventsManager::CastOnWatchAd(true, kPlacement);
}

void PanelDuplicateExp::OnReward(const AdReward& reward) {
  // Rewards reach every listener, so one meant for another placement or panel, or arriving after
  // the offer closed, is ignored here.
  if (!isShowing || !reward.For(kPlacement, static_cast<int32_t>(InstanceId()))) return;
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) return;
  state->text = "...";
  // The panel is made once and kept, so the answer finds it by name.
  player->DuplicateExpAds(reward.token, [] {
    if (auto* offer = PanelRegistry::Get().Instance<PanelDuplicateExp>(kPanel, false)) offer->ButtonClose();
  });
}

void PanelDuplicateExp::ButtonClose() {
  // Once: the close button and the ad's answer may both come.
  if (!isShowing) return;
  Hide();
  MenuPanels::Get().MainRefresh();  // the double-experience badge
  MenuPanels::Get().MainStartGame(true, false);
}

}  // namespace ht
