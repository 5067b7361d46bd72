// PlayerManager: match results, the double rewards, league ranks and the trophy road.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "client/foundation/json_helpers.h"
#include "platform/crypto/crypt_manager.h"
#include "client/foundation/events_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/online/online_match_name.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {
using RewardType = PlayerDataBase::RewardType;
// Stands in when the answer names no count, and is the value MATCHS_EXP2 goes back to after a
// successful grant.
constexpr int32_t kDoubleExpMatches = 3;

// The answer's "granted" record; a backend without one granted what was reported.
void ReadMatchGrant(const std::string& answerText, PlayerManager::MatchGrant& grant) {
  // With exceptions off, unreadable text gives a discarded value, which is no object, so the shape
  // check below catches that case too.
  const auto answer = nlohmann::json::parse(answerText, nullptr, false);
  // Set ahead of the shape check: an answer without a usable "granted" still counts as answered
  // and keeps the amounts the caller put in.
  grant.answered = true;
  if (!answer.is_object() || !answer.contains("granted") || !answer["granted"].is_object()) return;
  const auto& g = answer["granted"];
  auto read = [&g](const char* key, int32_t& out) {
    // A missing key, or a value that is no integer such as 12.5 or "12", leaves the caller's
    // figure in place.
    if (g.contains(key) && g[key].is_number_integer()) out = g[key].get<int32_t>();
  };
  read("coins", grant.coins);
  read("exp", grant.exp);
  read("points", grant.points);
  read("trophies", grant.trophies);
  if (g.contains("doubleExp") && g["doubleExp"].is_boolean()) grant.doubleExp = g["doubleExp"].get<bool>();
}
}  // namespace

// Reports the match and touches the profile's totals, daily remainders and kills lootbox only once
// the backend accepts it. In a mode that is not public nothing is sent, and localMatchId and
// lastMatchGrant keep their values.
void PlayerManager::SendFinishGameData(int32_t expObtained, int32_t soulPoints, int32_t coins, int32_t kills,
                                       int32_t rank) {
  if (!gameModePublic()) return;
  // Copied now because the answer comes later, when another mode may be selected.
  const GameMode mode = _gameModeSelected;
  PlayerRequests::RequestFinishGameData request;
  request.guid = data.guid;
  request.idMap = GameInfoManager::dataExtra().idMap;
  request.totalVictories = data.totalVictories;
  request.totalKills = data.totalKills;
  request.exp = expObtained;
  request.points = soulPoints;
  request.coins = coins;
  request.kills = kills;
  request.rank = rank;
  request.gameMode = mode;
  request.challenges = TakePool();
  // An online match is identified by room, seed and proof, a local one by the id StartLocalMatch
  // stored, which is empty if that request failed or its answer could not be read.
  if (const auto online = CurrentOnlineMatch()) {
    request.roomName = online->roomName;
    request.seed = online->seed;
    request.matchProof = online->proof;
  } else {
    request.matchId = localMatchId;
  }
  // The id serves one report; the request already holds its copy.
  localMatchId.clear();
  // A fresh record keeps the previous match's amounts and doubling marks from being taken for this
  // one's while the answer is awaited.
  lastMatchGrant = MatchGrant{};
  CallWebService(
      "player_finishgamedata", CryptManager::EncryptString(JsonText(request)),
      [this, expObtained, soulPoints, coins, kills, rank, mode](bool, const Response& response) {
        if (!Succeeded(response, "player_finishgamedata")) return;
        // The reported amounts go in first, then ReadMatchGrant overwrites those the answer names.
        // The exp preset must be worked out before matchsRemainExp is lowered below: with 40 exp
        // and 1 doubled match left it is 80, but after the decrement it would be 40.
        lastMatchGrant.coins = coins;
        lastMatchGrant.exp = data.matchsRemainExp > 0 ? expObtained * 2 : expObtained;
        lastMatchGrant.points = soulPoints;
        ReadMatchGrant(response.data, lastMatchGrant);
        // Counts matches finished without double exp, starting from 3 when the key is absent, so
        // the first one stores 4. Tested before the decrement, so the last doubled match is not
        // counted.
        if (data.matchsRemainExp <= 0) PlayerPrefs::SetInt("MATCHS_EXP2", PlayerPrefs::GetInt("MATCHS_EXP2", 3) + 1);
        ++data.totalGames;
        data.charactersManager.CharacterFinishGame(data.kidSelected, rank, data.totalTrophies(),
                                                   static_cast<int32_t>(mode));
        if (auto* horror = data.charactersManager.GetHorror(data.horrorSelected)) ++horror->totalGames;
        EventsManager::CastChangePlayerTrophies(data.totalTrophies());
        // Coins are taken off the day's remainder as granted, while exp and soul points below go
        // by the reported amounts, exp doubled where that applies.
        data.coinsRemainDay -= lastMatchGrant.coins;
        int32_t exp = expObtained;
        if (data.matchsRemainExp > 0) {
          --data.matchsRemainExp;
          exp *= 2;
        }
        data.expRemainDay -= exp;
        if (auto* kid = data.charactersManager.GetKid(data.kidSelected)) kid->pointsRemainDay -= soulPoints;
        auto& box = data.lootboxKillsManager;
        // Kills count only while the box is active and its kid is the one selected. With 48 of 50
        // and 5 more, currentKills becomes 53 and the box opens; from then on it is no longer
        // Active and gathers nothing.
        if (box.state == LootboxKillsManager::LootboxKillsState::Active &&
            static_cast<int32_t>(box.kid) == data.kidSelected) {
          box.currentKills += kills;
          if (box.currentKills >= box.maxKills) box.state = LootboxKillsManager::LootboxKillsState::Open;
          EventsManager::CastChangeLootboxKills();
        }
        ProfileAnalytics::Get().SetSource("gameOver");
        GetRewards(response.data, true, true);
        EventsManager::CastChangePlayerFinshGame();
      },
      false, false);
}

