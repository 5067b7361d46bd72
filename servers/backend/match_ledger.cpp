/*
 * Decides whether a match result counts, using two SQLite tables. StartLocal() stores a local
 * match's map, mode and start time, and Take() checks the result against that row and deletes it.
 * An online result has no such row and is checked against its proof instead. Both paths end in one
 * insert whose primary key turns away a repeat. No function here opens a transaction, so the
 * caller must roll back when Take() gives a reason.
 */
#include "servers/backend/match_ledger.h"

#include <sqlite3.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/match_proof.h"
#include "platform/crypto/signed_token.h"
#include "servers/backend/sqlite_statement.h"

namespace ht {

namespace {
constexpr size_t kMaxRoomNameBytes = 128;

using Query = SqliteStatement;

// The seed as the room carries it: a whole number of 64 bits at most.
bool SeedText(const MatchLedger::Json& result, std::string& out) {
  auto it = result.find("seed");
  if (it == result.end()) return false;
  // Numbers above the signed 64-bit range are held as unsigned, so that form is tried first. 42
  // gives "42", while -1, 4.5 and a quoted "42" are refused.
  if (it->is_number_unsigned()) out = std::to_string(it->get<uint64_t>());
  else if (it->is_number_integer() && it->get<int64_t>() >= 0) out = std::to_string(it->get<int64_t>());
  else return false;
  return true;
}

// A missing key and a value that is not a text both read as empty, so a numeric matchId sends
// Take() down the online path.
std::string TextOf(const MatchLedger::Json& result, const char* key) {
  auto it = result.find(key);
  return it != result.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

bool MatchLedger::Open(sqlite3* db) {
  return sqlite3_exec(db,
                      "CREATE TABLE IF NOT EXISTS local_matches (match_id TEXT PRIMARY KEY, guid TEXT NOT NULL, "
                      "id_map INTEGER NOT NULL, mode INTEGER NOT NULL, started_at INTEGER NOT NULL);"
                      "CREATE TABLE IF NOT EXISTS match_results (guid TEXT NOT NULL, match_key TEXT NOT NULL, "
                      "at INTEGER NOT NULL, PRIMARY KEY (guid, match_key))",
                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string MatchLedger::StartLocal(sqlite3* db, const std::string& guid, int32_t idMap, int32_t mode,
                                    int64_t nowUnix) {
  // This clears old matches of all players, not just this one. A match exactly 86400 s old stays,
  // and one second more removes it.
  Query stale(db, "DELETE FROM local_matches WHERE started_at < ?1");
  stale.Bind(1, nowUnix - kLocalMatchLifeSeconds);
  stale.Step();
  // A player starts one match at a time; a few open ones cover matches left unreported.
  Query oldest(db,
               "DELETE FROM local_matches WHERE guid = ?1 AND match_id NOT IN (SELECT match_id FROM local_matches "
               "WHERE guid = ?1 ORDER BY started_at DESC, rowid DESC LIMIT ?2)");
  // Keeping the newest seven leaves room for the row inserted below, which makes eight. The rowid
  // order settles matches started in the same second.
  oldest.Bind(1, guid).Bind(2, int64_t{kOpenLocalMatches - 1});
  oldest.Step();
  const std::string id = RandomHex(16);
  Query insert(db, "INSERT INTO local_matches (match_id, guid, id_map, mode, started_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, id).Bind(2, guid).Bind(3, int64_t{idMap}).Bind(4, int64_t{mode}).Bind(5, nowUnix);
  return insert.Step() == SQLITE_DONE ? id : std::string();
}

std::string MatchLedger::Take(sqlite3* db, const std::string& guid, const Json& result, int32_t idMap, int32_t mode,
                              int64_t nowUnix, const Rules& rules) {
  std::string key;
  if (const std::string matchId = TextOf(result, "matchId"); !matchId.empty()) {
    // Asking for the guid as well makes another player's match id look like an unknown one.
    Query match(db, "SELECT id_map, mode, started_at FROM local_matches WHERE match_id = ?1 AND guid = ?2");
    match.Bind(1, matchId).Bind(2, guid);
    if (match.Step() != SQLITE_ROW) return "the result names a match this backend did not start for the player";
    // The reward limits follow from the map and mode, so a result may not name others than those
    // it was started with.
    if (match.Int(0) != idMap || match.Int(1) != mode)
      return fmt::format("the result's map {} and mode {} are not its match's ({}, {})", idMap, mode, match.Int(0),
                         match.Int(1));
    // With a minimum of 30, a match started at 1000 is refused at 1029 and accepted at 1030.
    const int64_t lasted = nowUnix - match.Int(2);
    if (lasted < rules.minLocalMatchSeconds)
      return fmt::format("the match was reported {} s after its start; a match lasts at least {} s", lasted,
                         rules.minLocalMatchSeconds);
    // With the row gone, a second report of this id already fails at the lookup above.
    Query taken(db, "DELETE FROM local_matches WHERE match_id = ?1");
    taken.Bind(1, matchId);
    if (taken.Step() != SQLITE_DONE) return "cannot record the match's result";
    key = "local:" + matchId;
  } else {
    const std::string room = TextOf(result, "roomName");
    std::string seed;
    if (room.empty() || !SeedText(result, seed)) return "the result names no match (a room and seed, or a match id)";
    if (room.size() > kMaxRoomNameBytes) return "the result's room name is too long";
    // Any member sees the room's name and seed: only the service's proof shows the
    // player was seated in that match, so a made-up match counts for nothing.
    const MatchProofCheck proof = CheckMatchProof(rules.proofKey, TextOf(result, "matchProof"), nowUnix);
    if (!proof.ok) return "the online match is not proven: " + proof.error;
    // Both seeds are plain decimal texts without leading zeros, so comparing the texts compares
    // the numbers.
    if (proof.guid != guid || proof.roomName != room || std::to_string(proof.seed) != seed)
      return "the match proof is of another player or match";
    // The relay paces an online match in real time, so the wall's clock measures it.
    if (const int64_t lasted = nowUnix - proof.startedAt; lasted < rules.minOnlineMatchSeconds)
      return fmt::format("the online match was reported {} s after its start; a match lasts at least {} s", lasted,
                         rules.minOnlineMatchSeconds);
    // The seed is digits only, so the last bar always splits the key, even for a room name with a
    // bar in it. The prefix keeps these keys apart from the local ones.
    key = "room:" + room + "|" + seed;
  }
  Query insert(db, "INSERT INTO match_results (guid, match_key, at) VALUES (?1, ?2, ?3)");
  insert.Bind(1, guid).Bind(2, key).Bind(3, nowUnix);
  const int rc = insert.Step();
  // The key pairs guid and match, so other members of the same room can still report their own
  // results.
  if (rc == SQLITE_CONSTRAINT) return "the match's result was accepted already";
  if (rc != SQLITE_DONE) return "cannot record the match's result";
  return {};
}

}  // namespace ht
