/*
 * Keeps typed key-value settings in memory and mirrors them to one JSON file. The constructor
 * reads the file, setters and deletes change only the map and mark it dirty, and Save writes the
 * whole map back when something has changed. Each value is stored under a member naming its type,
 * so that an int, a float and a string come back as what they were. The static functions at the
 * end forward to the store of the current engine.
 */
#include "platform/engine/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace ht {

namespace {
// Written by Save and required by the constructor: with another value here, existing files would
// be set aside as unreadable.
constexpr const char* kFormat = "hollowtide-preferences";

// JSON numbers can't express NaN or infinity, so these are written as strings that FloatFromJson
// turns back. Widening to double is exact, so finite values keep their precision.
nlohmann::json FloatToJson(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return static_cast<double>(v);
}

std::optional<float> FloatFromJson(const nlohmann::json& j) {
  if (j.is_number()) return static_cast<float>(j.get<double>());
  if (j.is_string()) {
    auto s = j.get<std::string>();
    if (s == "nan") return std::nanf("");
    if (s == "inf") return INFINITY;
    if (s == "-inf") return -INFINITY;
  }
  return std::nullopt;
}

// write may take only part of the data or be interrupted by a signal, so it is called again from
// where it stopped. On failure errno is left for the caller's message.
bool WriteAll(int fd, const std::string& data) {
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

// Temp file in the same folder, fsync, rename over the target, fsync the folder: a reader
// (or the next start) sees either the old or the new file, never a torn one.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& data, std::string& error) {
  std::error_code ec;
  std::filesystem::path dir = path.parent_path();
  // The error code isn't examined here: if the folder could not be made, the open below fails and
  // reports it.
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  std::filesystem::path temp = path;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::string("open ") + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  // The data must reach the disk before the rename, or after a power loss the final name could
  // refer to incomplete contents.
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  if (!ok) error = std::string("write ") + temp.string() + ": " + std::strerror(errno);
  ::close(fd);
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = std::string("rename ") + temp.string() + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // By now the new file is in place, so a failure to open or sync the folder does not turn the
  // save into an error.
  int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}
}  // namespace

namespace {
// A file written by Save needs only three levels: the document, its values and one entry.
constexpr int kMaxDepth = 16;

// The library's default dump is strict and throws type_error on invalid UTF-8, which makes it
// usable as the test.
bool IsUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Reverses ToHex: "c3" gives 12 * 16 + 3 = 195. An odd length or any character outside 0-9 and
// a-f, capitals included, refuses the whole string.
std::optional<std::string> FromHex(const std::string& hex) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}
}  // namespace

PreferencesStore::PreferencesStore(std::filesystem::path file) : path(std::move(file)) {
  std::ifstream in(path, std::ios::binary);
  // The store starts empty and not dirty, so a Save without changes creates no file.
  if (!in) return;  // first run
  std::stringstream text;
  text << in.rdbuf();
  try {
    // Parsed documents are copied and compared recursively: a file nested deeper than
    // any preferences file is refused before that.
    auto doc = nlohmann::json::parse(text.str(), [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      // Throwing from the parser callback ends the parse at once, and the handler below treats it
      // like any other unreadable file.
      if (depth > kMaxDepth) throw std::runtime_error("nested too deeply");
      return true;
    });
    // Indexing a missing "values" inserts null, which then fails the object test.
    if (!doc.is_object() || doc.value("format", "") != kFormat || !doc["values"].is_object())
      throw std::runtime_error("not a preferences file");
    for (const auto& [key, entry] : doc["values"].items()) {
      // The member's name decides the type, not the look of the number, since a whole float may
      // read as an integer. An entry that fits no branch costs only itself; the rest still load.
      if (entry.contains("int") && entry["int"].is_number_integer()) {
        auto v = entry["int"].get<int64_t>();
        // A value such as 2147483648 is left out, without a warning, instead of being wrapped to a
        // negative one.
        if (v >= INT32_MIN && v <= INT32_MAX) values[key] = static_cast<int32_t>(v);
      } else if (entry.contains("float")) {
        if (auto f = FloatFromJson(entry["float"])) values[key] = *f;
      } else if (entry.contains("text") && entry["text"].is_string()) {
        values[key] = entry["text"].get<std::string>();
      } else if (entry.contains("textHex") && entry["textHex"].is_string()) {
        if (auto bytes = FromHex(entry["textHex"].get<std::string>())) values[key] = *bytes;
        else EngineLog::Warning("preferences: skipping unreadable entry '" + key + "'");
      } else {
        EngineLog::Warning("preferences: skipping unreadable entry '" + key + "'");
      }
    }
  } catch (const std::exception& e) {
    // Entries read before the failure are dropped too, so the store never holds half a file. The
    // rename keeps the unreadable file from being overwritten by the next Save.
    values.clear();
    std::filesystem::path aside = path;
    aside += ".corrupt";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    EngineLog::Error("preferences: " + path.string() + " could not be read (" + e.what() + "); moved to " +
                     aside.string() + " and starting empty");
  }
}

