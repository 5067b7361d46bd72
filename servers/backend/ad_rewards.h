// AdRewardLedger: the backend's check of what an ad pays for. A method that grants an
// ad's reward carries the ad service's reward token ("adToken"); it is granted only when
// the token verifies (purpose "ad-reward", signed with the services' shared key, not
// expired), was issued for this player and for a placement that pays for this method,
// and has not been used for this method before (one ad may pay for its placement's grant
// and for a count of watched ads, each once). Used tokens are remembered by their ad id in SQLite
// (table ad_reward_tokens), in the caller's transaction: a grant that fails leaves the
// token unused, and a token is never taken twice, even after a restart.
//
// Token payload: "<ad id>|<placement>|<guid>" (platform/device/ad_network.h).
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace ht {

class AdRewardLedger {
 public:
  // Creates the table; false when it cannot.
  static bool Open(sqlite3* db);
  // The placements whose ads pay for `method` (comma-separated); empty: the method is not
  // paid by ads.
  static const char* PlacementsFor(const std::string& method);
  // Takes the token for `method` and `guid`; empty when granted, else why not.
  static std::string Redeem(sqlite3* db, const std::string& key, const std::string& method, const std::string& guid,
                            const std::string& token, int64_t nowUnix);
};

}  // namespace ht
