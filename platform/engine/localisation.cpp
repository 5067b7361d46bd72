/*
 * Loads CSV tables of translated text and looks terms up by key in the language in use. LoadFolder
 * passes each table to LoadFile, which hands the bytes to LoadText; that parses them into rows and
 * merges them into one map of key to language to text. Tables add up, so a later one overrides
 * cells of an earlier one. Lookups read that map with the current language, so tables must be
 * loaded before SetLanguage or Term can find anything.
 */
#include "platform/engine/localisation.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace ht {

namespace {
// RFC 4180: fields may be quoted; quotes inside quoted fields are doubled; quoted fields
// may hold commas and line breaks.
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows, std::string& error) {
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, fieldStarted = false;
  size_t line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only as its first character; later in an unquoted field it is
    // plain text. So "a""b",c gives the fields a"b and c.
    if (c == '"' && !fieldStarted) {
      quoted = fieldStarted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
      // A blank line parses as one empty field and is dropped, so it never becomes a row.
      if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
      row.clear();
      ++line;
    } else {
      fieldStarted = true;
      field += c;
    }
  }
  if (quoted) {
    error = "unterminated quoted field at line " + std::to_string(line);
    return false;
  }
  // Keeps a last row that has no line break after it; text ending in a line break leaves nothing
  // here.
  if (fieldStarted || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return true;
}
}  // namespace

std::filesystem::path Localisation::DataDir() {
  if (const char* dir = std::getenv("HT_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  return "data";
}

Localisation& Localisation::Current() { return Engine::Current().localisation(); }

bool Localisation::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    EngineLog::Error("localisation: cannot open " + file.string());
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return LoadText(buffer.str(), file.string());
}

bool Localisation::LoadText(std::string text, const std::string& source) {
  // Drops a UTF-8 byte order mark, which would otherwise stick to the first cell and fail the Key
  // check below.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::vector<std::string>> rows;
  std::string error;
  if (!ParseCsv(text, rows, error)) {
    EngineLog::Error("localisation: " + source + ": " + error);
    return false;
  }
  if (rows.empty() || rows[0].size() < 2 || rows[0][0] != "Key") {
    EngineLog::Error("localisation: " + source + ": the first row must be Key,<Language>...");
    return false;
  }
  const auto& header = rows[0];
  for (size_t col = 1; col < header.size(); ++col)
    if (std::find(languageNames.begin(), languageNames.end(), header[col]) == languageNames.end())
      languageNames.push_back(header[col]);
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (row.empty() || row[0].empty()) continue;
    auto& entry = terms[row[0]];
    // A row shorter than the header leaves its remaining languages as they were, but an empty cell
    // overwrites.
    for (size_t col = 1; col < header.size() && col < row.size(); ++col) entry[header[col]] = row[col];
  }
  if (language.empty()) language = header[1];
  return true;
}

bool Localisation::LoadFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".csv") files.push_back(e.path());
  if (ec || files.empty()) {
    EngineLog::Error("localisation: no tables in " + folder.string());
    return false;
  }
  // Directory order is unspecified; sorting fixes which file wins when two define the same key.
  std::sort(files.begin(), files.end());
  bool ok = true;
  // LoadFile comes first in the && so that one bad file does not stop the rest from loading.
  for (const auto& f : files) ok = LoadFile(f) && ok;
  return ok;
}

std::string Localisation::GetTerm(std::string_view key) { return std::string(Term(key)); }

// An absent or empty text is counted and the key itself returned, so the result may view the
// caller's own characters and must not outlive them.
std::string_view Localisation::Term(std::string_view key) {
  auto it = terms.find(key);
  if (it != terms.end()) {
    auto text = it->second.find(language);
    if (text != it->second.end() && !text->second.empty()) return text->second;
  }
  ++missing;
  missingKeys.emplace_back(key);
  return key;
}

// Same test as Term, without recording a miss.
bool Localisation::HasTerm(std::string_view key) const {
  auto it = terms.find(key);
  if (it == terms.end()) return false;
  auto text = it->second.find(language);
  return text != it->second.end() && !text->second.empty();
}

bool Localisation::SetLanguage(std::string_view name) {
  if (std::find(languageNames.begin(), languageNames.end(), name) == languageNames.end()) return false;
  language = std::string(name);
  return true;
}

}  // namespace ht
