#include "client/menus/challenge_widgets.h"

#include <algorithm>

#include "client/foundation/atlas_manager.h"
#include "client/foundation/hub_scope.h"
#include "client/profile/challenges_manager.h"
#include "client/view/world/world_view_hooks.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

// The UI atlas's icon, or a sprite that only names it (a picture the atlas lacks is drawn
// as its name).
std::shared_ptr<const Sprite> MissionIcon(const PlayerDataBase::Challenge& mission) {
  const std::string name = ChallengesManager::GetIconChallenge(mission);
  if (AtlasManager::instance != nullptr)
    if (auto sprite = AtlasManager::instance->GetSprite(Structs::AtlasTypes::UI, name)) return sprite;
  auto named = std::make_shared<Sprite>();
  named->name = name;
  return named;
}

}  // namespace

// ---- one mission row ---------------------------------------------------------------------

void ChallengeItemUI::Setup(const PlayerDataBase::Challenge& mission) {
  challenge = mission;
  row->SetActive(true);
  descriptionText->text = ChallengesManager::GetChallengeTranslate(mission);
  expBarText->text = std::to_string(mission.progress) + "/" + std::to_string(mission.variable);
  rewardText->text = std::to_string(mission.exp) + " XP";
  // Past the target (progress is not capped) the bar shows full.
  const float fill = mission.variable > 0 ? float(mission.progress) / float(mission.variable) : 1.0f;
  expBarFill->fillAmount = std::clamp(fill, 0.0f, 1.0f);
  const bool finished = mission.Finished();
  expBarFill->color = finished ? Color{0.25f, 0.8f, 0.35f, 1} : Color{0.95f, 0.4f, 0.65f, 1};
  iconChallenge->sprite = MissionIcon(mission);
  checkIcon->SetActive(finished);
  // The results' rows are to read, not to press.
  if (challengeButton != nullptr) {
    challengeButton->onClick.Clear();
    challengeButton->interactable = false;
  }
}

// ---- the results list --------------------------------------------------------------------

std::vector<PlayerDataBase::Challenge>& QuestManager::updatedChallenges() {
  static std::vector<PlayerDataBase::Challenge> list;
  return list;
}

void QuestManager::AddChallenge(const PlayerDataBase::Challenge& challenge) {
  auto& list = updatedChallenges();
  for (auto& kept : list)
    if (kept.id == challenge.id && kept.idChallenges == challenge.idChallenges) {
      kept = challenge;  // the same mission again: its latest progress
      return;
    }
  list.push_back(challenge);
}

void QuestManager::ResetChallenges() { updatedChallenges().clear(); }

void QuestManager::Bind() {
  ClaimInstance(instance, this);
  questPagesContainer = Widget<RectTransform>("QuestPages")->gameObject();
  currentPageLabel = Widget<Text>("QuestPages/PageLabel");
  Widget<Button>("QuestPages/ButtonPrevious")->onClick.Add([this] { PreviusPage(); });
  Widget<Button>("QuestPages/ButtonNext")->onClick.Add([this] { NextPage(); });
  questItems.clear();
  for (int i = 0; i < questPerPage; ++i) {
    const std::string at = "QuestPages/Row" + std::to_string(i);
    ChallengeItemUI item;
    item.row = Widget<RectTransform>(at)->gameObject();
    item.challengeButton = item.row->GetComponent<Button>();
    item.descriptionText = Widget<Text>(at + "/Description");
    item.expBarText = Widget<Text>(at + "/Progress");
    item.rewardText = Widget<Text>(at + "/Reward");
    item.expBarFill = Widget<Image>(at + "/Bar/Fill");
    item.iconChallenge = Widget<Image>(at + "/Icon");
    item.checkIcon = Widget<RectTransform>(at + "/Check")->gameObject();
    questItems.push_back(item);
  }
}

void QuestManager::OnDestroy() {
  ReleaseInstance(instance, this);
  PanelTransitions::OnDestroy();
}

int32_t QuestManager::PageCount() const {
  return int32_t((shown.size() + size_t(questPerPage) - 1) / size_t(questPerPage));
}

std::string QuestManager::PageLabel() const { return currentPageLabel != nullptr ? currentPageLabel->text : ""; }

