// Localisation tables: term keys to texts in the current language.
//
// Table files are CSV (RFC 4180 quoting) with a header row "Key,<Language>,<Language>...";
// every .csv file of a folder is read, later files overriding earlier ones per term.
// A term that is missing (or empty) in the current language returns its key and is
// counted, so tests can check that every text a screen shows exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Localisation {
 public:
  // The game's data folder: $HT_DATA_DIR, else "data" under the working directory.
  static std::filesystem::path DataDir();
  static Localisation& Current();  // the current engine's tables

  bool LoadFile(const std::filesystem::path& file);  // false (and logged) on a bad file
  // One table's text; `source` names it in the log.
  bool LoadText(std::string text, const std::string& source);
  bool LoadFolder(const std::filesystem::path& folder);
  bool LoadDefault() { return LoadFolder(DataDir() / "localisation"); }

  std::string GetTerm(std::string_view key);
  // The same text without a copy: the table's, or `key` itself when it has none (counted
  // as missing all the same). Valid until the tables or the language change.
  std::string_view Term(std::string_view key);
  bool HasTerm(std::string_view key) const;
  bool SetLanguage(std::string_view language);  // false when no table has it
  const std::string& currentLanguage() const { return language; }
  const std::vector<std::string>& languages() const { return languageNames; }
  int64_t missingTermCount() const { return missing; }
  const std::vector<std::string>& missingTerms() const { return missingKeys; }

 private:
  std::vector<std::string> languageNames;
  std::map<std::string, std::map<std::string, std::string>, std::less<>> terms;  // key -> language -> text
  std::string language;
  int64_t missing = 0;
  std::vector<std::string> missingKeys;
};

}  // namespace ht
