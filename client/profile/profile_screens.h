// The screens and the analytics the profile operations reach, as narrow interfaces the
// menu kit and the analytics service install. Until they do, the headless forms below
// record every call (a headless run and the tests read them) and close each screen at
// once, so the actions waiting for a close run.
//
//   ProfileScreens::Install(&myScreens);    // the menu kit at start-up
//   ProfileScreens::Get().ShowWait();       // the profile code
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/foundation/structs.h"
#include "client/profile/player_data_base.h"

namespace ht {

struct ScreenPoint {
  float x = 0, y = 0;
};

// One gain shown in the reward screen: kind, amount, item id (−1 for resources).
struct RewardEntry {
  GameInfoData::RewardType type = GameInfoData::RewardType::Item;
  int32_t amount = 0;
  int32_t id = -1;
  friend bool operator==(const RewardEntry&, const RewardEntry&) = default;
};

class ProfileScreens {
 public:
  virtual ~ProfileScreens() = default;
  // The blocking wait overlay while a call is open.
  virtual void ShowWait() = 0;
  virtual void HideWait() = 0;
  // The generic soul-points screen; `onClose` runs when it closes (may be empty).
  virtual void OpenSoulPoints(std::function<void()> onClose) = 0;
  // The opening of a lootbox.
  virtual void OpenLootbox(const PlayerDataRewards::LootboxInfo& lootbox) = 0;
  // The reward screen with the gains of one answer; `onClose` runs when it closes.
  virtual void ShowRewards(const std::vector<RewardEntry>& gains, std::function<void()> onClose) = 0;
  // An offer's contents flying from a screen position.
  virtual void ShowOffer(const OffersManager::OfferPlayer& offer, ScreenPoint from) = 0;

  // The screens below have forms that do nothing until a menu kit installs its own; an
  // action waiting for a close runs at once.
  // A short message (already translated).
  virtual void ShowToast(const std::string& text) { (void)text; }
  // The daily login rewards with the important-message chain and the close button.
  virtual void ShowDailyRewards() {}
  // Whether the character preview is open (the limited upgrade offer is made only there).
  virtual bool CharacterPreviewOpen() const { return false; }
  // The limited upgrade offer: `coins` says what is short, `missing` how much.
  virtual void OfferUpgradeCharacter(bool coins, int32_t missing, int32_t level, const std::string& name) {
    (void)coins, (void)missing, (void)level, (void)name;
  }
  // A two-button alert (terms already translated); one of the two actions runs.
  virtual void ShowAlert(const std::string& title, const std::string& text, std::function<void()> onYes,
                         std::function<void()> onNo) {
    (void)title, (void)text, (void)onYes;
    if (onNo) onNo();
  }
  // The social screens: the top bar's badge and the list shown, when open.
  virtual void RefreshSocial(Structs::PlayerSocialType shown) { (void)shown; }
  // The main menu's gift-box button, and the gift-box panel closing.
  virtual void RefreshGiftBox() {}

  static ProfileScreens& Get();
  static void Install(ProfileScreens* screens);  // null: the headless form again
};

class HeadlessProfileScreens final : public ProfileScreens {
 public:
  int waitShown = 0, waitHidden = 0;
  bool waitVisible = false;
  int soulPointsOpened = 0;
  std::vector<PlayerDataRewards::LootboxInfo> lootboxesOpened;
  std::vector<std::vector<RewardEntry>> rewardsShown;
  std::vector<int32_t> offersShown;  // offer ids

  // The wait overlay on screen, where the menus installed one (true: up).
  static inline std::function<void(bool)> waitOverlay;
  void ShowWait() override {
    ++waitShown;
    waitVisible = true;
    if (waitOverlay) waitOverlay(true);
  }
  void HideWait() override {
    ++waitHidden;
    waitVisible = false;
    if (waitOverlay) waitOverlay(false);
  }
  void OpenSoulPoints(std::function<void()> onClose) override {
    ++soulPointsOpened;
    if (onClose) onClose();
  }
  void OpenLootbox(const PlayerDataRewards::LootboxInfo& lootbox) override { lootboxesOpened.push_back(lootbox); }
  void ShowRewards(const std::vector<RewardEntry>& gains, std::function<void()> onClose) override {
    rewardsShown.push_back(gains);
    if (onClose) onClose();
  }
  void ShowOffer(const OffersManager::OfferPlayer& offer, ScreenPoint) override {
    offersShown.push_back(offer.idOffer);
  }
  std::vector<std::string> toasts, alerts;
  int dailyRewardsShown = 0, socialRefreshes = 0, giftBoxRefreshes = 0;
  bool characterPreviewOpen = false;
  struct UpgradeOffer {
    bool coins = false;
    int32_t missing = 0, level = 0;
    std::string name;
  };
  std::vector<UpgradeOffer> upgradeOffers;
  bool alertAnswerYes = false;  // which button the headless alert presses
  void ShowToast(const std::string& text) override { toasts.push_back(text); }
  void ShowDailyRewards() override { ++dailyRewardsShown; }
  bool CharacterPreviewOpen() const override { return characterPreviewOpen; }
  void OfferUpgradeCharacter(bool coins, int32_t missing, int32_t level, const std::string& name) override {
    upgradeOffers.push_back({coins, missing, level, name});
  }
  void ShowAlert(const std::string& title, const std::string& text, std::function<void()> onYes,
                 std::function<void()> onNo) override {
    alerts.push_back(title + ": " + text);
    auto& action = alertAnswerYes ? onYes : onNo;
    if (action) action();
  }
  void RefreshSocial(Structs::PlayerSocialType) override { ++socialRefreshes; }
  void RefreshGiftBox() override { ++giftBoxRefreshes; }
  static HeadlessProfileScreens& Instance();
  void Clear() { *this = HeadlessProfileScreens{}; }
};

// Analytics as the profile reports to it: the text parameter `source_id` set by an
// operation before a merge, and one "reward_obtained" event per gain.
class ProfileAnalytics {
 public:
  struct Event {
    std::string name, itemCategory, sourceId;
    int32_t value = 0;
  };
  virtual ~ProfileAnalytics() = default;
  virtual void SetSource(const std::string& sourceId) = 0;
  virtual void RewardObtained(const std::string& itemCategory, int32_t value) = 0;
  // A named event without parameters ("open_soulbox", "open_adsbox"); the mission events
  // ("mission_started", "mission_completed") carry `mission` as it is when they are sent.
  virtual void NamedEvent(const std::string& name) { (void)name; }

  // The parameters of the last mission that progressed (a task leaves `questType` as the
  // last daily or season mission set it).
  struct MissionParameters {
    std::string questType;
    int32_t questId = 0;
    std::string questDifficulty;
    bool questVip = false;
  };
  MissionParameters mission;

  static ProfileAnalytics& Get();
  static void Install(ProfileAnalytics* analytics);
};

class HeadlessProfileAnalytics final : public ProfileAnalytics {
 public:
  std::string source;
  std::vector<Event> events;
  void SetSource(const std::string& sourceId) override { source = sourceId; }
  void RewardObtained(const std::string& itemCategory, int32_t value) override {
    events.push_back({"reward_obtained", itemCategory, source, value});
  }
  void NamedEvent(const std::string& name) override { events.push_back({name, "", source, 0}); }
  static HeadlessProfileAnalytics& Instance();
  void Clear() { *this = HeadlessProfileAnalytics{}; }
};

}  // namespace ht
