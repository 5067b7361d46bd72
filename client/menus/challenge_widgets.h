// The mission widgets of the match and its results:
//
// - ChallengeItemUI: one mission row (below), bound to a row object of a panel file; on
//   the results screen a row takes no clicks.
// - QuestManager (panel "PanelQuestResults", opened with the results screen): the
//   missions that changed during the match, sorted by what is left to do (least first),
//   three rows a page, with the page label "1/3" and previous / next buttons (clamped to
//   the pages there are); without a changed mission it hides. ChallengesManager fills it
//   (AddChallenge keeps each mission once, with its latest progress; ResetChallenges
//   empties it when play begins).
// - ChallengeCompleteUI (panel "PanelChallengeComplete"): the in-match toast of a
//   finished mission, its text and icon from ChallengesManager; Play moves it in to
//   x = 0 over 1 s (out-back) and, 3 s later, out to its rest x = 823 over 1 s (in-back),
//   then hides it and calls back.
//
// Register() adds both panels to the registry under the given canvas and installs them as
// ChallengesManager's widgets, with the HUD's experience notice for its match events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/menus/panel_registry.h"
#include "client/menus/panel_transitions.h"
#include "client/profile/player_data_base.h"

namespace ht {

class Button;
class CanvasGroup;
class GameObject;
class ParticleSystem;
class Image;
class RectTransform;
class Text;

// The store's screens a menu row leads to: the rewards screen (its missions tab holds the
// rows) and the season-pass pop-up. They belong to the store's screens, which install
// them; a hook not installed does nothing.
struct MissionRowScreens {
  std::function<void()> hideRewards;      // the rewards screen hides
  std::function<void()> rewardsQuestTab;  // the rewards screen's missions tab
  std::function<void()> rewardsPassTab;   // the rewards screen's season-pass tab
  // Opens the pass pop-up: `onBuy(bundle, level, exp)` when the player buys, `onClose`
  // when it closes without.
  std::function<void(std::function<void(bool, int32_t, int32_t)> onBuy, std::function<void()> onClose)>
      openSeasonPassPopUp;
  std::function<void(bool bundle, int32_t level, int32_t exp)> buySeasonPass;  // the pass screen takes over
  static MissionRowScreens& Current();
};

// One mission row, on the row object of a panel file. Setup draws the mission (its two
// faces: the mission or coming soon; text, "progress/target" and its bar, reward, icon,
// the finished mark and background, the pass badge with its lock while the pass is not
// bought, the palette's progress or completed colours, the ready effect once full). In
// the menu a row takes a click: a finished pass-only mission offers the pass; a kid's or
// a horror's mission selects that character and closes the rewards screen; anywhere else
// (the results screen) no row takes a click. Widgets a layout lacks are left alone.
class ChallengeItemUI final : public Component {
 public:
  using Challenge = PlayerDataBase::Challenge;
  GameObject* containerChallenge = nullptr;
  GameObject* containerComingSoon = nullptr;
  CanvasGroup* canvasGroup = nullptr;
  Button* challengeButton = nullptr;
  Image* backImage = nullptr;
  Image* barImage = nullptr;
  Image* iconChallenge = nullptr;
  Image* bottomContainer = nullptr;
  Image* rewardContentImage = nullptr;
  Image* rewardTopBarImage = nullptr;
  Image* rewardBottomBarImage = nullptr;
  Text* descriptionText = nullptr;
  Text* expBarText = nullptr;
  Text* rewardText = nullptr;
  Image* expBarFill = nullptr;
  GameObject* seasonPass = nullptr;
  GameObject* seasonPassLock = nullptr;
  GameObject* checkIcon = nullptr;
  ParticleSystem* claimVFX = nullptr;
  ParticleSystem* readyVFX = nullptr;
  Challenge challenge;

  // Binds the widgets below the row by their names (those the layout has).
  void BindRow();
  void Setup(const Challenge& mission);
  void SetupComingSoon();
  void SetColors(bool completed);
  void SelectChallengeCharacter();
  void SelectChallengeHorror();
  void OnClickChallenge();
  void OnBuySeasonPass(bool bundle, int32_t level, int32_t exp);
  void OnEnable() override;
  // What a press does now: "pass", "kid", "horror" or "" (none).
  const std::string& ClickAction() const { return clickAction; }

 private:
  void RefreshLock();
  void SelectCharacter(bool isKid);
  std::string clickAction;
};

class QuestManager final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelQuestResults";
  static inline QuestManager* instance = nullptr;
  static constexpr int32_t questPerPage = 3;

  // The missions changed during the match: copies (a mission list may be rebuilt by an
  // answer while the match runs), one per mission (by its id and kind).
  static std::vector<PlayerDataBase::Challenge>& updatedChallenges();
  static void AddChallenge(const PlayerDataBase::Challenge& challenge);
  static void ResetChallenges();

  void Bind() override;
  void OnDestroy() override;
  // Sorts the changed missions (least left first) and shows the first page.
  void Setup();
  void SetQuestInPages(int32_t page);
  int32_t currentPage() const { return currentPageR; }
  void currentPage(int32_t page);
  int32_t PageCount() const;
  void NextPage() { currentPage(currentPageR + 1); }
  void PreviusPage() { currentPage(currentPageR - 1); }
  const std::vector<ChallengeItemUI*>& Rows() const { return questItems; }
  std::string PageLabel() const;

 private:
  GameObject* questPagesContainer = nullptr;
  Text* currentPageLabel = nullptr;
  std::vector<ChallengeItemUI*> questItems;
  std::vector<PlayerDataBase::Challenge> shown;  // sorted for this showing
  int32_t currentPageR = 0;
};

class ChallengeCompleteUI final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelChallengeComplete";
  static inline ChallengeCompleteUI* instance = nullptr;
  static constexpr float kRestX = 823;

  void Bind() override;
  void OnDestroy() override;
  void Setup(const PlayerDataBase::Challenge& challenge);
  void Play(std::function<void()> done);
  std::string InfoText() const;
  // The toast's anchored x (kRestX at rest, 0 when in).
  float ToastX() const;
  int32_t toastsPlayed = 0;  // toasts started since the widget was made

 private:
  RectTransform* toast = nullptr;
  Text* infoText = nullptr;
  Image* icon = nullptr;
};

namespace challenge_widgets {
// Adds the results' list under `listParent` and the toast under `toastParent` (a canvas
// over whatever screen may open while a toast is in) and installs them as the mission
// tracker's widgets.
void Register(PanelRegistry& registry, PanelRegistry::Parent listParent, PanelRegistry::Parent toastParent);
// Takes the widgets out of the tracker again (a registry that goes).
void Unregister();
}  // namespace challenge_widgets

}  // namespace ht
