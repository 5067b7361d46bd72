/*
 * Picks the missions still open for this player from the profile, shows one on a card and lets
 * arrows step through them, with a countdown to the daily reset. ChallengeSetter does the
 * choosing: arrow presses, a season change, a mission update and becoming active all end in its
 * Setup, which rebuilds the open list, brings _challengeIndex into range and hands one mission to
 * ChallengeItem. The card only draws what it is given and keeps a copy for language changes. Bind
 * has to fill the widget pointers first; until then Setup and OnUpdate return early.
 */
#include "client/menus/daily_missions.h"

#include <algorithm>

#include "client/foundation/events_manager.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/menus/ui_palette.h"
#include "client/online/game_version_manager.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

// ---- the card ------------------------------------------------------------------------------

void ChallengeItem::Setup(const PlayerDataBase::Challenge& mission) {
  // The card keeps its own copy, so LocalizeEvent can write the name again later without relying
  // on the player's mission list still holding this entry.
  challenge = mission;
  showing = true;
  containerChallenge->SetActive(true);
  containerComingSoon->SetActive(false);
  expText->text = std::to_string(mission.exp);
  seasonPass->SetActive(mission.withBattlePass);
  missionName->text = ChallengesManager::GetChallengeTranslate(mission);
  amountText->text = std::to_string(mission.progress) + "/" + std::to_string(mission.variable);
  // Progress is not capped at the target: past it the bar shows full.
  const float fill = mission.variable > 0 ? float(mission.progress) / float(mission.variable) : 1.0f;
  // A mission at 7 of 5 gives 1.4 and is clamped to 1; a target of zero or less skips the division
  // and counts as full. The colour and the glow follow Finished(), not this ratio.
  fillAmount->fillAmount = std::clamp(fill, 0.0f, 1.0f);
  const bool finished = mission.Finished();
  fillAmount->color = ui_palette::Get().Get(finished ? "completedFillColor" : "pinkColor");
  missionGlowVFX->SetActive(mission.withBattlePass && finished);
}

void ChallengeItem::SetupComingSoon() {
  // The last mission stays in challenge, so this flag is what stops a language change from writing
  // to the hidden face.
  showing = false;
  containerChallenge->SetActive(false);
  containerComingSoon->SetActive(true);
}

void ChallengeItem::LocalizeEvent() {
  if (showing && missionName != nullptr) missionName->text = ChallengesManager::GetChallengeTranslate(challenge);
}

// Language changes are heard only while the card is enabled. One made in between is picked up when
// the carousel becomes active, since its Setup writes the name again.
void ChallengeItem::OnEnable() { hub.On(EventsManager::OnChangeLanguage, {this, &ChallengeItem::LocalizeEvent}); }

void ChallengeItem::OnDisable() { hub.End(); }

// ---- the carousel --------------------------------------------------------------------------

void ChallengeSetter::Bind() {
  challengesTimer = Widget<Text>("Timer");
  previousChallengeButton = Widget<Button>("ButtonPrevious");
  nextChallengeButton = Widget<Button>("ButtonNext");
  previousChallengeButton->onClick.Add([this] { PreviousChallenge(); });
  nextChallengeButton->onClick.Add([this] { NextChallenge(); });
  listCounters.clear();
  // Dots are taken by number until the first gap: with Dot0, Dot1 and Dot3 in the layout, only the
  // first two are used.
  for (int i = 0; WidgetObject("Dots/Dot" + std::to_string(i)) != nullptr; ++i)
    listCounters.push_back(Widget<Image>("Dots/Dot" + std::to_string(i)));
  GameObject* card = Widget<RectTransform>("Card")->gameObject();
  challengeItem = card->GetComponent<ChallengeItem>();
  // A card added here starts with null widget pointers, so they are all assigned below before
  // Setup draws on it.
  if (challengeItem == nullptr) challengeItem = card->AddComponent<ChallengeItem>();
  challengeItem->containerChallenge = Widget<RectTransform>("Card/Challenge")->gameObject();
  challengeItem->containerComingSoon = Widget<RectTransform>("Card/ComingSoon")->gameObject();
  challengeItem->missionGlowVFX = Widget<RectTransform>("Card/Challenge/Glow")->gameObject();
  challengeItem->missionName = Widget<Text>("Card/Challenge/Name");
  challengeItem->amountText = Widget<Text>("Card/Challenge/Amount");
  challengeItem->expText = Widget<Text>("Card/Challenge/Exp");
  challengeItem->fillAmount = Widget<Image>("Card/Challenge/Bar/Fill");
  challengeItem->seasonPass = Widget<RectTransform>("Card/Challenge/SeasonPass")->gameObject();
  Setup();
  OnUpdate();
}

