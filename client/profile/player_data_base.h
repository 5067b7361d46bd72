// PlayerDataBase: the client's one copy of the player's profile, in the backend's JSON
// layout. Every key is the field's own name, letter for letter (`dificulty`,
// `backedOwned`, `TeamId`); enumerations travel as numbers; a record read from JSON
// starts from zeros, false, empty texts and empty lists.
//
// A whole profile ("player_load") is read onto the existing record with JsonOverwrite:
// a key present replaces its field, an absent key leaves it, a nested record is read
// the same way onto the existing one, and a list present replaces the whole list.
// Reward answers are read into a fresh PlayerDataRewards and only the fields the merge
// names are copied (player_manager.h).
//
// The small query operations below read the catalogue through GameInfoManager; the
// ones that say "live profile" read PlayerManager's record, whichever record they are
// called on (the client has one profile). Nothing here talks to the backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/foundation/json_record.h"
#include "client/online/friends_manager.h"
#include "client/profile/enums_id.h"
#include "client/profile/offers_manager.h"
#include "simulation/model/game_info_data.h"

namespace ht {

struct EmojiInfo;

// One mission (also a beginner task: then `dificulty` holds the reward's
// GameInfoData::RewardType, `exp` its amount and `withBattlePass` the claimed flag).
struct ProfileChallenge {
  enum class ParamType : int32_t { None = -1, Kid = 0, Horror = 1, Weapon = 2, TopRank = 3, MapZone = 4, Lootbox = 5 };
  int32_t id = 0;
  int32_t idChallenges = 0;  // an EnumsID::Challenges number
  int32_t variable = 0;      // target count
  int32_t progress = 0;
  int32_t param1 = 0;
  ParamType param1Type = ParamType::None;
  int32_t param2 = 0;
  ParamType param2Type = ParamType::None;
  int32_t exp = 0;
  int32_t dificulty = 0;  // Structs::Difficulty
  bool withBattlePass = false;

  bool Finished() const { return progress >= variable; }
  // Done for this player: finished, and not pass-only unless the pass was bought.
  bool Claimed(bool purchasedBattlePass) const { return Finished() && (!withBattlePass || purchasedBattlePass); }
};
HT_JSON_RECORD_DECLARE(ProfileChallenge)

class CharactersManager {
 public:
  struct PlayerCharacter {
    int32_t idCharacter = 0;  // EnumsID::Kids or EnumsID::Horrors
    int32_t level = 0;
    int32_t points = 0;  // soul points toward the next level
    int32_t pointsRemainDay = 0;
    int32_t totalGames = 0;
    int32_t totalTrophies = 0;  // kids only
    int32_t maxRank = 0;
  };
  std::vector<PlayerCharacter> listKids, listHorrors;

  static PlayerCharacter* GetCharacter(int32_t id, std::vector<PlayerCharacter>& list);
  PlayerCharacter* GetCharacter(int32_t id, bool isKid);
  PlayerCharacter* GetKid(int32_t id) { return GetCharacter(id, listKids); }
  PlayerCharacter* GetHorror(int32_t id) { return GetCharacter(id, listHorrors); }
  const PlayerCharacter* GetKid(int32_t id) const { return const_cast<CharactersManager*>(this)->GetKid(id); }

  // A character's trophy rank on the trophy road's charTrophies; the last step caps it.
  static int32_t GetRank(int32_t trophies, int32_t& trophiesLeft, int32_t& trophiesNext);
  static int32_t GetRank(int32_t trophies);
  int32_t GetKidMostGames() const;
  // Trophies won or lost in one match by the player's league rank before it.
  static int32_t CalculateCharacterCups(int32_t totalTrophies, int32_t finalRank);
  // One more game; in Solo (0) the kid's trophies change, never below 0.
  void CharacterFinishGame(int32_t idCharacter, int32_t finalRank, int32_t totalTrophies, int32_t gameMode);
  // A level-up the backend agreed to: pays the level's soul points and adds the level.
  void UpgradeCharacter(int32_t idCharacter);
};
HT_JSON_RECORD_DECLARE(CharactersManager::PlayerCharacter)
HT_JSON_RECORD_DECLARE(CharactersManager)

class ItemsManager {
 public:
  using ItemType = GameInfoData::ItemType;
  struct PlayerItem {
    int32_t idItem = 0;  // also the item's index in the catalogue's listItems
    int32_t frags = 0;
    bool full = false;  // complete: it can be equipped
    bool selected = false;
    PlayerItem Clone() const { return *this; }
  };
  std::vector<PlayerItem> listItems;