// Fetches the id that SendFinishGameData sends with a local match. The old id is dropped even when
// the mode is not public, so it cannot be reported for a later match.
void PlayerManager::StartLocalMatch(int32_t idMap) {
  localMatchId.clear();
  if (!gameModePublic()) return;
  const PlayerRequests::RequestStartMatch request{data.guid, idMap, _gameModeSelected};
  CallWebService("player_startmatch", CryptManager::EncryptString(JsonText(request)),
                 [this](bool, const Response& response) {
                   if (!Succeeded(response, "player_startmatch")) return;
                   // Malformed text, a missing key and a non-string value all throw here; the id
                   // then stays empty and play is not interrupted.
                   try {
                     localMatchId = nlohmann::json::parse(response.data).at("matchId").get<std::string>();
                   } catch (const std::exception&) {
                     EngineLog::Warning("the local match's id could not be read");
                   }
                 },
                 false, false);
}

// The callback runs on failure as well, so it is no sign that the double exp was granted.
void PlayerManager::DuplicateExpAds(const std::string& adToken, Callback callback) {
  const PlayerRequests::RequestPlayerAdReward request{data.guid, adToken};
  CallWebService("player_duplicateExp", CryptManager::EncryptString(JsonText(request)),
                 [this, callback = std::move(callback)](bool, const Response& response) {
                   if (Succeeded(response, "player_duplicateExp")) {
                     // What the backend granted, when its answer says.
                     const auto answer = nlohmann::json::parse(response.data, nullptr, false);
                     const bool told = answer.is_object() && answer.contains("matchsRemainExp") &&
                                       answer["matchsRemainExp"].is_number_integer();
                     // Assigned, not added: with 2 doubled matches left, a grant of 3 leaves 3,
                     // not 5.
                     data.matchsRemainExp = told ? answer["matchsRemainExp"].get<int32_t>() : kDoubleExpMatches;
                     PlayerPrefs::SetInt("MATCHS_EXP2", kDoubleExpMatches);
                   }
                   if (callback) callback();
                 },
                 false, true);
}

// Outside a public mode this returns without running the callback; otherwise the callback runs
// whether or not the request succeeded.
void PlayerManager::DuplicateCoinsAds(int32_t coins, const std::string& adToken, Callback callback) {
  if (!gameModePublic()) return;
  const PlayerRequests::RequestPlayerDuplicateCoins request{data.guid, coins, adToken};
  CallWebService("player_duplicateCoins", CryptManager::EncryptString(JsonText(request)),
                 [this, coins, callback = std::move(callback)](bool, const Response& response) {
                   if (Succeeded(response, "player_duplicateCoins")) {
                     // The backend caps the amount: the answer's total and grant hold.
                     const auto answer = nlohmann::json::parse(response.data, nullptr, false);
                     const bool told = answer.is_object() && answer.contains("granted") &&
                                       answer["granted"].is_number_integer();
                     const int32_t granted = told ? answer["granted"].get<int32_t>() : coins;
                     // A total in the answer replaces the local one; otherwise the grant is added.
                     // From 500 coins with 120 asked, an answer with only "granted" 80 gives 580,
                     // while one with "coins" 575 gives 575.
                     data.coins = answer.is_object() && answer.contains("coins") && answer["coins"].is_number_integer()
                                      ? answer["coins"].get<int32_t>()
                                      : data.coins + granted;
                     lastMatchGrant.doubled = true;
                     lastMatchGrant.doubledCoins = granted;
                     EventsManager::CastChangeCoins(data.coins);
                   }
                   // Set on failure too, and before the callback, which can tell a refusal from a
                   // grant by the doubled mark.
                   lastMatchGrant.doubleAnswered = true;
                   if (callback) callback();
                 },
                 false, true);
}

