/*
 * Draws mission rows, pages through the missions changed in a match and slides in a toast for a
 * finished one. ChallengesManager drives this through the hooks that Register installs:
 * addToResults collects copies in a static list, which QuestManager::Setup later sorts and deals
 * out to its rows, and showToast fetches the toast panel, fills it and plays it. Rows reach the
 * store's screens through the MissionRowScreens hooks, each tested before it is called. Bind must
 * run before a panel's Setup, which writes to the widgets found there.
 */
#include "client/menus/challenge_widgets.h"

#include <algorithm>

#include "client/foundation/atlas_manager.h"
#include "client/foundation/hub_scope.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/ui_palette.h"
#include "client/online/game_manager.h"
#include "client/profile/player_manager.h"
#include "client/profile/challenges_manager.h"
#include "client/view/world/world_view_hooks.h"
#include "platform/engine/game_object.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

// The UI atlas's sprite, or one that only names it (a picture the atlas lacks is drawn as
// its name).
std::shared_ptr<const Sprite> NamedSprite(const std::string& name) {
  if (AtlasManager::instance != nullptr)
    if (auto sprite = AtlasManager::instance->GetSprite(Structs::AtlasTypes::UI, name)) return sprite;
  // Callers can assign the result without a check: a miss gives a new sprite that has a name, not
  // null.
  auto named = std::make_shared<Sprite>();
  named->name = name;
  return named;
}

std::shared_ptr<const Sprite> MissionIcon(const PlayerDataBase::Challenge& mission) {
  return NamedSprite(ChallengesManager::GetIconChallenge(mission));
}

}  // namespace

// ---- one mission row ---------------------------------------------------------------------

MissionRowScreens& MissionRowScreens::Current() {
  // Made on the first call and shared by all rows. Callers ask for it when they need a hook, so
  // hooks installed after a row was bound still work.
  static MissionRowScreens screens;
  return screens;
}

// Looks each widget up by its path and leaves the field null where the path is missing. Setup
// tests the optional ones, but writes straight to the description, progress and reward texts, the
// bar fill, the icon and the check mark, so a layout must have those six.
void ChallengeItemUI::BindRow() {
  GameObject* row = gameObject();
  const auto find = [row](const char* path) -> GameObject* {
    Transform* t = row->transform().Find(path);
    return t != nullptr ? t->gameObject() : nullptr;
  };
  const auto image = [&](const char* path) -> Image* {
    GameObject* o = find(path);
    return o != nullptr ? o->GetComponent<Image>() : nullptr;
  };
  const auto text = [&](const char* path) -> Text* {
    GameObject* o = find(path);
    return o != nullptr ? o->GetComponent<Text>() : nullptr;
  };
  const auto effect = [&](const char* path) -> ParticleSystem* {
    GameObject* o = find(path);
    if (o == nullptr) return nullptr;
    auto* vfx = o->GetComponent<ParticleSystem>();
    // An object without a particle system gets one, so the result is null only when the object
    // itself is missing.
    return vfx != nullptr ? vfx : o->AddComponent<ParticleSystem>();
  };
  // A row without the two faces is its own mission face.
  containerChallenge = find("Challenge") != nullptr ? find("Challenge") : row;
  containerComingSoon = find("ComingSoon");
  canvasGroup = row->GetComponent<CanvasGroup>();
  challengeButton = row->GetComponent<Button>();
  backImage = row->GetComponent<Image>();
  // With a separate mission face the fill is looked up as "Challenge/Bar/Fill", without one as
  // "Bar/Fill".
  const std::string face = containerChallenge == row ? "" : "Challenge/";
  const auto at = [&face](const char* name) { return face + name; };
  barImage = image(at("Bar").c_str());
  expBarFill = image(at("Bar/Fill").c_str());
  iconChallenge = image(at("Icon").c_str());
  bottomContainer = image(at("Bottom").c_str());
  rewardContentImage = image(at("RewardContent").c_str());
  rewardTopBarImage = image(at("RewardContent/TopBar").c_str());
  rewardBottomBarImage = image(at("RewardContent/BottomBar").c_str());
  descriptionText = text(at("Description").c_str());
  expBarText = text(at("Progress").c_str());
  rewardText = text(at("Reward").c_str());
  seasonPass = find(at("SeasonPass").c_str());
  seasonPassLock = find(at("SeasonPass/Lock").c_str());
  checkIcon = find(at("Check").c_str());
  claimVFX = effect(at("ClaimVFX").c_str());
  readyVFX = effect(at("ReadyVFX").c_str());
}