  PlayerItem* GetItem(int32_t id);
  const PlayerItem* GetItem(int32_t id) const;
  bool HasItem(int32_t id) const { return GetItem(id) != nullptr; }
  bool HasItemFull(int32_t id) const;
  int32_t GetItemFrags(int32_t id) const;
  bool GetItemFull(int32_t id) const { return HasItemFull(id); }
  int32_t GetTotalItemsFull() const;
  static ItemType GetType(int32_t id);
  static int32_t GetIdType(int32_t id);
  // Owned, with `selected` equal to the flag (false: owned but not equipped).
  bool HasItemSelected(int32_t id, bool selected) const;
  // For emote-slot types: whether a slot of the live profile holds the item.
  bool HasItemSelected(ItemType itemType, int32_t id, bool selected) const;
  static bool HasEmoteIndexSelected(int32_t index);
  static bool HasEmoteSelected(ItemType itemType, int32_t id, int32_t index);
  const GameInfoData::Item* GetItemSelectedByType(ItemType itemType) const;
  const GameInfoData::Item* GetItemSkinSelectedByType(ItemType itemType, int32_t idType) const;
  std::vector<const GameInfoData::Item*> GetAllItemsByType(ItemType itemType) const;
  std::vector<const GameInfoData::Item*> GetAllItemsByTypeById(ItemType itemType, int32_t idType) const;
  const GameInfoData::Item* GetItemWeaponSelected(int32_t idType) const;
  const PlayerItem* GetSkin(bool isKid, int32_t idCharacter) const;
  int32_t GetSkinKid() const;      // 0 when none
  int32_t GetSkinHorror() const;   // 4 when none
  int32_t GetSkinBagpack() const;  // 13 when none
  // Melee then ranged kinds 1 to 5, defaults 5, 6, 7, 8, 9, 385.
  std::vector<int32_t> GetSkinWeapons() const;
  // The same six slots as the menus show them; a slot with nothing equipped shows the
  // weapon's default item.
  std::vector<int32_t> GetWeaponSkins() const;
  // One item of a reward answer: an owned entry takes its fragments and completeness
  // (keeping `selected`), a new one is appended; true for a new item.
  bool AddItemFrags(const PlayerItem& item);
};
HT_JSON_RECORD_DECLARE(ItemsManager::PlayerItem)
HT_JSON_RECORD_DECLARE(ItemsManager)

class SeasonManager {
 public:
  struct LastSeasonInfo {
    int32_t idSeasons = 0;  // negative: there was none
    int32_t level = 0, exp = 0;
    bool purchased = false;
  };
  struct SeasonInfo {
    int32_t idSeasons = 0;  // index in listSeasons; shown as + 1
    int32_t section = 0, level = 0, exp = 0;
    bool purchased = false;
    int32_t nextLevelGems = 0;
    std::string nextSectionDate;
    std::vector<ProfileChallenge> listChallenges;
    std::vector<int32_t> listLevelsClaimed;
  };
  LastSeasonInfo lastSeason;
  SeasonInfo currentSeason;

  const GameInfoData::Season* CurrentSeasonData() const;
  const GameInfoData::Season* LastSeasonData() const;
  int32_t GetExpLevel(int32_t level) const;
  int32_t GetFirstRewardToClaim() const;
  bool CanClaimReward(int32_t index) const;
  bool CheckRewardClaimed(int32_t level) const;
  int32_t GetAvailableRewards() const;
};
HT_JSON_RECORD_DECLARE(SeasonManager::LastSeasonInfo)
HT_JSON_RECORD_DECLARE(SeasonManager::SeasonInfo)
HT_JSON_RECORD_DECLARE(SeasonManager)

struct DailyChallenges {
  std::string dateDaily;
  std::vector<ProfileChallenge> listChallenges;
};
HT_JSON_RECORD_DECLARE(DailyChallenges)

struct BarAdsRewards {
  struct PlayerBarAdReward {
    GameInfoData::RewardType type = GameInfoData::RewardType::Item;
    int32_t idType = 0, amount = 0;
    bool claimed = false;
  };
  std::string dateBarAds;
  std::vector<PlayerBarAdReward> listRewards;
};
HT_JSON_RECORD_DECLARE(BarAdsRewards::PlayerBarAdReward)
HT_JSON_RECORD_DECLARE(BarAdsRewards)

class EmotesManager {
 public:
  struct EmotePlayer {
    GameInfoData::ItemType itemType = GameInfoData::ItemType::None;  // None: an empty slot
    int32_t idItems = 0;
  };
  std::vector<EmotePlayer> listEmotes;

