// PlayerManager: the single owner of the player's profile and the only road by which it
// changes. Each operation builds a request record, enciphers its JSON and sends it
// through CallWebService; the answer is merged into `data`, the hub events that refresh
// open screens are raised and the caller's callback runs. Nothing of the profile is
// stored on the device apart from the preference keys below.
//
//   player->LoadPlayer();                       // start-up: "player_load"
//   player->SendFinishGameData(exp, points, coins, kills, rank);
//   player->DuplicateCoinsAds(coins, [] { ... });
//
// Rules that keep the local copy true to the backend's:
//   - an answer whose code is not 0 is never merged: the callback still runs (the screen
//     that waits closes), the record stays as it was;
//   - a reward answer replaces a balance (gems, coins, generic soul points) or a season
//     value only when it carries it: a member missing from the answer is no change;
//   - fragments and kid soul points of a lootbox opened by a reward answer are already
//     in the answer's absolute item and kid values, so they are not added a second time;
//   - a request given up by the transport takes down the wait overlay it put up.
//
// Preference keys: "GUIDPLAYER", "ACCOUNTPLAYER" (enciphered), "GAMEMODESELECTED",
// "POPUPTURN", "POPUP_SPECIALOFFERINDEX", "LAST_LEVELBOXADS", "HP_POPUPDATE",
// "CHARACTERSUPGRADEABLE", "CHARACTERSKINS", "ITEMSKINS", "IDNEWITEM<id>",
// "TYPENEWITEM_<type>_<idType>", "MATCHS_EXP2".
//
// The screens it opens (wait overlay, reward screens, soul-points screen) and the
// analytics it reports to are reached through the narrow interfaces in
// profile_screens.h; until the menu kit installs its own, headless forms record calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/foundation/structs.h"
#include "client/online/player_requests.h"
#include "client/online/social_services.h"
#include "client/online/webrequest_manager.h"
#include "client/profile/player_data_base.h"
#include "client/profile/profile_screens.h"
#include "platform/engine/component.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

class PlayerManager final : public Component {
 public:
  using Response = WebrequestManager::Response;
  using ResponseDelegate = WebrequestManager::ResponseDelegate;
  using GameMode = GameExtraData::GameMode;
  using Callback = std::function<void()>;

  static constexpr int32_t CONST_TIME_SEND_CHALLENGE = 2;
  static inline PlayerManager* instance = nullptr;
  // Whether a match is being played: by default, the match director's phase is Game.
  static inline std::function<bool()> matchRunning;

  PlayerDataBase data;
  // Missions changed since the last upload, keyed by the live record's address, with
  // the values they had at their last change (an answer may replace the list that held
  // the record, so the pool never reads through the key).
  struct PooledChallenge {
    PlayerDataBase::ChallengeType type = PlayerDataBase::ChallengeType::Season;
    int32_t id = 0, progress = 0;
  };
  std::map<const PlayerDataBase::Challenge*, PooledChallenge> poolChallenges;
  float timeSendChallenge = 0;
  bool isPlayerLoaded = false;
  std::string horrorPassPopUpDate;
  int32_t numTrys = 0;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  GameMode gameModeSelected() const { return _gameModeSelected; }
  void gameModeSelected(GameMode mode);
  bool gameModePublic() const { return static_cast<int32_t>(_gameModeSelected) < 2; }
  Structs::PopUpTurn popUpTurn() const;
  void popUpTurn(Structs::PopUpTurn turn);
  int32_t popUpSpecialOfferIndex() const;
  void popUpSpecialOfferIndex(int32_t index);
  int32_t lastLevelBoxAds() const;
  void lastLevelBoxAds(int32_t count);
  bool IsGameServicesConnected() const { return !data.account.empty(); }
  int32_t CurrentRank() const { return GetRank(data.totalTrophies()); }

  // ---- start-up load and the common call -------------------------------------------
  void LoadPlayer();
  void GetPlayer();
  // False (the record as it was) for a text that does not read as a profile.
  bool LoadJsonPlayer(const std::string& json);
  void CallWebService(const std::string& method, const std::string& dataEnc, ResponseDelegate callback,
                      bool restartAfterTry, bool withPanelWait);
  void DoUpdate();
  void CheckSkinIds() const;
  // Adds a changed mission to the upload pool (mission progress counting calls it).
  void AddChallengeToPool(const PlayerDataBase::Challenge& challenge, PlayerDataBase::ChallengeType type);
  // Sends the pool now ("player_updatechallenge") and empties it.
  void UploadChallenges();

  // "player_updatenickname": the nickname chosen. The answer to the first confirmation
  // (any code) ends the first run: `tutorialGame` becomes true and the mode Solo. The
  // callback runs when the answer arrived.
  void UpdateNickName(const std::string& nick, Callback callback);

  // ---- reward merging ----------------------------------------------------------------
  // The merge; nothing when the answer does not parse.
  std::optional<PlayerDataRewards> GetRewards(const std::string& playerJson, bool setSeasonInfo,
                                              bool openPanelSoulPoints);
  void LoadAllRewards(const std::string& rewardData, Callback simpleAction, Callback callback);
  // Applies one opened lootbox. Items and kids listed in `alreadyCounted` (those whose
  // absolute values an answer already carried) get no fragments or points from it.
  void GetLootbox(const PlayerDataRewards::LootboxInfo& lootbox, bool claimResources,
                  const PlayerDataRewards* alreadyCounted = nullptr);
  void UpdateItemsNotifications(int32_t idItem);
  void CheckRewardsAnalytics(const PlayerDataRewards& playerTemp);
  void RewardsOffer(OffersManager::OfferPlayer& offerPlayer, ScreenPoint posInitResources);
  void BakedRewards(OffersManager::GroupOffers& groupOffer);
  void OnUpdateShopItem(int32_t idItem);
  // Kids of the record that can be upgraded now.
  int32_t CountUpgradeableKids() const;

  // ---- match results and ranks --------------------------------------------------------
  void SendFinishGameData(int32_t expObtained, int32_t soulPoints, int32_t coins, int32_t kills, int32_t rank);
  void DuplicateExpAds(Callback callback);
  void DuplicateCoinsAds(int32_t coins, Callback callback);
  void ClaimRankReward(Callback callback);
  void UpLevelRank(Callback callback);
  static int32_t GetRank(int32_t trophies);
  static int32_t GetRank(int32_t trophies, int32_t& restTrophies);
  static PlayerDataBase::RewardType GetNextRotateRankReward(PlayerDataBase::RewardType rewardType);
  void GetNextRankReward(PlayerDataBase::RewardType& rotationReward, int32_t& currentTrophies,
                         int32_t& maxTrophies) const;

  // The device's culture name (language-region), from the environment's locale.
  static std::string DeviceCulture();

 private:
  // A reply handler that merges only when the answer's code is 0.
  static bool Succeeded(const Response& response, std::string_view method);
  std::vector<PlayerRequests::RequestUpdateChallenge> TakePool();

  GameMode _gameModeSelected = GameMode::Solo;
  bool subscribed = false;
  std::unique_ptr<ProfileServices> services;  // what the chat reads of the profile
};

}  // namespace ht