void ChallengeItemUI::Setup(const PlayerDataBase::Challenge& mission) {
  // The click handlers run long after this call and read the mission from this copy.
  challenge = mission;
  gameObject()->SetActive(true);
  containerChallenge->SetActive(true);
  if (containerComingSoon != nullptr) containerComingSoon->SetActive(false);
  descriptionText->text = ChallengesManager::GetChallengeTranslate(mission);
  expBarText->text = std::to_string(mission.progress) + "/" + std::to_string(mission.variable);
  rewardText->text = std::to_string(mission.exp) + " XP";
  // Past the target (progress is not capped) the bar shows full.
  const float fill = mission.variable > 0 ? float(mission.progress) / float(mission.variable) : 1.0f;
  // Progress 12 of 10 gives 1.2 and is drawn as 1.0. A target of 0 counts as full, which also
  // avoids dividing by zero.
  expBarFill->fillAmount = std::clamp(fill, 0.0f, 1.0f);
  if (seasonPass != nullptr) seasonPass->SetActive(mission.withBattlePass);
  RefreshLock();
  // The fill lies below the bar in the layout, so a pass mission hides both and shows its badge
  // instead.
  if (barImage != nullptr) barImage->gameObject()->SetActive(!mission.withBattlePass);
  const bool finished = mission.Finished();
  iconChallenge->sprite = MissionIcon(mission);
  checkIcon->SetActive(finished);
  if (backImage != nullptr) backImage->sprite = NamedSprite(finished ? "BgSeasonPassCompleted" : "BgSeasonPass");
  SetColors(finished);
  if (readyVFX != nullptr) {
    if (fill >= 1.0f) readyVFX->Play();
    else readyVFX->Stop();
  }
  // Rows are reused from page to page. The old action and handler go first, or a press would also
  // act for the mission drawn before; the button then stays off until a case below sets an action.
  clickAction.clear();
  if (challengeButton == nullptr) return;
  challengeButton->onClick.Clear();
  challengeButton->interactable = false;
  const GameManager* game = GameManager::instance;
  if (game == nullptr || game->gameState != GameManager::GameState::Menu) return;
  using ParamType = PlayerDataBase::Challenge::ParamType;
  // The pass case comes first, so a finished pass mission about a horror offers the pass. An
  // unfinished one falls through and still selects its character.
  if (mission.withBattlePass && finished) {
    clickAction = "pass";
    challengeButton->onClick.Add([this] { OnClickChallenge(); });
  } else if (mission.param1Type == ParamType::Horror) {
    clickAction = "horror";
    challengeButton->onClick.Add([this] { SelectChallengeHorror(); });
  } else if (mission.param1Type == ParamType::Kid) {
    clickAction = "kid";
    challengeButton->onClick.Add([this] { SelectChallengeCharacter(); });
  }
  challengeButton->interactable = !clickAction.empty();
}

void ChallengeItemUI::SetupComingSoon() {
  gameObject()->SetActive(true);
  // A row without this face keeps what it last drew.
  if (containerComingSoon == nullptr) return;
  containerChallenge->SetActive(false);
  containerComingSoon->SetActive(true);
}

void ChallengeItemUI::SetColors(bool completed) {
  const UIParameters& palette = ui_palette::Get();
  // Picks one of two palette entries by name and skips widgets the layout lacks. The background is
  // not coloured here; Setup swaps its sprite.
  const auto paint = [&palette, completed](Graphic* g, const char* done, const char* going) {
    if (g != nullptr) g->color = palette.Get(completed ? done : going);
  };
  paint(barImage, "completedBarColor", "progressBarColor");
  paint(bottomContainer, "completedBottomContainerColor", "progressBottomContainerColor");
  paint(rewardContentImage, "completedRewardContentColor", "progressRewardContentColor");
  paint(rewardTopBarImage, "completedRewardTopBarColor", "progressRewardTopBarColor");
  paint(rewardBottomBarImage, "completedRewardBottomBarColor", "progressRewardBottomBarColor");
  paint(descriptionText, "completedTextColor", "progressTextColor");
  paint(rewardText, "completedTextColor", "progressTextColor");
  paint(expBarFill, "completedFillColor", "progressFillColor");
}

