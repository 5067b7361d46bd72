// PlayerManager: the single owner of the player's profile and the only road by which it
// changes. Each operation builds a request record, enciphers its JSON and sends it
// through CallWebService; the answer is merged into `data`, the hub events that refresh
// open screens are raised and the caller's callback runs. Nothing of the profile is
// stored on the device apart from the preference keys below.
//
//   player->LoadPlayer();                       // start-up: "player_load"
//   player->SendFinishGameData(exp, points, coins, kills, rank);
//   player->DuplicateCoinsAds(coins, reward.token, [] { ... });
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
// Preference keys: "GUIDPLAYER", "SECRETPLAYER" (the account's device secret, which every
// backend request carries), "ACCOUNTPLAYER" (all three enciphered), "GAMEMODESELECTED",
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

#include "client/foundation/hub_scope.h"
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
  // Missions changed since the last upload, in the order they first changed, one entry
  // per live record (told apart by its address), with the values it had at its last
  // change (an answer may replace the list that held the record, so the pool never reads
  // through the address).
  struct PooledChallenge {
    const PlayerDataBase::Challenge* record = nullptr;
    PlayerDataBase::ChallengeType type = PlayerDataBase::ChallengeType::Season;
    int32_t id = 0, progress = 0;
  };
  std::vector<PooledChallenge> poolChallenges;
  // Seconds until the pool goes up; every change starts the wait again.
  float timeSendChallenge = 0;
  bool isPlayerLoaded = false;
  // The backend's signed ticket of this session, from the last profile load: the
  // multiplayer and chat services take the player's identity from it. Never logged.
  std::string sessionTicket;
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
  // Mission progress: something happened `progress` times, with up to two parameters.
  // Counted only in the menu or in a public match (Solo, Duos): never in a private room
  // or the tutorial. Every open mission of the kind whose parameters match (equal, or
  // with the at-least flag the mission's parameter >= the given one) grows by the amount
  // in the daily, season and task lists, is pooled for upload and announced
  // (EventsManager::CastUpdateChallenge).
  void ProgressChallenge(EnumsID::Challenges challenge, int32_t progress, int32_t param1, bool minorEqual);
  void ProgressChallenge(EnumsID::Challenges challenge, int32_t progress, int32_t param1, int32_t param2,
                         bool minorEqualParam1, bool minorEqualParam2);
  // Whether mission progress counts now (the mode test above).
  bool ChallengesCount() const;
  void DoProgression(std::vector<PlayerDataBase::Challenge>& listChallenges, EnumsID::Challenges idChallenges,
                     int32_t amount, int32_t param1, int32_t param2, bool minorEqualParam1, bool minorEqualParam2,
                     PlayerDataBase::ChallengeType challengeType);
  // Adds a changed mission to the upload pool and starts the 2-second wait again.
  void PoolUpdateChallenge(const PlayerDataBase::Challenge& challenge, PlayerDataBase::ChallengeType type);
  // Sends the pool now ("player_updatechallenge") and empties it.
  void UploadChallenges();

  // "player_updatenickname": the nickname chosen, taken from the answer (code 0). The
  // answer to the first confirmation (any code) ends the first run: `tutorialGame`
  // becomes true, the mode Solo, the daily rewards open. The callback runs when the
  // answer arrived.
  void UpdateNickName(const std::string& nick, Callback callback);

  // ---- profile operations -------------------------------------------------------------
  // Each sends one backend method and applies its answer only when its code is 0 (but
  // the first nickname confirmation, which any answer ends): the balances shown are the
  // backend's. Handlers capture ids, never references into the record, and look the
  // record up again when the answer comes (an answer may replace the list that held it).
  // Catalogue lists read by position are checked: an unknown id changes nothing.
  using SocialType = Structs::PlayerSocialType;
  using FriendPlayer = FriendsManager::FriendPlayer;

  // Selections, upgrades, the season pass and offers.
  void ChangeSelectedCharacter(bool isKid, int32_t idCharacter, Callback callback);
  void ChangeSelectedItem(int32_t oldItemId, int32_t newItemId, GameInfoData::ItemType itemType,
                          int32_t indexCategory, Callback callback);
  void ChangeSelectedAvatarBanner(int32_t oldIdAvatar, int32_t newIdAvatar, int32_t oldIdBanner,
                                  int32_t newIdBanner, Callback callback);
  void UpgradeCharacterLevel(int32_t idCharacter, bool useGems, Callback callback);
  void BuyOfferUpgradeCharacter(Callback callback);
  void ClaimRewardSeason(int32_t level, Callback callback);
  void ClaimAllRewardSeason(Callback callback);
  void BuyLevelSeason(Callback callback);
  void BuyAllLevelSeason(Callback callback);
  // The callback gets the levels gained and the experience the season had before.
  void BuyBattlePass(int32_t idSeason, int32_t idOffer, std::function<void(int32_t, int32_t)> callback);
  void BuyOffer(const OffersManager::OfferPlayer& offer, ScreenPoint posInitResources, Callback callback);
  void BuyOfferPackItem(int32_t idItem, ScreenPoint posInitResources, Callback callback);
  void RefreshDailyOffer(Callback callback);
  void SeeExclusiveOffer(int32_t idOffer, Callback callback);

  // Claims, mail, the platform account and the boxes.
  void ClaimRewardRateus(Callback callback);
  void ClaimRewardBarAd(Callback callback);
  void ClaimDailyReward(int32_t indexReward, Callback callback);
  void ClaimTaskReward(int32_t idTask, Callback callback);
  void ClaimSoulPoints(int32_t idCharacter, Callback callback);
  void ClaimMail(int32_t idMail, ScreenPoint posInitResources, Callback callback);
  void ViewMail(int32_t idMail, Callback callback);
  void RemoveMail(int32_t idMail, Callback callback);
  // Links the platform account; `proof` is the platform sign-in's signed token for it.
  // When the account holds another profile, the player is asked whether to switch to it
  // (`switchProfile` then runs: the game restarts with that profile).
  void SecureAccount(const std::string& account, const std::string& proof, Callback callback);
  void UnsecureAccount(Callback callback);
  void OpenLootboxKills(Callback callback);
  void RefreshLootboxKills(Callback callback);
  void UpdateAdsAmount(int32_t idRewarded);
  void ClaimPiggyBank(Callback callback);
  static inline std::function<void()> switchProfile;  // the start-up scene again

  // Friends.
  void FriendGiftSave(const std::string& guidFriend, Callback callback);
  void FriendGiftDelete(const std::string& guidFriend, Callback callback);
  void FriendSendInvite(const std::string& guidFriend, Callback callback);
  void FriendRequestInfo(const std::string& guidFriend, std::function<void(const FriendPlayer&)> callback);
  void FriendCancelPending(const std::string& guidFriend, Callback callback);
  void FriendDelete(const std::string& guidFriend, Callback callback);
  void FriendHandleRequest(const std::string& guidFriend, bool accept, Callback callback);
  void FriendRefresh(SocialType type, Callback callback);
  void AllowInviteSetting(bool enabledInvite, bool enabledParty, Callback callback);
  void CheckDuoLink(Callback callbackExit, Callback callbackSimple);
  static inline std::function<void()> forceExitModeGroup;  // the menu director's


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
  // The results name their match: the room and its seed while in a room, else the local
  // match the backend issued an id for (StartLocalMatch); the backend takes one result
  // per match.
  void SendFinishGameData(int32_t expObtained, int32_t soulPoints, int32_t coins, int32_t kills, int32_t rank);
  // A local match against bots begins on the map in the selected mode: asks the backend
  // for its id ("player_startmatch"), which the match's results then name.
  void StartLocalMatch(int32_t idMap);
  // The running local match's id (StartLocalMatch sets it from the backend's answer).
  const std::string& LocalMatchId() const { return localMatchId; }
  void SetLocalMatchId(std::string id) { localMatchId = std::move(id); }
  // What the backend granted for the last reported match (after its caps and the day's
  // allowances), and the coins its ad doubling granted; the end-of-match summary shows
  // these. Reset when a report goes out; `answered` once the backend's answer is in.
  struct MatchGrant {
    bool answered = false;
    int32_t coins = 0, exp = 0, points = 0, trophies = 0;
    bool doubleExp = false;
    bool doubled = false;        // the backend granted the ad's doubling
    bool doubleAnswered = false;  // the backend answered a doubling, granted or refused
    int32_t doubledCoins = 0;
  };
  MatchGrant lastMatchGrant;
  // What an ad paid for, with the ad's reward token (the backend takes each token once).
  void DuplicateExpAds(const std::string& adToken, Callback callback);
  void DuplicateCoinsAds(int32_t coins, const std::string& adToken, Callback callback);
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
  // Sends a request record's JSON, enciphered, with the error box and wait flags; the
  // handler gets the reply's code and data.
  void Send(const char* method, const std::string& requestJson, std::function<void(const Response&)> handler,
            bool box, bool wait);
  void InternalUpgrade(int32_t idCharacter, const std::string& answer, const Callback& callback);
  void OfferUpgradeAfterSelection(int32_t idCharacter);
  // The chat events of the friend lists.
  void OnInviteFriend(const std::string& guid, const std::string& nick, int32_t idAvatar, int32_t idBanner);
  void OnAcceptInviteFriend(const std::string& guid);
  void OnCancelInviteFriend(const std::string& guid);
  void OnDeleteFriend(const std::string& guid);
  void OnDuoSendCancelInvite(const std::string& guid);
  std::vector<PlayerRequests::RequestUpdateChallenge> TakePool();

  GameMode _gameModeSelected = GameMode::Solo;
  std::string localMatchId;  // the running local match's, once the backend answered
  HubScope hub;  // its hub subscriptions while enabled
  std::unique_ptr<ProfileServices> services;  // what the chat reads of the profile
};

}  // namespace ht