  bool HasItemEmoteSelected(GameInfoData::ItemType itemType, int32_t idItem) const;
  std::vector<const GameInfoData::Item*> GetEmoteItemList() const;
  // The item ids of the slots holding an emote, and of every filled slot, in slot
  // order; the presentation layer turns each into its emote descriptor.
  std::vector<int32_t> GetEmotes() const;
  std::vector<int32_t> GetGestures() const;
  int32_t GetFirstFreeIndex() const;  // 0 when every slot is filled
};
HT_JSON_RECORD_DECLARE(EmotesManager::EmotePlayer)
HT_JSON_RECORD_DECLARE(EmotesManager)

class MailsManager {
 public:
  struct MailReward {
    GameInfoData::RewardType type = GameInfoData::RewardType::Item;
    int32_t idType = 0, amount = 0;
  };
  struct MailPlayer {
    int32_t idMail = 0, idMailEvents = 0;
    std::string title, info, dateMail;
    bool viewed = false, claimed = false, removed = false;
    std::vector<MailReward> listRewards;
  };
  std::vector<MailPlayer> listMails;
  bool HasMailsNotViewed() const;
};
HT_JSON_RECORD_DECLARE(MailsManager::MailReward)
HT_JSON_RECORD_DECLARE(MailsManager::MailPlayer)
HT_JSON_RECORD_DECLARE(MailsManager)

class DailyRewardsManager {
 public:
  enum class ClaimState : int32_t { Waiting = 0, NextReward = 1, CanClaim = 2, Claimed = 3 };
  struct DailyReward {
    GameInfoData::RewardType type = GameInfoData::RewardType::Item;
    int32_t idType = 0, amount = 0;
    ClaimState claimState = ClaimState::Waiting;
  };
  std::string dateDailyReward;
  std::vector<DailyReward> listRewards;
  bool HasRewards() const;
  bool AllClaimed() const;
};
HT_JSON_RECORD_DECLARE(DailyRewardsManager::DailyReward)
HT_JSON_RECORD_DECLARE(DailyRewardsManager)

class TaskManager {
 public:
  std::vector<ProfileChallenge> listChallenges;
  bool HasRewards() const;
  bool AllClaimed() const;
};
HT_JSON_RECORD_DECLARE(TaskManager)

class LootboxKillsManager {
 public:
  enum class LootboxKillsState : int32_t { Active = 0, Open = 1, Waiting = 2 };
  LootboxKillsState state = LootboxKillsState::Active;
  EnumsID::Kids kid = EnumsID::Kids::Dovik;
  int32_t currentKills = 0, maxKills = 0, amountRefresh = 0, amountKidRefresh = 0;
  std::string timeRefresh;
};
HT_JSON_RECORD_DECLARE(LootboxKillsManager)

class PlayerDataBase {
 public:
  using Challenge = ProfileChallenge;
  enum class ChallengeType : int32_t { Season = 0, Daily = 1, Task = 2 };
  // The catalogue's reward kinds, repeated for the client's own code.
  enum class RewardType : int32_t {
    Item = 0, Gems = 1, Coins = 2, SoulPoints = 3, Exp = 4, GenericSoulPoints = 5,
    SeasonLevel = 6, FreeBox = 7, SoulsBox = 8, SpecialBox = 9, MysticBox = 10, OmegaBox = 11,
  };

  std::string culture, deviceID, guid, account, nickName;
  int32_t coins = 0, gems = 0, soulPoints = 0, amountAds = 0;
  bool seeBoxAds = false;
  int32_t totalGems = 0, totalCoins = 0, totalHPLevels = 0;
  bool payer = false, allowInvites = false, allowParty = false, claimRateus = false;
  int32_t kidSelected = 0, horrorSelected = 0;
  bool tutorialGame = false;
  int32_t coinsRemainDay = 0, expRemainDay = 0, matchsRemainExp = 0, lastRankClaim = 0, lastRankShow = 0,
          totalGames = 0, totalVictories = 0, totalKills = 0;
  CharactersManager charactersManager;
  ItemsManager itemsManager;
  SeasonManager seasonManager;
  DailyChallenges dailyChallenges;
  BarAdsRewards barAdsRewards;
  OffersManager offersManager;
  EmotesManager emotesManager;
  MailsManager mailsManager;
  DailyRewardsManager dailyRewardsManager;
  FriendsManager friendsManager;
  TaskManager taskManager;
  LootboxKillsManager lootboxKillsManager;

  // The player's trophies: the sum over the kid records.
  int32_t totalTrophies() const;
};

#define HT_PLAYER_DATA_BASE_FIELDS                                                                                \
  culture, deviceID, guid, account, nickName, coins, gems, soulPoints, amountAds, seeBoxAds, totalGems, totalCoins, \
      totalHPLevels, payer, allowInvites, allowParty, claimRateus, kidSelected, horrorSelected, tutorialGame,      \
      coinsRemainDay, expRemainDay, matchsRemainExp, lastRankClaim, lastRankShow, totalGames, totalVictories,     \
      totalKills, charactersManager, itemsManager, seasonManager, dailyChallenges, barAdsRewards, offersManager,  \
      emotesManager, mailsManager, dailyRewardsManager, friendsManager, taskManager, lootboxKillsManager
HT_JSON_RECORD_DECLARE(PlayerDataBase)

// A reward answer: the profile's fields plus the lootboxes this answer opened.
class PlayerDataRewards : public PlayerDataBase {
 public:
  struct LootboxReward {
    GameInfoData::RewardType rewardType = GameInfoData::RewardType::Item;
    int32_t idType = 0;  // item id, or kid id for kid soul points
    int32_t amount = 0;
  };
  struct LootboxInfo {
    GameInfoData::LootboxType type = GameInfoData::LootboxType::Free;
    std::vector<LootboxReward> listRewards;
  };
  std::vector<LootboxInfo> lootboxes;
};
HT_JSON_RECORD_DECLARE(PlayerDataRewards::LootboxReward)
HT_JSON_RECORD_DECLARE(PlayerDataRewards::LootboxInfo)
HT_JSON_RECORD_DECLARE(PlayerDataRewards)

}  // namespace ht
