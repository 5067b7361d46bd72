// MatchLedger: one result per player and match. A match result names its match:
//   - an online match by the room's name and seed ("roomName", "seed"), as every member
//     of the room knows them, with the multiplayer service's proof that the player was
//     seated in that room's match ("matchProof", platform/crypto/match_proof.h), no
//     sooner than a match can last after the match's start the proof names;
//   - a local match (against bots, on this device alone) by the id the backend issued
//     at its start ("matchId", player_startmatch), for the map and mode it was started
//     with, and no sooner than a match can last after that start.
// A result is accepted once per player and match; the ledger keeps what it took in
// SQLite (tables local_matches and match_results) in the caller's transaction, so a
// result that is refused later in the same request takes nothing.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct sqlite3;

namespace ht {

class MatchLedger {
 public:
  using Json = nlohmann::ordered_json;
  // Local matches a player may have open at once (the oldest go first) and how long an
  // unreported one is kept.
  static constexpr int kOpenLocalMatches = 8;
  static constexpr int64_t kLocalMatchLifeSeconds = 24 * 3600;

  // What a result must show besides naming its match.
  struct Rules {
    // The least time from a match's start to its result (a local match's start is its
    // player_startmatch; an online one's the first seat in its relay).
    int64_t minLocalMatchSeconds = 30;
    int64_t minOnlineMatchSeconds = 30;
    std::string proofKey;  // checks an online match's proof (the key the services share)
  };

  // Creates the tables; false when it cannot.
  static bool Open(sqlite3* db);
  // Issues a new local match's id to `guid` for the map and mode; empty when it cannot
  // be stored.
  static std::string StartLocal(sqlite3* db, const std::string& guid, int32_t idMap, int32_t mode, int64_t nowUnix);
  // Takes the match the result names for `guid`: empty when accepted, else why not.
  static std::string Take(sqlite3* db, const std::string& guid, const Json& result, int32_t idMap, int32_t mode,
                          int64_t nowUnix, const Rules& rules);
};

}  // namespace ht
