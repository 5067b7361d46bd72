// SqliteStatement: one prepared SQLite statement whose every value is bound (never
// spliced into the SQL text), finalised when it goes out of scope.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace ht {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
  ~SqliteStatement() { sqlite3_finalize(statement); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement& Bind(int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  SqliteStatement& Bind(int index, int64_t value) {
    sqlite3_bind_int64(statement, index, value);
    return *this;
  }
  // The step's SQLite result code (SQLITE_ROW, SQLITE_DONE, SQLITE_CONSTRAINT, ...).
  int Step() { return statement != nullptr ? sqlite3_step(statement) : SQLITE_ERROR; }
  bool Row() { return Step() == SQLITE_ROW; }
  bool Done() { return Step() == SQLITE_DONE; }
  std::string Text(int column) {
    const auto* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }
  int64_t Int(int column) { return sqlite3_column_int64(statement, column); }
  bool IsNull(int column) { return sqlite3_column_type(statement, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt* statement = nullptr;
};

}  // namespace ht
