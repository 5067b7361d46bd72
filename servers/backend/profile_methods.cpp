#include "servers/backend/profile_methods.h"
#include "servers/backend/ad_rewards.h"
#include "servers/backend/match_ledger.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/signed_token.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/json_text.h"
#include "servers/backend/profile_operation.h"
#include "servers/backend/sqlite_statement.h"

namespace ht {

namespace {

using Json = ProfileMethods::Json;
constexpr int32_t kDailyExpAllowance = 5000;  // the catalogue names no daily experience limit
constexpr int32_t kDoubleExpMatches = 3;
constexpr int32_t kDefaultHorror = 1000;
constexpr int kRankRewardGemsBase = 10, kRankRewardCoinsBase = 75, kRankRewardPointsBase = 50;

using Statement = SqliteStatement;

std::string Text(const Json& j, const char* key) { return JsonTextField(j, key); }
bool Int(const Json& j, const char* key, int32_t& out) { return JsonIntField(j, key, out); }
int32_t Get(const Json& j, const char* key) { return JsonInt(j, key); }
Json* FindById(Json& list, const char* idKey, int32_t id) { return FindEntry(list, idKey, id); }

int32_t TotalTrophies(const Json& profile) {
  int32_t sum = 0;
  for (const auto& kid : profile["charactersManager"]["listKids"]) sum += Get(kid, "totalTrophies");
  return sum;
}

int32_t LeagueRank(const GameInfoData& catalogue, int32_t trophies) {
  int32_t count = 0;
  for (const auto& entry : catalogue.economy.ranks) {
    if (entry.playerTrophies > trophies) break;
    ++count;
  }
  return count;
}

int32_t MatchTrophies(const GameInfoData& catalogue, int32_t trophiesBefore, int32_t finalRank) {
  const int32_t x = 13 - finalRank - LeagueRank(catalogue, trophiesBefore);
  return x > 0 ? x : x - 1;
}

// How far one match may move a mission's progress: once-a-match missions by one, kill
// missions by every other character of the largest map, the horror pieces by all of a
// map's; amounts, uses and the menu's missions only up to their target.
int32_t MissionStepBound(const GameInfoData& catalogue, int32_t kind, int32_t target) {
  int32_t players = 1, pieces = 0;
  for (const auto& map : catalogue.listMaps) {
    players = std::max(players, map.maxPlayers);
    pieces = std::max(pieces, map.piecesHorror);
  }
  switch (kind) {
    case 1: case 4: case 16: case 19: case 20: case 24: case 25: case 31: case 32: case 36: case 40: case 43: case 49:
      return 1;  // play, win, escape, a top place, a visit of every zone, ... : once a match
    case 0: case 3: case 13: case 14: case 17: case 37: case 48:
      return players - 1;  // kills
    case 18:
      return pieces;
    default:
      return std::max(target, 0);
  }
}

int32_t CoinsForRank(const GameInfoData::Economy& eco, int32_t rank) {
  if (rank == 1) return eco.endCoinsRank1;
  if (rank == 2) return eco.endCoinsRank2;
  if (rank == 3) return eco.endCoinsRank3;
  if (rank >= 4 && rank <= 7) return eco.endCoinsRank4_8;
  if (rank >= 8 && rank <= 12) return eco.endCoinsRank8_12;
  if (rank >= 13 && rank <= 16) return eco.endCoinsRank12_16;
  return 0;
}

// How many times its coins a rewarded ad makes of a match's, by the match's final place
// (the end-of-match summary offers the same factor).
int32_t CoinFactorForRank(int32_t rank) {
  if (rank < 8) return 2;
  if (rank <= 12) return 3;
  if (rank <= 16) return 4;
  return 1;
}

int32_t RoundHalfEven(float value) { return static_cast<int32_t>(std::nearbyint(value)); }
float AsFloat(FP value) { return static_cast<float>(static_cast<double>(value.raw) / 65536.0); }

Json DefaultProfile(const GameInfoData& catalogue, const std::string& guid, const std::string& nick,
                    const std::string& deviceId) {
  const auto& eco = catalogue.economy;
  Json p = Json::object();
  p["deviceID"] = deviceId;
  p["guid"] = guid;
  p["account"] = "";
  p["nickName"] = nick;
  p["coins"] = 0;
  p["gems"] = 0;
  p["soulPoints"] = 0;
  p["allowInvites"] = true;
  p["allowParty"] = true;
  p["kidSelected"] = 0;
  p["horrorSelected"] = kDefaultHorror;
  p["tutorialGame"] = false;
  p["coinsRemainDay"] = eco.endCoinsLimit;
  p["expRemainDay"] = kDailyExpAllowance;
  p["matchsRemainExp"] = 0;
  p["lastRankClaim"] = 0;
  p["lastRankShow"] = 0;
  p["totalGames"] = 0;
  p["totalVictories"] = 0;
  p["totalKills"] = 0;
  Json kids = Json::array(), horrors = Json::array();
  for (const auto& c : catalogue.listCharacters)
    kids.push_back({{"idCharacter", c.idCharacters}, {"level", 1}, {"points", 0}, {"pointsRemainDay", eco.endPointsLimit},
                    {"totalGames", 0}, {"totalTrophies", 0}, {"maxRank", 0}});
  for (const auto& c : catalogue.listHorrors)
    horrors.push_back({{"idCharacter", c.idCharacters}, {"level", 1}, {"points", 0}, {"pointsRemainDay", 0},
                       {"totalGames", 0}, {"totalTrophies", 0}, {"maxRank", 0}});
  p["charactersManager"] = {{"listKids", kids}, {"listHorrors", horrors}};
  p["itemsManager"] = {{"listItems", Json::array()}};
  p["seasonManager"] = {{"lastSeason", {{"idSeasons", -1}, {"level", 0}, {"exp", 0}, {"purchased", false}}},
                        {"currentSeason",
                         {{"idSeasons", 0}, {"section", 0}, {"level", 0}, {"exp", 0}, {"purchased", false},
                          {"nextLevelGems", 0}, {"nextSectionDate", ""}, {"listChallenges", Json::array()},
                          {"listLevelsClaimed", Json::array()}}}};
  p["lootboxKillsManager"] = {{"state", 0}, {"kid", 0}, {"currentKills", 0}, {"maxKills", eco.lootboxKills},
                              {"amountRefresh", 0}, {"amountKidRefresh", 0}, {"timeRefresh", ""}};
  return p;
}

// A refused request: code 1 with the reason, and one log line naming the fault (never
// the request's content).
ProfileMethods::Reply Refuse(const std::string& method, const std::string& why) {
  std::fprintf(stderr, "backend: %s: %s\n", method.c_str(), why.c_str());
  Json failure = Json::object();
  failure["error"] = why;
  return {1, failure.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

// The request record's text fields: optional, but texts of bounded size when present.
std::string WrongTextField(const Json& request) {
  static const std::pair<const char*, size_t> kFields[] = {
      {"guid", 64}, {"nick", 64}, {"deviceID", 256}, {"account", 256}, {"culture", 64}, {"guidFriend", 64}, {"proof", 1024}, {"nickname", 64}};
  for (const auto& [key, maxBytes] : kFields) {
    auto it = request.find(key);
    if (it == request.end() || it->is_null()) continue;
    if (!it->is_string()) return std::string("field \"") + key + "\" is not a text";
    if (it->get_ref<const std::string&>().size() > maxBytes)
      return std::string("field \"") + key + "\" is longer than " + std::to_string(maxBytes) + " bytes";
  }
  return {};
}

// A reply as it may be kept: without the device secret.
std::string WithoutSecret(const std::string& data) {
  if (data.find(kDeviceSecretKey) == std::string::npos) return data;
  Json reply = Json::parse(data, nullptr, false);
  if (!reply.is_object()) return data;
  reply.erase(kDeviceSecretKey);
  return reply.dump();
}

}  // namespace

// ---- the rules of one match's rewards ---------------------------------------------------------

ProfileMethods::MatchLimits ProfileMethods::LimitsFor(const GameInfoData& catalogue, int32_t idMap, int32_t rank,
                                                      int32_t kills) {
  MatchLimits limits;
  if (idMap < 0 || static_cast<size_t>(idMap) >= catalogue.listMaps.size()) return limits;
  const auto& map = catalogue.listMaps[static_cast<size_t>(idMap)];
  const auto& eco = catalogue.economy;
  const int32_t players = map.maxPlayers;
  if (rank < 1 || rank > players) return limits;
  // A character can defeat each other character at most once.
  kills = std::clamp(kills, 0, std::max(players - 1, 0));
  const FP factor = map.longGame ? fp::One : eco.factorShortGame;

  // The match's own experience also counts actions the results do not carry; each is
  // taken at the most a match can hold: every chest of the map, every horror piece,
  // one horror summon, the portal escape and the special coin.
  limits.exp = eco.endExpRank * (players - rank + 1) + std::max(eco.endExpKill, eco.endExpKillHorror) * kills +
               eco.endExpChest * map.chestsMax + eco.endExpPOC * map.piecesHorror + eco.endExpSummon +
               eco.endExpPortal + eco.expSpecialCoin;
  FP points = factor * FP(eco.endPointsPlay);
  if (rank == 1) points += factor * FP(eco.endPointsWin);
  points += FP(eco.endPointsRank * (players - rank));
  points += FP(eco.endPointsKill * kills);
  limits.points = points.AsRoundedInt();
  limits.coins = (factor * FP(CoinsForRank(eco, rank))).AsRoundedInt();
  return limits;
}

int32_t ProfileMethods::TrophiesFor(const GameInfoData& catalogue, int32_t idMap, int32_t rank, int32_t mode,
                                    int32_t trophiesBefore) {
  if (mode != 0 || idMap < 0 || static_cast<size_t>(idMap) >= catalogue.listMaps.size()) return 0;
  if (rank < 1 || rank > catalogue.listMaps[static_cast<size_t>(idMap)].maxPlayers) return 0;
  return MatchTrophies(catalogue, trophiesBefore, rank);
}

// ---- the store and the methods -----------------------------------------------------------------

struct ProfileMethods::Impl final : ProfileStore {
  sqlite3* db = nullptr;
  ProfileContent content;
  std::string signinKey;
  std::string loadFault;  // why the last Load found a row it could not read
  std::mutex mutex;
  GameInfoData catalogue;
  int64_t rememberSeconds = 600;
  std::string today;
  std::mt19937_64 random{std::random_device{}()};
  std::string adRewardKey;  // checks the ad service's reward tokens
  MatchLedger::Rules matchRules;  // with the key that checks the multiplayer service's match proofs

  ~Impl() {
    if (db != nullptr) sqlite3_close(db);
  }

  bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  std::string Today() const {
    if (!today.empty()) return today;
    return fmt::format("{:%Y-%m-%d}", std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  }
  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  struct Row {
    std::string guid;
    Json profile;
    std::string allowanceDay;
    int32_t lastMatchCoins = 0;
    bool lastMatchDoubled = true;
  };

  bool Load(const std::string& guid, Row& row) {
    Statement s(db,
                "SELECT profile, allowance_day, last_match_coins, last_match_doubled FROM players WHERE guid = ?1");
    s.Bind(1, guid);
    loadFault.clear();
    if (!s.Row()) return false;
    row.guid = guid;
    // A stored profile that is NULL, not UTF-8 or not a JSON object cannot be served;
    // it must not be replaced by a new player either.
    if (s.IsNull(0)) {
      loadFault = "the stored profile is NULL";
      return false;
    }
    try {
      row.profile = Json::parse(s.Text(0));
    } catch (const std::exception&) {
      loadFault = IsValidUtf8(s.Text(0)) ? "the stored profile is not JSON" : "the stored profile is not UTF-8 text";
      return false;
    }
    if (!row.profile.is_object()) loadFault = "the stored profile is not a JSON object";
    row.allowanceDay = s.Text(1);
    row.lastMatchCoins = static_cast<int32_t>(s.Int(2));
    row.lastMatchDoubled = s.Int(3) != 0;
    return row.profile.is_object();
  }

  bool Save(const Row& row) {
    Statement s(db,
                "UPDATE players SET profile = ?2, allowance_day = ?3, last_match_coins = ?4, last_match_doubled = ?5, "
                "account = ?6 WHERE guid = ?1");
    s.Bind(1, row.guid).Bind(2, row.profile.dump()).Bind(3, row.allowanceDay).Bind(4, row.lastMatchCoins);
    s.Bind(5, row.lastMatchDoubled ? 1 : 0).Bind(6, Text(row.profile, "account"));
    return s.Done() && sqlite3_changes(db) == 1;
  }

  // The day's allowances come back once per day.
  void Refill(Row& row) {
    const std::string day = Today();
    if (row.allowanceDay == day) return;
    row.allowanceDay = day;
    row.profile["coinsRemainDay"] = catalogue.economy.endCoinsLimit;
    row.profile["expRemainDay"] = kDailyExpAllowance;
    for (auto& kid : row.profile["charactersManager"]["listKids"]) kid["pointsRemainDay"] = catalogue.economy.endPointsLimit;
  }

  // A fresh device secret for the account a kept new-account answer names.
  bool GiveNewSecret(Reply& answer) {
    Json profile = Json::parse(answer.data, nullptr, false);
    if (!profile.is_object()) return false;
    const std::string secret = RandomHex(32);
    Statement s(db, "UPDATE players SET secret_hash = ?2 WHERE guid = ?1");
    s.Bind(1, Text(profile, "guid")).Bind(2, Sha256Hex(secret));
    if (!s.Done() || sqlite3_changes(db) != 1) return false;
    profile[kDeviceSecretKey] = secret;
    answer.data = profile.dump();
    return true;
  }

  Reply PlayerLoad(const Json& request) {
    const std::string guid = Text(request, "guid");
    Row row;
    if (!guid.empty() && Load(guid, row)) {
      Refill(row);
      RefreshProfileDay(row.profile, catalogue, content, Today());
      row.profile["serverState"]["lastSeen"] = TimeText(Now());
      if (!Save(row)) return Refuse("player_load", std::string("cannot store the profile: ") + sqlite3_errmsg(db));
      return {0, Shown(row.profile)};
    }
    if (!loadFault.empty()) return Refuse("player_load", loadFault);
    // A new player (or an id this backend never gave out): a fresh id and profile.
    for (int attempt = 0; attempt < 5; ++attempt) {
      row.guid = NewGuid();
      row.profile = DefaultProfile(catalogue, row.guid, Text(request, "nick"), Text(request, "deviceID"));
      AddNewProfileContent(row.profile, catalogue, content, Today());
      row.profile["serverState"]["lastSeen"] = TimeText(Now());
      row.allowanceDay = Today();
      // The account's device secret goes to the device once; only its hash is kept.
      const std::string secret = RandomHex(32);
      Statement s(db,
                  "INSERT INTO players (guid, device_id, account, profile, allowance_day, last_match_coins, "
                  "last_match_doubled, secret_hash) VALUES (?1, ?2, ?3, ?4, ?5, 0, 1, ?6)");
      s.Bind(1, row.guid).Bind(2, Text(request, "deviceID")).Bind(3, Text(request, "account"));
      s.Bind(4, row.profile.dump()).Bind(5, row.allowanceDay).Bind(6, Sha256Hex(secret));
      if (s.Done()) {
        Json answer = Json::parse(Shown(row.profile));
        answer[kDeviceSecretKey] = secret;
        return {0, answer.dump()};
      }
    }
    return {};
  }

  static Json* MissionList(Json& profile, int32_t type) {
    return type == 0   ? &profile["seasonManager"]["currentSeason"]["listChallenges"]
           : type == 1 ? &profile["dailyChallenges"]["listChallenges"]
           : type == 2 ? &profile["taskManager"]["listChallenges"]
                       : nullptr;
  }
  static std::string MissionKey(int32_t type, int32_t id) { return std::to_string(type) + ":" + std::to_string(id); }

  // Each mission's progress as the last accepted match left it (serverState.missionBase):
  // until the next one is accepted, no mission moves further than one match can move it.
  static void MarkMissionBase(Json& profile) {
    Json base = Json::object();
    for (int32_t type = 0; type <= 2; ++type) {
      const Json* list = MissionList(profile, type);
      if (list == nullptr || !list->is_array()) continue;
      for (const auto& mission : *list)
        if (mission.is_object()) base[MissionKey(type, Get(mission, "id"))] = Get(mission, "progress");
    }
    profile["serverState"]["missionBase"] = base;
  }

  // Applies reported mission progress. Beyond what a match can give, an update is refused
  // (the first fault is the answer and nothing of the list is kept), while a match's own
  // results keep the most they may (`clampToBound`).
  std::string ApplyChallenges(Json& profile, const Json& list, bool clampToBound) {
    if (!list.is_array()) return {};
    const Json base = profile["serverState"].is_object() && profile["serverState"].contains("missionBase")
                          ? profile["serverState"]["missionBase"]
                          : Json::object();
    for (const auto& change : list) {
      int32_t id = 0, progress = 0, type = 0;
      if (!change.is_object() || !Int(change, "id", id) || !Int(change, "progress", progress) ||
          !Int(change, "type", type))
        continue;
      Json* missions = MissionList(profile, type);
      if (missions == nullptr) continue;
      Json* mission = FindById(*missions, "id", id);
      if (mission == nullptr) continue;
      const int32_t target = Get(*mission, "variable");
      const std::string key = MissionKey(type, id);
      const int32_t from = base.is_object() && base.contains(key) && base[key].is_number_integer()
                               ? base[key].get<int32_t>()
                               : 0;
      const int64_t bound =
          std::min<int64_t>(std::max(target, 0), int64_t{from} + MissionStepBound(catalogue, Get(*mission, "idChallenges"), target));
      // The client counts on past a mission's target (105 of 100 damage is a finished
      // mission, not a forged one): past the target nothing more is kept, and the
      // match's reach is checked on what is.
      progress = std::min(progress, std::max(target, 0));
      if (progress > bound) {
        const std::string why = fmt::format("mission {} of list {}: progress {} is beyond what a match can give (at most {})",
                                            id, type, progress, bound);
        if (!clampToBound) return why;
        std::fprintf(stderr, "backend: player_finishgamedata: %s; kept at %lld\n", why.c_str(),
                     static_cast<long long>(bound));
        progress = static_cast<int32_t>(bound);
      }
      (*mission)["progress"] = std::max(Get(*mission, "progress"), progress);
    }
    return {};
  }

  static Json RewardAnswer(const Json& profile) {
    Json answer = Json::object();
    answer["gems"] = Get(profile, "gems");
    answer["coins"] = Get(profile, "coins");
    answer["soulPoints"] = Get(profile, "soulPoints");
    return answer;
  }

  Reply FinishGame(Row& row, const Json& request) {
    int32_t idMap = 0, exp = 0, points = 0, coins = 0, kills = 0, rank = 0, mode = 0;
    if (!Int(request, "idMap", idMap) || !Int(request, "exp", exp) || !Int(request, "points", points) ||
        !Int(request, "coins", coins) || !Int(request, "kills", kills) || !Int(request, "rank", rank) ||
        !Int(request, "gameMode", mode))
      return Refuse("player_finishgamedata", "the record lacks a number field");
    // Only public matches report results.
    if (mode != 0 && mode != 1) return Refuse("player_finishgamedata", "not a public mode");
    if (idMap < 0 || static_cast<size_t>(idMap) >= catalogue.listMaps.size())
      return Refuse("player_finishgamedata", "no such map");
    const int32_t players = catalogue.listMaps[static_cast<size_t>(idMap)].maxPlayers;
    // A duo player defeated while its teammate plays on reports at its defeat, before its
    // team has a place (rank 0): it counts as the last place (no victory, the least a
    // place may grant), so what it earned is not lost with the report.
    const bool unplacedDuo = mode == 1 && rank == 0;
    if ((rank < 1 && !unplacedDuo) || rank > players || kills < 0 || exp < 0 || points < 0 || coins < 0)
      return Refuse("player_finishgamedata", fmt::format("a value out of range (rank {} of {})", rank, players));
    if (unplacedDuo) rank = players;
    if (const std::string refused =
            MatchLedger::Take(db, row.guid, request, idMap, mode, Now(), matchRules);
        !refused.empty())
      return Refuse("player_finishgamedata", refused);
    Refill(row);
    Json& p = row.profile;
    const MatchLimits limits = LimitsFor(catalogue, idMap, rank, kills);
    kills = std::min(kills, std::max(players - 1, 0));

    Json& kids = p["charactersManager"]["listKids"];
    Json* kid = FindById(kids, "idCharacter", Get(p, "kidSelected"));
    const int32_t grantedCoins = Get(p, "coinsRemainDay") > 0 ? std::min(coins, limits.coins) : 0;
    const int32_t grantedExp = Get(p, "expRemainDay") > 0 ? std::min(exp, limits.exp) : 0;
    const int32_t grantedPoints =
        kid != nullptr && Get(*kid, "pointsRemainDay") > 0 ? std::min(points, limits.points) : 0;

    const int32_t trophiesBefore = TotalTrophies(p);
    p["totalGames"] = Get(p, "totalGames") + 1;
    p["totalKills"] = Get(p, "totalKills") + kills;
    p["totalVictories"] = Get(p, "totalVictories") + (rank == 1 ? 1 : 0);
    if (kid != nullptr) {
      (*kid)["totalGames"] = Get(*kid, "totalGames") + 1;
      // The trophies follow from the map, the place and the mode alone: a result states none.
      (*kid)["totalTrophies"] =
          std::max(0, Get(*kid, "totalTrophies") + TrophiesFor(catalogue, idMap, rank, mode, trophiesBefore));
      (*kid)["points"] = Get(*kid, "points") + grantedPoints;
      (*kid)["pointsRemainDay"] = Get(*kid, "pointsRemainDay") - grantedPoints;
    }
    if (Json* horror = FindById(p["charactersManager"]["listHorrors"], "idCharacter", Get(p, "horrorSelected")))
      (*horror)["totalGames"] = Get(*horror, "totalGames") + 1;
    p["coins"] = Get(p, "coins") + grantedCoins;
    p["totalCoins"] = Get(p, "totalCoins") + grantedCoins;
    p["coinsRemainDay"] = Get(p, "coinsRemainDay") - grantedCoins;
    int32_t counted = grantedExp;
    if (Get(p, "matchsRemainExp") > 0) {
      p["matchsRemainExp"] = Get(p, "matchsRemainExp") - 1;
      counted *= 2;
    }
    p["expRemainDay"] = Get(p, "expRemainDay") - counted;
    Json& season = p["seasonManager"]["currentSeason"];
    AddSeasonExp(catalogue, season, counted);
    Json& box = p["lootboxKillsManager"];
    if (box.is_object() && Get(box, "state") == 0 && Get(box, "kid") == Get(p, "kidSelected")) {
      box["currentKills"] = Get(box, "currentKills") + kills;
      if (Get(box, "currentKills") >= Get(box, "maxKills")) box["state"] = 1;
    }
    ApplyChallenges(p, request.contains("challenges") ? request["challenges"] : Json(), true);
    // The next match's mission progress is bounded from here.
    MarkMissionBase(p);
    row.lastMatchCoins = grantedCoins;
    row.lastMatchDoubled = false;
    // The doubling after an ad pays by this match's place (never sent to the client).
    p["serverState"]["lastMatchRank"] = rank;

    Json answer = RewardAnswer(p);
    // What this report was worth after the day's allowances and the caps, so the
    // end-of-match summary shows what was granted rather than what the client counted.
    answer["granted"] = {{"coins", grantedCoins},
                         {"exp", counted},
                         {"points", grantedPoints},
                         {"trophies", TotalTrophies(p) - trophiesBefore},
                         {"doubleExp", counted > grantedExp}};
    answer["seasonManager"] = {{"currentSeason",
                                {{"level", Get(season, "level")},
                                 {"exp", Get(season, "exp")},
                                 {"nextLevelGems", Get(season, "nextLevelGems")}}}};
    if (kid != nullptr)
      answer["charactersManager"] = {
          {"listKids", Json::array({{{"idCharacter", Get(*kid, "idCharacter")}, {"points", Get(*kid, "points")}}})}};
    return {0, answer.dump()};
  }

  Reply DuplicateCoins(Row& row, const Json& request) {
    int32_t coins = 0;
    if (!Int(request, "coins", coins)) return {};
    // Only the last reported match's coins, once, and at most what the factor of that
    // match's place makes of them: the client names the amount, the backend caps it and
    // answers what it granted.
    const Json& server = row.profile["serverState"];
    const int32_t rank = server.is_object() && server.contains("lastMatchRank") ? Get(server, "lastMatchRank") : 1;
    const int64_t allowed = int64_t{row.lastMatchCoins} * (CoinFactorForRank(rank) - 1);
    if (row.lastMatchDoubled || coins <= 0 || allowed <= 0) return {};
    const int32_t granted = static_cast<int32_t>(std::min<int64_t>(coins, allowed));
    row.profile["coins"] = Get(row.profile, "coins") + granted;
    row.profile["totalCoins"] = Get(row.profile, "totalCoins") + granted;
    row.lastMatchDoubled = true;
    return {0, Json({{"coins", Get(row.profile, "coins")}, {"granted", granted}}).dump()};
  }

  // One bonus at a time: the offer is made only while none runs, so a second one
  // before its matches are played is refused (and its ad's token stays unused).
  Reply DuplicateExp(Row& row) {
    if (const int32_t left = Get(row.profile, "matchsRemainExp"); left > 0)
      return Refuse("player_duplicateExp", fmt::format("the double experience still runs for {} matches", left));
    row.profile["matchsRemainExp"] = kDoubleExpMatches;
    // The client shows the matches the backend granted.
    return {0, Json({{"matchsRemainExp", kDoubleExpMatches}}).dump()};
  }

  // A local match against bots: its id, which its result names.
  Reply StartMatch(Row& row, const Json& request) {
    int32_t idMap = 0, mode = 0;
    if (!Int(request, "idMap", idMap) || !Int(request, "gameMode", mode))
      return Refuse("player_startmatch", "the record lacks a number field");
    if (mode != 0 && mode != 1) return Refuse("player_startmatch", "not a public mode");
    if (idMap < 0 || static_cast<size_t>(idMap) >= catalogue.listMaps.size())
      return Refuse("player_startmatch", "no such map");
    const std::string id = MatchLedger::StartLocal(db, row.guid, idMap, mode, Now());
    if (id.empty()) return Refuse("player_startmatch", "cannot store the match");
    return {0, Json({{"matchId", id}}).dump()};
  }

  // The nickname the player chose; the first one ends the first run (the tutorial). A
  // nickname is 1 to 15 characters without control characters.
  Reply UpdateNickname(Row& row, const Json& request) {
    const std::string nick = Text(request, "nickname");
    const bool control = std::any_of(nick.begin(), nick.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (nick.empty() || nick.size() > 15 || control) return Refuse("player_updatenickname", "not a valid nickname");
    row.profile["nickName"] = nick;
    row.profile["tutorialGame"] = true;
    return {0, Json({{"nickName", nick}, {"tutorialGame", true}}).dump()};
  }

  Reply UpLevelRank(Row& row) {
    row.profile["lastRankShow"] = LeagueRank(catalogue, TotalTrophies(row.profile));
    return {0, "{}"};
  }

  Reply UpdateChallenges(Row& row, const Json& request) {
    if (const std::string refused =
            ApplyChallenges(row.profile, request.contains("challenges") ? request["challenges"] : Json(), false);
        !refused.empty())
      return Refuse("player_updatechallenge", refused);
    return {0, row.profile["seasonManager"]["currentSeason"].dump()};
  }

  // Opens one lootbox onto the profile; the answer lists its contents and carries the
  // changed items and kids with their new absolute values.
  Json OpenLootbox(Json& p, int32_t type, Json& changedItems, Json& changedKids) override {
    Json contents = Json::array();
    if (type < 0 || static_cast<size_t>(type) >= catalogue.listLootboxes.size())
      return Json({{"type", type}, {"listRewards", contents}});
    auto roll = [&](int32_t low, int32_t high) {
      if (high < low) high = low;
      return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    const int32_t kidId = Get(p, "kidSelected");
    for (const auto& slot : catalogue.listLootboxes[static_cast<size_t>(type)].listRewards) {
      const int32_t count = roll(slot.slotMin, slot.slotMax);
      for (int32_t n = 0; n < count; ++n) {
        const int32_t amount = roll(slot.amountMin, slot.amountMax);
        using T = GameInfoData::LootboxRewardType;
        if (slot.type == T::Coins) {
          p["coins"] = Get(p, "coins") + amount;
          contents.push_back({{"rewardType", 2}, {"idType", -1}, {"amount", amount}});
        } else if (slot.type == T::Gems) {
          p["gems"] = Get(p, "gems") + amount;
          contents.push_back({{"rewardType", 1}, {"idType", -1}, {"amount", amount}});
        } else if (slot.type == T::SoulPoints) {
          Json* kid = FindById(p["charactersManager"]["listKids"], "idCharacter", kidId);
          if (kid == nullptr) continue;
          (*kid)["points"] = Get(*kid, "points") + amount;
          contents.push_back({{"rewardType", 3}, {"idType", kidId}, {"amount", amount}});
          if (Json* listed = FindById(changedKids, "idCharacter", kidId))
            (*listed)["points"] = Get(*kid, "points");
          else
            changedKids.push_back({{"idCharacter", kidId}, {"points", Get(*kid, "points")}});
        } else {
          const int32_t rarity = static_cast<int32_t>(slot.type) - static_cast<int32_t>(T::FragsCommon);
          std::vector<int32_t> candidates;
          for (const auto& item : catalogue.listItems)
            if (static_cast<int32_t>(item.rarity) == rarity && item.type != GameInfoData::ItemType::None &&
                item.type != GameInfoData::ItemType::Avatar && item.type != GameInfoData::ItemType::Banner)
              candidates.push_back(item.idItem);
          if (candidates.empty()) continue;
          const int32_t id = candidates[static_cast<size_t>(roll(0, static_cast<int32_t>(candidates.size()) - 1))];
          Json& items = p["itemsManager"]["listItems"];
          if (!items.is_array()) items = Json::array();
          Json* owned = FindById(items, "idItem", id);
          if (owned == nullptr) {
            items.push_back({{"idItem", id}, {"frags", 0}, {"full", false}, {"selected", false}});
            owned = &items.back();
          }
          (*owned)["frags"] = Get(*owned, "frags") + amount;
          (*owned)["full"] = Get(*owned, "frags") >= catalogue.GetFragsForItem(id);
          contents.push_back({{"rewardType", 0}, {"idType", id}, {"amount", amount}});
          if (Json* listed = FindById(changedItems, "idItem", id))
            *listed = *owned;
          else
            changedItems.push_back(*owned);
        }
      }
    }
    return Json({{"type", type}, {"listRewards", contents}});
  }

  Reply ClaimRankReward(Row& row) {
    Json& p = row.profile;
    const int32_t wanted = Get(p, "lastRankClaim");
    const int32_t trophies = TotalTrophies(p);
    int32_t previous = 0, step = 0, sum = 0;
    for (const auto& entry : catalogue.economy.ranks) {
      if (entry.rewards < 1) continue;
      const int32_t size = (entry.playerTrophies - previous) / entry.rewards;
      int32_t rotation = 2;  // Coins -> GenericSoulPoints -> FreeBox -> Gems -> Coins
      for (int32_t j = 0; j < entry.rewards; ++j, ++step) {
        const int32_t kind = j == entry.rewards - 1 ? 7 + entry.lastLootbox : rotation;
        sum += size;
        if (step == wanted) {
          if (trophies < sum) return {};  // not reached yet
          Json changedItems = Json::array(), changedKids = Json::array(), boxes = Json::array();
          if (kind == 2) {
            p["coins"] = Get(p, "coins") + RoundHalfEven(AsFloat(entry.factorCoins) * kRankRewardCoinsBase);
          } else if (kind == 1) {
            p["gems"] = Get(p, "gems") + RoundHalfEven(AsFloat(entry.factorGems) * kRankRewardGemsBase);
          } else if (kind == 5) {
            p["soulPoints"] = Get(p, "soulPoints") + RoundHalfEven(AsFloat(entry.factorPoints) * kRankRewardPointsBase);
          } else if (kind >= 7) {
            boxes.push_back(OpenLootbox(p, kind - 7, changedItems, changedKids));
          }
          p["lastRankClaim"] = wanted + 1;
          Json answer = RewardAnswer(p);
          answer["itemsManager"] = {{"listItems", changedItems}};
          answer["charactersManager"] = {{"listKids", changedKids}};
          answer["lootboxes"] = boxes;
          return {0, answer.dump()};
        }
        if (j != entry.rewards - 1) rotation = rotation == 2 ? 5 : rotation == 5 ? 7 : rotation == 7 ? 1 : 2;
      }
      previous = entry.playerTrophies;
    }
    return {};  // past the end of the road
  }

  Reply Dispatch(const std::string& method, const Json& request) {
    if (method == "player_load") return PlayerLoad(request);
    Row row;
    if (!Load(Text(request, "guid"), row))
      return Refuse(method, loadFault.empty() ? "no player has this guid" : loadFault);
    // What an ad pays for needs the ad's reward token, taken once.
    if (*AdRewardLedger::PlacementsFor(method) != '\0')
      if (const std::string refused =
              AdRewardLedger::Redeem(db, adRewardKey, method, row.guid, Text(request, "adToken"), Now());
          !refused.empty())
        return Refuse(method, refused);
    Reply reply;
    if (method == "player_finishgamedata") reply = FinishGame(row, request);
    else if (method == "player_duplicateCoins") reply = DuplicateCoins(row, request);
    else if (method == "player_duplicateExp") reply = DuplicateExp(row);
    else if (method == "player_claimrankreward") reply = ClaimRankReward(row);
    else if (method == "player_uplevelrank") reply = UpLevelRank(row);
    else if (method == "player_updatechallenge") reply = UpdateChallenges(row, request);
    else if (method == "player_updatenickname") reply = UpdateNickname(row, request);
    else if (method == "player_startmatch") reply = StartMatch(row, request);
    else if (auto op = ProfileOperations().find(method); op != ProfileOperations().end()) {
      others.clear();
      OperationContext ctx{row.profile, request, catalogue, content, *this, Today(), Now(), signinKey};
      ctx.dayBegan = RefreshProfileDay(row.profile, catalogue, content, ctx.today);
      row.profile["serverState"]["lastSeen"] = TimeText(ctx.now);
      const OperationReply answer = op->second(ctx);
      reply = {answer.code, answer.data};
      if (reply.code == 0)
        for (auto& [guid, other] : others)
          if (other.profile.dump() != other.stored && !Save(other)) return {};
      others.clear();
    }
    if (reply.code == 0 && !Save(row)) return {};
    return reply;
  }

  // ---- the store as the operations see it --------------------------------------------------

  struct OtherRow : Row {
    std::string stored;  // the profile as it was read, so an unchanged one is not written
  };
  std::map<std::string, OtherRow> others;

  Json* OtherPlayer(const std::string& guid) override {
    if (guid.empty()) return nullptr;
    if (auto it = others.find(guid); it != others.end()) return &it->second.profile;
    OtherRow row;
    if (!Load(guid, row)) return nullptr;
    row.stored = row.profile.dump();
    return &others.emplace(guid, std::move(row)).first->second.profile;
  }
  std::vector<std::string> RecentPlayers(const std::string& except, int limit) override {
    std::vector<std::string> guids;
    Statement s(db, "SELECT guid FROM players WHERE guid <> ?1 ORDER BY rowid DESC LIMIT ?2");
    s.Bind(1, except).Bind(2, int64_t{limit});
    while (s.Row()) guids.push_back(s.Text(0));
    return guids;
  }
  std::vector<std::pair<std::string, std::string>> newSecrets;  // guid, hash: kept after the request
  std::string NewDeviceSecret(const std::string& guid) override {
    const std::string secret = RandomHex(32);
    newSecrets.emplace_back(guid, Sha256Hex(secret));
    return secret;
  }
  bool KeepNewSecrets() {
    for (const auto& [guid, hash] : newSecrets) {
      Statement s(db, "INSERT INTO device_secrets (guid, secret_hash) VALUES (?1, ?2)");
      s.Bind(1, guid).Bind(2, hash);
      if (!s.Done()) return false;
    }
    newSecrets.clear();
    return true;
  }
  std::string AccountHolder(const std::string& account, const std::string& except) override {
    Statement s(db, "SELECT guid FROM players WHERE account = ?1 AND guid <> ?2 LIMIT 1");
    s.Bind(1, account).Bind(2, except);
    return s.Row() ? s.Text(0) : std::string();
  }
  // A profile as the client gets it: the backend's own bookkeeping stays here.
  static std::string Shown(const Json& profile) {
    Json shown = profile;
    shown.erase("serverState");
    return shown.dump();
  }
};

ProfileMethods::ProfileMethods() : impl(std::make_unique<Impl>()) {}
ProfileMethods::~ProfileMethods() = default;

bool ProfileMethods::Open(const std::string& databasePath, std::string& error) {
  if (sqlite3_open_v2(databasePath.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    error = "cannot open the player database " + databasePath + ": " + sqlite3_errmsg(impl->db);
    return false;
  }
  sqlite3_busy_timeout(impl->db, 5000);
  impl->Exec("PRAGMA journal_mode=WAL");
  if (!impl->Exec("CREATE TABLE IF NOT EXISTS players (guid TEXT PRIMARY KEY, device_id TEXT NOT NULL, "
                  "account TEXT NOT NULL, profile TEXT NOT NULL)") ||
      !impl->Exec("CREATE TABLE IF NOT EXISTS answered_requests (sender TEXT NOT NULL, request_id TEXT NOT NULL, "
                  "method TEXT NOT NULL, code INTEGER NOT NULL, reply TEXT NOT NULL, at INTEGER NOT NULL, "
                  "PRIMARY KEY (sender, request_id))")) {
    error = "cannot create the player tables";
    return false;
  }
  if (!impl->Exec("CREATE TABLE IF NOT EXISTS device_secrets (guid TEXT NOT NULL, secret_hash TEXT NOT NULL)")) {
    error = "cannot create the device secrets table";
    return false;
  }
  if (!MatchLedger::Open(impl->db)) {
    error = "cannot create the match tables";
    return false;
  }
  if (!AdRewardLedger::Open(impl->db)) {
    error = "cannot create the ad reward table";
    return false;
  }
  // CREATE TABLE IF NOT EXISTS keeps a table of another form, on which every request
  // would fail: such a database is refused here, with what it holds, before anything in
  // it is changed.
  auto columns = [&] {
    std::string names;
    Statement s(impl->db, "SELECT name FROM pragma_table_info('players') ORDER BY cid");
    while (s.Row()) names += (names.empty() ? "" : ",") + s.Text(0);
    return names;
  };
  auto refuse = [&](const std::string& found, const std::string& expected) {
    error = "the player database has a table 'players' of another form (columns " + found + "; expected " +
            expected + ")";
    sqlite3_close(impl->db);
    impl->db = nullptr;
    return false;
  };
  const std::string first = "guid,device_id,account,profile";
  const std::string found = columns();
  if (found.rfind(first, 0) != 0) return refuse(found, first + ",...");
  // Columns added after the first stores were made; an existing column is no error.
  impl->Exec("ALTER TABLE players ADD COLUMN allowance_day TEXT NOT NULL DEFAULT ''");
  impl->Exec("ALTER TABLE players ADD COLUMN last_match_coins INTEGER NOT NULL DEFAULT 0");
  impl->Exec("ALTER TABLE players ADD COLUMN last_match_doubled INTEGER NOT NULL DEFAULT 1");
  // Accounts made before device secrets have none: nobody can reach them by their guid.
  impl->Exec("ALTER TABLE players ADD COLUMN secret_hash TEXT NOT NULL DEFAULT ''");
  impl->Exec("ALTER TABLE players ADD COLUMN rights TEXT NOT NULL DEFAULT ''");
  const std::string all = first + ",allowance_day,last_match_coins,last_match_doubled,secret_hash,rights";
  if (const std::string now = columns(); now != all) return refuse(now, all);
  return true;
}

void ProfileMethods::SetCatalogue(const GameInfoData& catalogue) {
  std::lock_guard lock(impl->mutex);
  impl->catalogue = catalogue;
}
void ProfileMethods::SetContent(const ProfileContent& content) {
  std::lock_guard lock(impl->mutex);
  impl->content = content;
}
void ProfileMethods::SetSigninKey(std::string key) {
  std::lock_guard lock(impl->mutex);
  impl->signinKey = std::move(key);
}
void ProfileMethods::SetRememberSeconds(int64_t seconds) {
  std::lock_guard lock(impl->mutex);
  impl->rememberSeconds = seconds;
}
void ProfileMethods::SetMatchProofKey(std::string key) {
  std::lock_guard lock(impl->mutex);
  impl->matchRules.proofKey = std::move(key);
}
void ProfileMethods::SetAdRewardKey(std::string key) {
  std::lock_guard lock(impl->mutex);
  impl->adRewardKey = std::move(key);
}
void ProfileMethods::SetMinMatchSeconds(int64_t local, int64_t online) {
  std::lock_guard lock(impl->mutex);
  impl->matchRules.minLocalMatchSeconds = local;
  impl->matchRules.minOnlineMatchSeconds = online;
}
void ProfileMethods::SetToday(std::string day) {
  std::lock_guard lock(impl->mutex);
  impl->today = std::move(day);
}

bool ProfileMethods::Handles(const std::string& method) {
  static const char* const methods[] = {"player_load",          "player_finishgamedata", "player_duplicateCoins",
                                        "player_duplicateExp",  "player_claimrankreward", "player_uplevelrank",
                                        "player_updatechallenge", "player_updatenickname", "player_startmatch"};
  return std::find(std::begin(methods), std::end(methods), method) != std::end(methods) ||
         ProfileOperations().count(method) != 0;
}

ProfileMethods::Reply ProfileMethods::Call(const std::string& method, const Json& request,
                                           const std::string& requestId) {
  std::lock_guard lock(impl->mutex);
  if (impl->db == nullptr) return Refuse(method, "the player database is not open");
  // A record of another shape is refused: it must never turn into a new player.
  if (!request.is_object()) return Refuse(method, "the request record is not a JSON object");
  if (const std::string wrong = WrongTextField(request); !wrong.empty()) return Refuse(method, wrong);
  // Who sent it: the guid, or for a first load the device (it has no guid yet).
  std::string sender = Text(request, "guid");
  if (sender.empty()) sender = "device:" + Text(request, "deviceID");
  if (!impl->Exec("BEGIN IMMEDIATE")) return {};
  auto rollback = [&] { impl->Exec("ROLLBACK"); };

  if (!requestId.empty()) {
    Statement seen(impl->db,
                   "SELECT code, reply FROM answered_requests WHERE sender = ?1 AND request_id = ?2 AND method = ?3");
    seen.Bind(1, sender).Bind(2, requestId).Bind(3, method);
    if (seen.Row()) {
      Reply again{static_cast<int>(seen.Int(0)), seen.Text(1)};
      // The first answer to a new account's load was lost: the kept copy holds no
      // secret, so the account gets a new one (the old one never reached the device).
      if (again.code == 0 && method == "player_load" && Text(request, "guid").empty()) {
        if (!impl->GiveNewSecret(again)) {
          rollback();
          return {};
        }
        if (!impl->Exec("COMMIT")) rollback();
        return again;
      }
      rollback();
      return again;
    }
  }
  Reply reply;
  impl->newSecrets.clear();
  try {
    reply = impl->Dispatch(method, request);
  } catch (const std::exception&) {
    // A stored profile or a request of an unexpected shape: refused, nothing kept.
    reply = {};
    impl->newSecrets.clear();
  }
  if (reply.code != 0) {
    rollback();  // nothing of a refused request is kept, but a device secret it handed out
    if (!impl->newSecrets.empty()) {
      if (!impl->Exec("BEGIN IMMEDIATE")) return {};
      if (!impl->KeepNewSecrets() || !impl->Exec("COMMIT")) {
        rollback();
        return {};
      }
    }
    return reply;
  }
  if (!impl->KeepNewSecrets()) {
    rollback();
    return {};
  }
  if (!requestId.empty()) {
    Statement remember(impl->db,
                       "INSERT INTO answered_requests (sender, request_id, method, code, reply, at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    remember.Bind(1, sender).Bind(2, requestId).Bind(3, method).Bind(4, int64_t{reply.code});
    remember.Bind(5, WithoutSecret(reply.data));
    remember.Bind(6, Impl::Now());
    if (!remember.Done()) {
      rollback();
      return {};
    }
  }
  Statement forget(impl->db, "DELETE FROM answered_requests WHERE at < ?1");
  forget.Bind(1, Impl::Now() - impl->rememberSeconds);
  forget.Done();
  if (!impl->Exec("COMMIT")) {
    rollback();
    return {};
  }
  return reply;
}

std::string ProfileMethods::CheckDeviceSecret(const std::string& guid, const std::string& secret) {
  std::lock_guard lock(impl->mutex);
  if (impl->db == nullptr) return "the player database is not open";
  Statement s(impl->db, "SELECT secret_hash FROM players WHERE guid = ?1");
  s.Bind(1, guid);
  if (!s.Row()) return {};  // no such account: nothing to read or change
  const std::string kept = s.Text(0);
  if (secret.empty()) return kept.empty() ? "the account has no device secret" : "no device secret with the guid";
  const std::string hash = Sha256Hex(secret);
  if (!kept.empty() && ConstantTimeEquals(hash, kept)) return {};
  // The account's further devices (an account linked on another device).
  Statement further(impl->db, "SELECT secret_hash FROM device_secrets WHERE guid = ?1");
  further.Bind(1, guid);
  bool any = !kept.empty();
  while (further.Row()) {
    any = true;
    if (ConstantTimeEquals(hash, further.Text(0))) return {};
  }
  if (!any) return "the account has no device secret";
  return "the device secret does not match the guid";
}

std::string ProfileMethods::RightsOf(const std::string& guid) {
  std::lock_guard lock(impl->mutex);
  if (impl->db == nullptr) return {};
  Statement s(impl->db, "SELECT rights FROM players WHERE guid = ?1");
  s.Bind(1, guid);
  return s.Row() ? s.Text(0) : std::string();
}

bool ProfileMethods::SetRights(const std::string& guid, const std::string& rights) {
  std::lock_guard lock(impl->mutex);
  if (impl->db == nullptr) return false;
  Statement s(impl->db, "UPDATE players SET rights = ?2 WHERE guid = ?1");
  s.Bind(1, guid).Bind(2, rights);
  return s.Done() && sqlite3_changes(impl->db) == 1;
}

std::string ProfileMethods::NewGuid() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<int> pick(0, 35);
  std::string guid;
  for (int i = 0; i < 11; ++i) guid.push_back(kAlphabet[pick(generator)]);
  return guid;
}

bool ProfileMethods::IsGuid(const std::string& text) {
  return text.size() == 11 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace ht
