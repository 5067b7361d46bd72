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

  void ShowWait() override {
    ++waitShown;
    waitVisible = true;
  }
  void HideWait() override {
    ++waitHidden;
    waitVisible = false;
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
  static HeadlessProfileAnalytics& Instance();
  void Clear() { *this = HeadlessProfileAnalytics{}; }
};

}  // namespace ht
