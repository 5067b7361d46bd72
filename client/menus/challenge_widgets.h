// The mission widgets of the match and its results:
//
// - ChallengeItemUI: one mission row (icon, description, progress "p/v" with its bar,
//   reward, the finished mark), bound to a row object of a panel file; on the results
//   screen a row takes no clicks.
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
class GameObject;
class Image;
class RectTransform;
class Text;

struct ChallengeItemUI {
  GameObject* row = nullptr;
  Text* descriptionText = nullptr;
  Text* expBarText = nullptr;
  Text* rewardText = nullptr;
  Image* expBarFill = nullptr;
  Image* iconChallenge = nullptr;
  GameObject* checkIcon = nullptr;
  Button* challengeButton = nullptr;
  PlayerDataBase::Challenge challenge;

  void Setup(const PlayerDataBase::Challenge& mission);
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
  const std::vector<ChallengeItemUI>& Rows() const { return questItems; }
  std::string PageLabel() const;

 private:
  GameObject* questPagesContainer = nullptr;
  Text* currentPageLabel = nullptr;
  std::vector<ChallengeItemUI> questItems;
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
