// The backend's SQLite file read and written beside the running backend, as an operator
// would: a player's stored profile JSON by guid.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace ht::test {

class Store {
 public:
  // The backend writes the same file from its own connection: wait for its transaction
  // to end rather than fail at once on a busy database (a loaded machine makes it last).
  explicit Store(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db);
    sqlite3_busy_timeout(db, 10000);
  }
  ~Store() { sqlite3_close(db); }
  nlohmann::ordered_json Profile(const std::string& guid) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT profile FROM players WHERE guid = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    nlohmann::ordered_json profile;
    if (sqlite3_step(s) == SQLITE_ROW) profile = nlohmann::ordered_json::parse(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return profile;
  }
  void Write(const std::string& guid, const nlohmann::ordered_json& profile) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO players (guid, device_id, account, profile) VALUES (?1, '', '', ?2) "
                       "ON CONFLICT(guid) DO UPDATE SET profile = excluded.profile",
                       -1, &s, nullptr);
    const std::string text = profile.dump();
    sqlite3_bind_text(s, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }

 private:
  sqlite3* db = nullptr;
};

}  // namespace ht::test