// The pass may be bought while the row is switched off, so the lock is worked out again on each
// return, without a new Setup.
void ChallengeItemUI::OnEnable() { RefreshLock(); }

void ChallengeItemUI::RefreshLock() {
  if (seasonPassLock == nullptr) return;
  const PlayerManager* player = PlayerManager::instance;
  // Without a player profile the lock shows, as if the pass were not bought.
  seasonPassLock->SetActive(player == nullptr || !player->data.seasonManager.currentSeason.purchased);
}

void ChallengeItemUI::SelectChallengeCharacter() { SelectCharacter(true); }
void ChallengeItemUI::SelectChallengeHorror() { SelectCharacter(false); }

void ChallengeItemUI::SelectCharacter(bool isKid) {
  using ParamType = PlayerDataBase::Challenge::ParamType;
  PlayerManager* player = PlayerManager::instance;
  const MissionRowScreens& screens = MissionRowScreens::Current();
  // The mission's parameter is an id of the wanted side only if its type matches; otherwise id 0
  // is asked for.
  const int32_t id = challenge.param1Type == (isKid ? ParamType::Kid : ParamType::Horror) ? challenge.param1 : 0;
  // Looks the hook up when it runs, not when it is made, because it is handed on to the profile.
  const auto hideRewards = [] {
    if (const auto& hide = MissionRowScreens::Current().hideRewards) hide();
  };
  // With no profile, or with the character already selected, there is nothing to change and the
  // rewards screen just closes.
  if (player == nullptr || id == (isKid ? player->data.kidSelected : player->data.horrorSelected)) {
    if (screens.hideRewards) screens.hideRewards();
    return;
  }
  // The profile announces the new selection (CastChangeCharacterSelected) once it is taken.
  player->ChangeSelectedCharacter(isKid, id, hideRewards);
}

void ChallengeItemUI::OnClickChallenge() {
  UiTouchReport::Report("missiones_VIPcompleted");
  const MissionRowScreens& screens = MissionRowScreens::Current();
  if (!screens.openSeasonPassPopUp) return;
  // The row may be gone by the time the player buys, so the callback holds a Ref and tests it. The
  // close callback needs no row and captures none.
  Ref<ChallengeItemUI> self(this);
  screens.openSeasonPassPopUp(
      [self](bool bundle, int32_t level, int32_t exp) {
        if (self) self->OnBuySeasonPass(bundle, level, exp);
      },
      [] {
        if (const auto& quests = MissionRowScreens::Current().rewardsQuestTab) quests();
      });
}

void ChallengeItemUI::OnBuySeasonPass(bool bundle, int32_t level, int32_t exp) {
  UiTouchReport::Report(bundle ? "missiones_VIPcompleted_buyHPB" : "missiones_VIPcompleted_buyHP");
  const MissionRowScreens& screens = MissionRowScreens::Current();
  // The pass tab opens before the purchase is handed over.
  if (screens.rewardsPassTab) screens.rewardsPassTab();
  if (screens.buySeasonPass) screens.buySeasonPass(bundle, level, exp);
}

// ---- the results list --------------------------------------------------------------------

std::vector<PlayerDataBase::Challenge>& QuestManager::updatedChallenges() {
  // Static, so missions can be collected during the match whether or not the results panel exists
  // yet.
  static std::vector<PlayerDataBase::Challenge> list;
  return list;
}