// Replaces whatever the key held, including a value of another type, and marks the store dirty
// even when the value is the same.
void PreferencesStore::SetInt(std::string_view key, int32_t value) {
  values[std::string(key)] = value;
  dirty = true;
}
void PreferencesStore::SetFloat(std::string_view key, float value) {
  values[std::string(key)] = value;
  dirty = true;
}
void PreferencesStore::SetString(std::string_view key, std::string_view value) {
  values[std::string(key)] = std::string(value);
  dirty = true;
}

// Nothing is converted between types: a key set as int 3 gives GetFloat its default, just as an
// absent key does. TypeOf tells the two cases apart.
int32_t PreferencesStore::GetInt(std::string_view key, int32_t defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  const auto* v = std::get_if<int32_t>(&it->second);
  return v != nullptr ? *v : defaultValue;
}
float PreferencesStore::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  const auto* v = std::get_if<float>(&it->second);
  return v != nullptr ? *v : defaultValue;
}
std::string PreferencesStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return std::string(defaultValue);
  const auto* v = std::get_if<std::string>(&it->second);
  return v != nullptr ? *v : std::string(defaultValue);
}
bool PreferencesStore::HasKey(std::string_view key) const { return values.find(key) != values.end(); }
PreferenceType PreferencesStore::TypeOf(std::string_view key) const {
  auto it = values.find(key);
  if (it == values.end()) return PreferenceType::None;
  if (std::holds_alternative<int32_t>(it->second)) return PreferenceType::Int;
  if (std::holds_alternative<float>(it->second)) return PreferenceType::Float;
  return PreferenceType::String;
}
// Deleting an absent key leaves the dirty mark alone and so causes no write.
void PreferencesStore::DeleteKey(std::string_view key) {
  auto it = values.find(key);
  if (it == values.end()) return;
  values.erase(it);
  dirty = true;
}
// The file keeps its old entries until the next Save.
void PreferencesStore::DeleteAll() {
  values.clear();
  dirty = true;
}

bool PreferencesStore::Save() {
  if (!dirty) return true;
  // Made an object explicitly, so that an empty store is written as {} and not null, which the
  // constructor would refuse.
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    if (const auto* i = std::get_if<int32_t>(&value))
      entries[key] = {{"int", *i}};
    else if (const auto* f = std::get_if<float>(&value))
      entries[key] = {{"float", FloatToJson(*f)}};
    else if (const auto& text = std::get<std::string>(value); IsUtf8(text))
      entries[key] = {{"text", text}};
    else  // JSON holds only UTF-8: other bytes are kept as hexadecimal digits
      entries[key] = {{"textHex", ToHex(text)}};
  }
  nlohmann::json doc = {{"format", kFormat}, {"version", 1}, {"values", entries}};
  std::string error;
  // A key that is not UTF-8 is written with U+FFFD in place of its bad bytes rather than
  // losing the whole save.
  if (!WriteFileAtomically(path, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), error)) {
    EngineLog::Error("preferences: save failed: " + error);
    return false;
  }
  // Cleared only after the write succeeded, so a failed Save is tried again in full by the next
  // call.
  dirty = false;
  return true;
}

// ---- facade ----

void PlayerPrefs::SetInt(std::string_view key, int32_t value) { Engine::Current().preferences().SetInt(key, value); }
// The store is looked up through the engine on each call, so these need a current engine and keep
// no state of their own.
void PlayerPrefs::SetFloat(std::string_view key, float value) { Engine::Current().preferences().SetFloat(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Engine::Current().preferences().SetString(key, value);
}
int32_t PlayerPrefs::GetInt(std::string_view key, int32_t d) { return Engine::Current().preferences().GetInt(key, d); }
float PlayerPrefs::GetFloat(std::string_view key, float d) { return Engine::Current().preferences().GetFloat(key, d); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view d) {
  return Engine::Current().preferences().GetString(key, d);
}
bool PlayerPrefs::HasKey(std::string_view key) { return Engine::Current().preferences().HasKey(key); }
PreferenceType PlayerPrefs::TypeOf(std::string_view key) { return Engine::Current().preferences().TypeOf(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Engine::Current().preferences().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Engine::Current().preferences().DeleteAll(); }
// Changes made through this facade reach the disk only when Save is called.
bool PlayerPrefs::Save() { return Engine::Current().preferences().Save(); }

}  // namespace ht