void ChallengeSetter::OnEnable() {
  PanelTransitions::OnEnable();
  hub.On(EventsManager::OnChangeSeason, {this, &ChallengeSetter::Setup});
  hub.On(EventsManager::OnUpdate, {this, &ChallengeSetter::OnUpdate});
  // The main menu redraws the carousel whenever one of its missions changes.
  hub.On(EventsManager::OnUpdateChallenge, {this, &ChallengeSetter::OnMissionChanged});
  // Events sent while the panel was inactive were missed, so the list is rebuilt here. If this
  // runs before Bind, Setup returns at once and Bind makes the first draw.
  Setup();
}

void ChallengeSetter::Setup() {
  if (challengeItem == nullptr) return;  // not bound yet
  std::vector<const PlayerDataBase::Challenge*> open;
  if (const PlayerManager* player = PlayerManager::instance) {
    const bool pass = player->data.seasonManager.currentSeason.purchased;
    // The pointers lead into the player's own list and are used only within this call; a change to
    // that list while they are held could leave them dangling.
    for (const auto& mission : player->data.dailyChallenges.listChallenges)
      if (!mission.Claimed(pass)) open.push_back(&mission);
  }
  const int32_t n = int32_t(open.size());
  openCount = n;
  // The arrows may leave the index one step outside the list, and these two lines wrap it. With
  // three open missions, next from 2 gives 3 and becomes 0, and previous from 0 gives -1 and
  // becomes 2. The second line also returns to the first mission when the list has shrunk below
  // the index.
  if (_challengeIndex < 0) _challengeIndex = n - 1;
  if (_challengeIndex > n - 1) _challengeIndex = 0;
  if (n == 0) {
    // With nothing open the wrap above can leave -1, so the index goes back to 0 for the next
    // mission that arrives.
    _challengeIndex = 0;
    challengeItem->SetupComingSoon();
  } else {
    challengeItem->Setup(*open[size_t(_challengeIndex)]);
  }
  Arrow(previousChallengeButton, n >= 2);
  Arrow(nextChallengeButton, n >= 2);
  const UIParameters& palette = ui_palette::Get();
  // Dots are fixed by the layout: with more open missions than dots, the later ones have no dot to
  // light.
  for (size_t i = 0; i < listCounters.size(); ++i) {
    listCounters[i]->gameObject()->SetActive(int32_t(i) < n);
    listCounters[i]->color =
        palette.Get(int32_t(i) == _challengeIndex ? "circleCurrentChallenge" : "circleOtherChallenge");
  }
}

// Hiding works through alpha, so the button's object stays active. Without a CanvasGroup the arrow
// stays visible but can't be pressed.
void ChallengeSetter::Arrow(Button* button, bool shown) {
  button->interactable = shown;
  if (auto* group = button->gameObject()->GetComponent<CanvasGroup>()) group->alpha = shown ? 1.0f : 0.0f;
}

void ChallengeSetter::NextChallenge() {
  // The index may pass the end here; Setup must follow to wrap it before anything reads it.
  ++_challengeIndex;
  DoPunch();
  Setup();
}

void ChallengeSetter::PreviousChallenge() {
  --_challengeIndex;
  DoPunch();
  Setup();
}

void ChallengeSetter::DoPunch() {
  // A punch cut short can leave the widget partly scaled, so the old tween is stopped and the
  // scale reset before the new one starts. Otherwise quick presses could make the size drift.
  Tweens::Kill(kPunchId);
  Transform& widget = transform();
  widget.SetLocalScale(Vector3::One());
  Tweens::PunchScale(widget, {0.1f, 0.1f, 0.1f}, 0.2f, 4, 1)->SetId(kPunchId);
}

void ChallengeSetter::OnUpdate() {
  if (challengesTimer == nullptr || PlayerManager::instance == nullptr) return;
  const GameVersionManager* feed = GameVersionManager::instance;
  TarvoskUtils::DateTime reset{};
  // Without the version manager or a readable reset date the text is cleared, so no outdated
  // countdown stays on screen.
  if (feed == nullptr || !TarvoskUtils::TryParseDateString(PlayerManager::instance->data.dailyChallenges.dateDaily, reset)) {
    challengesTimer->text.clear();
    return;
  }
  challengesTimer->text = "<color=#989898>" + feed->GetRestTimeTo(reset) + "</color>";
}

}  // namespace ht
