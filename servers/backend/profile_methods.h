// ProfileMethods: the backend's player methods on the profiles kept in SQLite.
//
//   player_load             the profile (a new player when the guid is empty or unknown)
//   player_startmatch       a local match's id (match_ledger.h), which its results name
//   player_finishgamedata   a public match's results, once per match; answers the granted rewards
//   player_duplicateCoins   doubles the coins of the last reported match, once (an ad's reward)
//   player_duplicateExp     three matches with double experience (an ad's reward), while none run
//   player_claimrankreward  the next trophy-road step, once the player's trophies reach it
//   player_uplevelrank      the league rank last shown
//   player_updatechallenge  mission progress, no further than one match can move it since
//                           the last accepted match; answers the current season
//   and the profile operations of the method table (profile_operation.h): selections,
//   upgrades, the season pass, offers, claims, mail, the account link, the boxes, friends
//
// Profiles are JSON text in the client's profile layout. Every request runs in one
// transaction: a profile is written whole or not at all. A request that changes a
// profile is remembered by its request id (the transport sends the same id in every
// repeat) for `rememberSeconds`; a repeat gets the first reply again and changes
// nothing, even after a restart of the backend.
//
// The client states its own match rewards; a match is granted no more experience,
// soul points or coins than the catalogue's end-of-match rules can give for the map,
// the final rank and the kills it reports, and nothing beyond the day's allowances; the
// trophies follow from the map, the place and the mode alone.
// Guids are 11 upper-case letters and digits, unique.
//
// A new account's answer carries its device secret ("deviceSecret"), once; the store
// keeps only the secret's SHA-256. Every request naming a guid must carry that secret
// (BackendServer checks it before any method runs, CheckDeviceSecret); a repeat of a
// lost new-account answer gets a new secret. An account's rights ("operator", ...) are
// set by the operator in the store and travel in the session ticket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "servers/backend/profile_content.h"
#include "simulation/model/game_info_data.h"

namespace ht {

inline constexpr const char* kDeviceSecretKey = "deviceSecret";

class ProfileMethods {
 public:
  using Json = nlohmann::ordered_json;
  struct Reply {
    int code = 1;
    std::string data = "{}";
  };

  ProfileMethods();
  ~ProfileMethods();
  ProfileMethods(const ProfileMethods&) = delete;
  ProfileMethods& operator=(const ProfileMethods&) = delete;

  // Opens (or creates) the store; false with the reason in `error`.
  bool Open(const std::string& databasePath, std::string& error);
  void SetCatalogue(const GameInfoData& catalogue);
  // The offers and rewards file's content (profile_content.h).
  void SetContent(const ProfileContent& content);
  // The services' shared key, which checks the platform sign-in's proof.
  void SetSigninKey(std::string key);
  void SetRememberSeconds(int64_t seconds);
  // The services' shared key, which checks the reward tokens of what ads pay for
  // (ad_rewards.h); without it those methods are refused.
  void SetAdRewardKey(std::string key);
  // The services' shared key, which checks the multiplayer service's match proofs an
  // online match's result carries (match_ledger.h); without it no online result counts.
  void SetMatchProofKey(std::string key);
  // The least time from a local and an online match's start to its result (a match
  // cannot end sooner).
  void SetMinMatchSeconds(int64_t local, int64_t online);
  // The UTC day ("yyyy-MM-dd") that decides when the daily allowances refill; empty:
  // the machine's.
  void SetToday(std::string day);

  static bool Handles(const std::string& method);
  // Empty when `secret` is the device secret of account `guid`, or when no account has
  // that guid (the method itself then answers); else why the request is refused.
  std::string CheckDeviceSecret(const std::string& guid, const std::string& secret);
  // The account's rights ("" for none or no such account).
  std::string RightsOf(const std::string& guid);
  bool SetRights(const std::string& guid, const std::string& rights);
  // One request; `requestId` may be empty (then a repeat is not recognised).
  Reply Call(const std::string& method, const Json& request, const std::string& requestId);

  // The largest rewards one match can give (exposed for the tests' tables).
  struct MatchLimits {
    int32_t exp = 0, points = 0, coins = 0;
  };
  static MatchLimits LimitsFor(const GameInfoData& catalogue, int32_t idMap, int32_t rank, int32_t kills);
  // The trophies a place on the map gives in the mode (only solo matches count them),
  // for a player who had `trophiesBefore`.
  static int32_t TrophiesFor(const GameInfoData& catalogue, int32_t idMap, int32_t rank, int32_t mode,
                             int32_t trophiesBefore);
  static std::string NewGuid();
  static bool IsGuid(const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace ht