void QuestManager::AddChallenge(const PlayerDataBase::Challenge& challenge) {
  auto& list = updatedChallenges();
  // Both id and idChallenges must match; the same id under another kind is a separate entry. A
  // repeat is replaced in place, so the list keeps the order of first arrival, which later settles
  // ties in the sort.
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
  // SetQuestInPages takes its page size from this list while PageCount uses questPerPage, so the
  // list must end up with exactly that many rows.
  questItems.clear();
  for (int i = 0; i < questPerPage; ++i) {
    const std::string at = "QuestPages/Row" + std::to_string(i);
    // What every row needs (a missing one is named); the rest is bound where the row has it.
    Widget<Text>(at + "/Description");
    Widget<Text>(at + "/Progress");
    Widget<Text>(at + "/Reward");
    Widget<Image>(at + "/Bar/Fill");
    Widget<Image>(at + "/Icon");
    Widget<RectTransform>(at + "/Check");
    GameObject* row = Widget<RectTransform>(at)->gameObject();
    auto* item = row->GetComponent<ChallengeItemUI>();
    if (item == nullptr) item = row->AddComponent<ChallengeItemUI>();
    item->BindRow();
    questItems.push_back(item);
  }
}

void QuestManager::OnDestroy() {
  ReleaseInstance(instance, this);
  PanelTransitions::OnDestroy();
}

int32_t QuestManager::PageCount() const {
  // Rounds up: 7 missions give (7 + 2) / 3 = 3 pages, 6 give 2 and none gives 0.
  return int32_t((shown.size() + size_t(questPerPage) - 1) / size_t(questPerPage));
}

std::string QuestManager::PageLabel() const { return currentPageLabel != nullptr ? currentPageLabel->text : ""; }

void QuestManager::Setup() {
  // Works on a copy, so missions added later do not move the rows of this showing.
  shown = updatedChallenges();
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    // 8 of 10 leaves 2 and comes before 3 of 10, which leaves 7. Progress past the target gives a
    // negative rest and comes first.
    return a.variable - a.progress < b.variable - b.progress;
  });
  currentPageR = 0;
  // Called directly because currentPage(0) returns without drawing when page 0 is already current.
  SetQuestInPages(0);
}

void QuestManager::SetQuestInPages(int32_t page) {
  // Switches off the panel's own object too; a later Setup with missions switches it on again
  // below.
  if (shown.empty()) {
    questPagesContainer->SetActive(false);
    gameObject()->SetActive(false);
    return;
  }
  questPagesContainer->SetActive(true);
  gameObject()->SetActive(true);
  currentPageLabel->text = std::to_string(page + 1) + "/" + std::to_string(PageCount());
  for (size_t i = 0; i < questItems.size(); ++i) {
    // Row 2 of page 1 shows index 2 + 1 * 3 = 5. With five missions that is past the end, and the
    // row is hidden.
    const size_t at = i + size_t(page) * questItems.size();
    if (at < shown.size()) questItems[i]->Setup(shown[at]);
    else questItems[i]->gameObject()->SetActive(false);
  }
}

void QuestManager::currentPage(int32_t page) {
  // The inner max keeps the upper bound from falling to -1 when there are no pages. With 3 pages,
  // a step on from page 2 asks for 3, is clamped back to 2 and redraws nothing.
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
  // The toast moves in during the first second, stands still until 3 s and is out at 4 s. Both
  // tweens drive the same x, so a delay shorter than the move in would make them overlap.
  Tweens::To(x, setX, kRestX, 1.0f)
      ->SetEase(Ease::InBack)
      ->SetDelay(3.0f)  // started with the move in: out from 3 s, gone at 4 s
      ->SetTarget(rect)
      ->OnComplete([self, done = std::move(done)] {
        // Hiding must come before done: done may start the next toast, and a later Hide would take
        // that one away. done runs even when the widget is gone or no longer showing.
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
  // The HUD's hook is looked up for each notice, so it may be installed after this call; until
  // then the notice is dropped.
  ChallengesManager::ui.addExp = [](int32_t amount) {
    if (const auto& add = WorldViewHooks::Current().addExp) add(amount);
  };
  ChallengesManager::ui.showToast = [](const PlayerDataBase::Challenge& c, std::function<void()> done) {
    auto* toast = PanelRegistry::Get().Instance<ChallengeCompleteUI>(ChallengeCompleteUI::kPanel);
    // False tells the caller that no toast started; in that case done is not called.
    if (toast == nullptr) return false;
    toast->Setup(c);
    toast->Play(std::move(done));
    return true;
  };
}

void challenge_widgets::Unregister() {
  // Empties the whole set of hooks, not just the ones Register installed.
  ChallengesManager::ui = {};
  // The list is static and would otherwise carry its missions over to the next registry.
  QuestManager::ResetChallenges();
}

}  // namespace ht
