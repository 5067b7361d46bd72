// The key-value preferences store: typed values (32-bit integer, float, text) kept in
// one file under the user's data folder.
//
// Changes are held in memory and written by Save(), which the engine calls at the end of
// every frame that changed something, on pause and on quit. A save writes a temporary file
// in the same folder, flushes it to disk and renames it over the old file, so the file on
// disk is always either the old or the new complete set, whatever moment the process dies.
// A value read with another type than it was stored with reads as missing (the default).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace ht {

enum class PreferenceType { None, Int, Float, String };

class PreferencesStore {
 public:
  // Loads the file if it exists. A file that cannot be read as a store is moved aside
  // (to "<file>.corrupt") and the store starts empty.
  explicit PreferencesStore(std::filesystem::path file);

  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  bool HasKey(std::string_view key) const;
  PreferenceType TypeOf(std::string_view key) const;  // None when missing
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the store if it changed since the last save; false (and the changes kept
  // for the next try) when the file could not be written.
  bool Save();
  bool hasUnsavedChanges() const { return dirty; }
  const std::filesystem::path& file() const { return path; }

 private:
  using Value = std::variant<int32_t, float, std::string>;
  std::filesystem::path path;
  std::map<std::string, Value, std::less<>> values;
  bool dirty = false;
};

// Game code's access to the current engine's store.
class PlayerPrefs {
 public:
  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static bool HasKey(std::string_view key);
  static PreferenceType TypeOf(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static bool Save();
};

}  // namespace ht