void QuestManager::Setup() {
  shown = updatedChallenges();
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return a.variable - a.progress < b.variable - b.progress;
  });
  currentPageR = 0;
  SetQuestInPages(0);
}

void QuestManager::SetQuestInPages(int32_t page) {
  if (shown.empty()) {
    questPagesContainer->SetActive(false);
    gameObject()->SetActive(false);
    return;
  }
  questPagesContainer->SetActive(true);
  gameObject()->SetActive(true);
  currentPageLabel->text = std::to_string(page + 1) + "/" + std::to_string(PageCount());
  for (size_t i = 0; i < questItems.size(); ++i) {
    const size_t at = i + size_t(page) * questItems.size();
    if (at < shown.size()) questItems[i].Setup(shown[at]);
    else questItems[i].row->SetActive(false);
  }
}

void QuestManager::currentPage(int32_t page) {
  const int32_t clamped = std::clamp(page, 0, std::max(PageCount() - 1, 0));
  if (clamped == currentPageR) return;
  currentPageR = clamped;
  SetQuestInPages(clamped);
}

// ---- the toast -------------------------------------------------------------------------------

void ChallengeCompleteUI::Bind() {
  ClaimInstance(instance, this);
  toast = Widget<RectTransform>("Toast");
  infoText = Widget<Text>("Toast/Info");
  icon = Widget<Image>("Toast/Icon");
  toast->anchoredPosition.x = kRestX;
}

void ChallengeCompleteUI::OnDestroy() {
  ReleaseInstance(instance, this);
  PanelTransitions::OnDestroy();
}

void ChallengeCompleteUI::Setup(const PlayerDataBase::Challenge& challenge) {
  infoText->text = ChallengesManager::GetChallengeTranslate(challenge);
  icon->sprite = MissionIcon(challenge);
}

std::string ChallengeCompleteUI::InfoText() const { return infoText != nullptr ? infoText->text : ""; }

float ChallengeCompleteUI::ToastX() const { return toast != nullptr ? toast->anchoredPosition.x : kRestX; }

void ChallengeCompleteUI::Play(std::function<void()> done) {
  ++toastsPlayed;
  if (!isShowing) Show(0);
  RectTransform* rect = toast;
  const auto x = [rect] { return rect->anchoredPosition.x; };
  const auto setX = [rect](float v) { rect->anchoredPosition.x = v; };
  Tweens::To(x, setX, 0.0f, 1.0f)->SetEase(Ease::OutBack)->SetTarget(rect);
  Ref<ChallengeCompleteUI> self(this);
  Tweens::To(x, setX, kRestX, 1.0f)
      ->SetEase(Ease::InBack)
      ->SetDelay(3.0f)  // started with the move in: out from 3 s, gone at 4 s
      ->SetTarget(rect)
      ->OnComplete([self, done = std::move(done)] {
        if (self && self->isShowing) self->Hide();
        if (done) done();  // may show the next one at once
      });
}

void challenge_widgets::Register(PanelRegistry& registry, PanelRegistry::Parent listParent,
                                 PanelRegistry::Parent toastParent) {
  registry.Add<QuestManager>(QuestManager::kPanel, std::move(listParent));
  registry.Add<ChallengeCompleteUI>(ChallengeCompleteUI::kPanel, std::move(toastParent));
  ChallengesManager::ui.addToResults = [](const PlayerDataBase::Challenge& c) { QuestManager::AddChallenge(c); };
  ChallengesManager::ui.resetResults = [] { QuestManager::ResetChallenges(); };
  ChallengesManager::ui.addExp = [](int32_t amount) {
    if (const auto& add = WorldViewHooks::Current().addExp) add(amount);
  };
  ChallengesManager::ui.showToast = [](const PlayerDataBase::Challenge& c, std::function<void()> done) {
    auto* toast = PanelRegistry::Get().Instance<ChallengeCompleteUI>(ChallengeCompleteUI::kPanel);
    if (toast == nullptr) return false;
    toast->Setup(c);
    toast->Play(std::move(done));
    return true;
  };
}

void challenge_widgets::Unregister() {
  ChallengesManager::ui = {};
  QuestManager::ResetChallenges();
}

}  // namespace ht
