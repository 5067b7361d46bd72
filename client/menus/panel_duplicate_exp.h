// PanelDuplicateExp (data/ui/PanelDuplicateExp.json): the double-experience offer that
// the main menu's play shows instead of starting, every third match played without the
// bonus (Due). One rewarded ad ("DUPLICATE_EXP") asks the backend for three matches of
// double experience; the match starts once its answer is in, or when the player closes
// the offer, once either way and without the offer again. The close button is switched
// off for the first second and then fades in.
//
//   if (PanelDuplicateExp::Due(PlayerPrefs::GetInt("MATCHS_EXP2", 3), remain, force)) ...
#pragma once

#include <cstdint>

#include "client/menus/panel_transitions.h"
#include "platform/engine/sequence.h"
#include "platform/engine/signal.h"

namespace ht {

class CanvasGroup;
class Text;
struct AdReward;

class PanelDuplicateExp final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelDuplicateExp";
  static constexpr const char* kPlacement = "DUPLICATE_EXP";
  // "MATCHS_EXP2" (matches since the offer) above 2, no double match left, and a play
  // that does not forbid the offer.
  static bool Due(int32_t matchesSinceOffer, int32_t matchsRemainExp, bool forceNoShow);

  void Bind() override;
  void OnEnable() override;
  void OnDisable() override;
  void Show(float delay) override;
  void OnClickVideo();
  // The close button, and the end of the ad's profile operation: refresh the menu's
  // badge, start the match without the offer, hide.
  void ButtonClose();

 private:
  void OnReward(const AdReward& reward);
  CanvasGroup* buttonClose = nullptr;
  Text* state = nullptr;
  SequenceHandle closeRoutine;
  ListenerId rewardListener = 0;
};

}  // namespace ht
