/*
 * Decides whether an ad's token pays for a method call and records its use. Redeem verifies the
 * token before reading its payload, then matches player and placement, and writes a row last. The
 * table's primary key turns a second use into a failed insert. Open must have created the table on
 * that database first.
 */
#include "servers/backend/ad_rewards.h"

#include <sqlite3.h>

#include <sstream>
#include <vector>

#include "platform/crypto/signed_token.h"

namespace ht {

namespace {
constexpr size_t kMaxTokenLength = 512;

// getline yields no empty part after a final separator, so it is added by hand: "a|b|" gives "a",
// "b" and "". Empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!text.empty() && text.back() == by) parts.emplace_back();
  return parts;
}
}  // namespace

bool AdRewardLedger::Open(sqlite3* db) {
  return sqlite3_exec(db,
                      "CREATE TABLE IF NOT EXISTS ad_reward_tokens (ad_id TEXT NOT NULL, method TEXT NOT NULL, "
                      "guid TEXT NOT NULL, placement TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY (ad_id, method))",
                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Names must match exactly. An unknown method gives an empty list, which Redeem refuses for any
// placement.
const char* AdRewardLedger::PlacementsFor(const std::string& method) {
  if (method == "player_duplicateExp") return "DUPLICATE_EXP";
  if (method == "player_duplicateCoins") return "DUPLICATE_COINS,DUPLICATE_COINS_PANEL";
  return "";
}

std::string AdRewardLedger::Redeem(sqlite3* db, const std::string& key, const std::string& method,
                                   const std::string& guid, const std::string& token, int64_t nowUnix) {
  if (key.empty()) return "ad rewards are not set up on this backend";
  if (token.empty()) return "the ad's reward token is missing";
  if (token.size() > kMaxTokenLength) return "the ad's reward token is too long";
  const TokenCheck check = VerifyToken(key, "ad-reward", token, nowUnix);
  if (!check.ok) return "the ad's reward token is refused: " + check.error;
  const std::vector<std::string> fields = Split(check.payload, '|');
  // The ad id must not be empty because it is half of the key that marks a token as used.
  if (fields.size() != 3 || fields[0].empty()) return "the ad's reward token does not read";
  if (fields[2] != guid) return "the ad's reward token is another player's";
  bool paysHere = false;
  // Whole names are compared, so DUPLICATE_COINS does not match just because it begins
  // DUPLICATE_COINS_PANEL.
  for (const auto& placement : Split(PlacementsFor(method), ',')) paysHere = paysHere || placement == fields[1];
  if (!paysHere) return "the ad's placement does not pay for this";
  sqlite3_stmt* insert = nullptr;
  // The insert is both the check for earlier use and the record of this one, so there is no gap
  // between them. The same ad id can still be stored once under another method.
  sqlite3_prepare_v2(db, "INSERT INTO ad_reward_tokens (ad_id, guid, placement, method, at) VALUES (?1, ?2, ?3, ?4, ?5)",
                     -1, &insert, nullptr);
  // A failed prepare leaves the statement null, which is how the failure is noticed here.
  if (insert == nullptr) return "cannot record the ad's reward token";
  sqlite3_bind_text(insert, 1, fields[0].c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 2, guid.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 3, fields[1].c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 4, method.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert, 5, nowUnix);
  const int rc = sqlite3_step(insert);
  // Finalized before the result is examined, so every return below has already released the
  // statement.
  sqlite3_finalize(insert);
  if (rc == SQLITE_CONSTRAINT) return "the ad's reward token was used already";
  if (rc != SQLITE_DONE) return "cannot record the ad's reward token";
  return "";
}

}  // namespace ht