void PlayerManager::ClaimRankReward(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  CallWebService("player_claimrankreward", CryptManager::EncryptString(JsonText(request)),
                 [this, callback = std::move(callback)](bool, const Response& response) {
                   if (!Succeeded(response, "player_claimrankreward")) return;
                   // lastRankClaim is the index of the next step on the trophy road, as
                   // GetNextRankReward reads it. It moves only after a successful claim, and
                   // before the trophies event, so listeners find the following step.
                   ++data.lastRankClaim;
                   ProfileAnalytics::Get().SetSource("rankReward");
                   GetRewards(response.data, false, true);
                   EventsManager::CastChangePlayerTrophies(data.totalTrophies());
                   if (callback) callback();
                 },
                 true, true);
}

void PlayerManager::UpLevelRank(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  CallWebService("player_uplevelrank", CryptManager::EncryptString(JsonText(request)),
                 [this, callback = std::move(callback)](bool, const Response& response) {
                   // The rank is taken when the answer arrives, not when the request was sent. On
                   // failure lastRankShow stays, yet the callback still runs.
                   if (Succeeded(response, "player_uplevelrank")) data.lastRankShow = CurrentRank();
                   if (callback) callback();
                 },
                 false, false);
}

int32_t PlayerManager::GetRank(int32_t trophies) {
  int32_t rest = 0;
  return GetRank(trophies, rest);
}

// Counts the ranks whose threshold is reached and gives the trophies beyond the last of them. With
// thresholds 0, 100 and 250, 180 trophies give rank 2 and rest 80; exactly 100 give rank 2 and
// rest 0. Below the first threshold the rank is 0 and the rest is the whole amount.
int32_t PlayerManager::GetRank(int32_t trophies, int32_t& restTrophies) {
  int32_t count = 0;
  restTrophies = trophies;
  for (const auto& entry : GameInfoManager::data().economy.ranks) {
    // Stopping at the first unreached threshold relies on the ranks being sorted in ascending
    // order.
    if (entry.playerTrophies > trophies) break;
    ++count;
    restTrophies = trophies - entry.playerTrophies;
  }
  return count;
}

PlayerDataBase::RewardType PlayerManager::GetNextRotateRankReward(RewardType rewardType) {
  switch (rewardType) {
    case RewardType::Coins: return RewardType::GenericSoulPoints;
    case RewardType::GenericSoulPoints: return RewardType::FreeBox;
    case RewardType::FreeBox: return RewardType::Gems;
    case RewardType::Gems: return RewardType::Coins;
    default: return rewardType;
  }
}

// Walks the steps of all ranks up to the first unclaimed one and gives its reward, its size and
// the progress in it. Take ranks at 100 with 4 rewards and 300 with 2: steps are 25 and 100
// trophies. With 4 claims and 170 trophies, the fifth step ends at 200, so the result is Coins, 70
// of 100.
void PlayerManager::GetNextRankReward(RewardType& rotationReward, int32_t& currentTrophies,
                                      int32_t& maxTrophies) const {
  const int32_t total = data.totalTrophies();
  int32_t previousThreshold = 0, step = 0, sum = 0;
  RewardType rotation = RewardType::Coins;
  for (const auto& entry : GameInfoManager::data().economy.ranks) {
    // Avoids dividing by zero. previousThreshold is not moved either, so the skipped rank's
    // trophies are spread over the next rank that has rewards.
    if (entry.rewards < 1) continue;
    const int32_t size = (entry.playerTrophies - previousThreshold) / entry.rewards;
    rotation = RewardType::Coins;
    for (int32_t j = 0; j < entry.rewards; ++j, ++step) {
      // A rank's last step is a lootbox, found by offset from FreeBox, so the lootbox values of
      // RewardType must stay consecutive and in lastLootbox order.
      const RewardType kind = j == entry.rewards - 1
                                  ? static_cast<RewardType>(static_cast<int32_t>(RewardType::FreeBox) + entry.lastLootbox)
                                  : rotation;
      sum += size;
      // step runs on across ranks, unlike j, because claims are counted over the whole road.
      if (step == data.lastRankClaim) {
        rotationReward = kind;
        maxTrophies = size;
        currentTrophies = total >= sum ? size : size - (sum - total);
        return;
      }
      if (j != entry.rewards - 1) rotation = GetNextRotateRankReward(rotation);
    }
    previousThreshold = entry.playerTrophies;
  }
  // Reached when no unclaimed step is left. currentTrophies and maxTrophies are not written here,
  // so the caller must initialise them.
  rotationReward = rotation;
}

}  // namespace ht
