/*
 * Converts catalogue records to and from JSON by walking each record's own Fields() listing, so no
 * key is spelled out here. Read and Write pick a branch by field type at compile time and recurse
 * through FieldReader and FieldWriter. Faults inside the walk are thrown as FormatError and turned
 * into an error text by ReadGameInfoJson. Loading runs in layers: file text, parse, field walk,
 * validation of the merged record, then the asset database. The layers fill a local copy or a
 * fresh object first, so a failure leaves the caller's data as it was.
 */
#include "simulation/model/json/game_info_json.h"
#include "platform/simengine/json_text.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulation/model/game_extra_data.h"

namespace ht {
namespace {

using Json = nlohmann::ordered_json;

// A fault in the JSON, with the path of the element it was found at.
struct FormatError {
  // Grows on the way down, for example "listWeapons[2].fireRate"; empty means the root.
  std::string path;
  std::string what;
};

// Whether T lists its fields (every catalogue record does).
template <class T>
struct HasFields {
  // Stands in for a reader or writer in the check below; its body never runs.
  struct Probe {
    template <class F>
    void operator()(const char*, F&) {}
  };
  static constexpr bool value = requires(T& t, Probe& p) { t.Fields(p); };
};

// The root's empty path adds no leading dot: "" and "listWeapons" give "listWeapons".
std::string Join(const std::string& path, const char* key) {
  return path.empty() ? std::string(key) : path + "." + key;
}

const char* TypeName(const Json& j) { return j.type_name(); }

// The parser stores non-negative literals as unsigned and negative ones as signed, hence two
// branches. The unsigned one tests only the upper bound, which relies on lo being zero or less and
// hi not being negative. For an int32 field, 3000000000 arrives unsigned, exceeds 2147483647 and
// is refused. A literal with a fraction, even 1.0, is a float and ends at the last throw.
int64_t ReadInteger(const Json& j, const std::string& path, int64_t lo, int64_t hi) {
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    const int64_t v = j.get<int64_t>();
    if (v < lo || v > hi) throw FormatError{path, "value " + std::to_string(v) + " is out of range"};
    return v;
  }
  if (j.is_number_unsigned()) {
    const uint64_t v = j.get<uint64_t>();
    if (v > uint64_t(hi)) throw FormatError{path, "value " + std::to_string(v) + " is out of range"};
    return int64_t(v);
  }
  throw FormatError{path, std::string("expected an integer, found ") + TypeName(j)};
}

// ---- reading ------------------------------------------------------------------

template <class T>
void Read(const Json& j, T& out, const std::string& path);

// Called by Fields() once per listed field. It looks keys up by name, so the order of keys in the
// text does not matter.
struct FieldReader {
  const Json& object;
  const std::string& path;
  template <class T>
  void operator()(const char* name, T& field) const {
    auto it = object.find(name);
    if (it != object.end()) Read(*it, field, Join(path, name));
  }
};

template <class T>
void Read(const Json& j, T& out, const std::string& path) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) throw FormatError{path, std::string("expected true or false, found ") + TypeName(j)};
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<T, int32_t>) {
    out = int32_t(ReadInteger(j, path, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max()));
  } else if constexpr (std::is_enum_v<T>) {
    // Any 32-bit number is accepted here, including one that matches no enumerator.
    out = T(int32_t(ReadInteger(j, path, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max())));
  } else if constexpr (std::is_same_v<T, FP>) {
    // The contains test must come first: operator[] on a const object requires the key to exist. A
    // fixed-point object without RawValue is therefore an error, unlike an absent key in a record.
    if (!j.is_object() || !j.contains("RawValue"))
      throw FormatError{path, std::string("expected {\"RawValue\": <integer>}, found ") + TypeName(j)};
    out = FP::FromRaw(ReadInteger(j["RawValue"], path + ".RawValue",
                                  std::numeric_limits<int64_t>::min(),
                                  std::numeric_limits<int64_t>::max()));
  } else if constexpr (std::is_same_v<T, std::string>) {
    // std::string also has value_type and allocator_type, so this branch must stay ahead of the
    // list branch.
    if (j.is_null()) {
      out.clear();
    } else if (j.is_string()) {
      out = j.get<std::string>();
    } else {
      throw FormatError{path, std::string("expected a text, found ") + TypeName(j)};
    }
  } else if constexpr (requires { typename T::value_type; typename T::allocator_type; }) {
    if (j.is_null()) {
      out.clear();
      return;
    }
    if (!j.is_array()) throw FormatError{path, std::string("expected a list, found ") + TypeName(j)};
    // Filled aside and moved in at the end, so a bad element cannot leave a half-read list in the
    // field.
    T list;
    list.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      typename T::value_type element{};
      Read(j[i], element, path + "[" + std::to_string(i) + "]");
      list.push_back(std::move(element));
    }
    out = std::move(list);
  } else {
    static_assert(HasFields<T>::value, "catalogue field of an unsupported type");
    // This also applies to the root: a text of just null resets the whole catalogue to defaults.
    if (j.is_null()) {
      out = T{};
      return;
    }
    if (!j.is_object()) throw FormatError{path, std::string("expected an object, found ") + TypeName(j)};
    FieldReader reader{j, path};
    out.Fields(reader);
  }
}

// ---- writing ------------------------------------------------------------------

template <class T>
Json Write(const T& value);

// The ordered JSON type keeps insertion order, so keys come out in the order Fields() visits them.
struct FieldWriter {
  Json& object;
  template <class T>
  void operator()(const char* name, T& field) const {
    object[name] = Write(field);
  }
};

template <class T>
Json Write(const T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                std::is_same_v<T, std::string>) {
    return Json(value);
  } else if constexpr (std::is_enum_v<T>) {
    return Json(int32_t(value));
  } else if constexpr (std::is_same_v<T, FP>) {
    Json o = Json::object();
    o["RawValue"] = value.raw;
    return o;
  } else if constexpr (requires { typename T::value_type; typename T::allocator_type; }) {
    Json a = Json::array();
    for (const auto& element : value) a.push_back(Write(element));
    return a;
  } else {
    static_assert(HasFields<T>::value, "catalogue field of an unsupported type");
    Json o = Json::object();
    FieldWriter writer{o};
    // Fields() takes a non-const record because reading shares it; the cast is sound as long as
    // the writer only reads the fields.
    const_cast<T&>(value).Fields(writer);
    return o;
  }
}

// A root fault gets a placeholder: the text [] gives "game_info.json: (root): expected an object,
// found array".
std::string Describe(std::string_view source, const std::string& path, const std::string& what) {
  std::string s(source);
  s += ": ";
  s += path.empty() ? std::string("(root)") : path;
  s += ": ";
  s += what;
  return s;
}

}  // namespace

bool ReadGameInfoJson(std::string_view json, std::string_view source, GameInfoData& info,
                      std::string& error) {
  Json root;
  // Tested before parsing, so overly nested text is never built into a tree.
  if (JsonTooDeep(json)) {
    error = std::string(source) + ": malformed JSON: nested too deeply";
    return false;
  }
  try {
    root = Json::parse(json.begin(), json.end());
  } catch (const nlohmann::json::exception& e) {
    error = std::string(source) + ": malformed JSON: " + e.what();
    return false;
  }
  GameInfoData result = info;
  try {
    Read(root, result, "");
  } catch (const FormatError& e) {
    // FormatError does not derive from std::exception, so it needs its own handler.
    error = Describe(source, e.path, e.what);
    return false;
  } catch (const std::exception& e) {
    error = Describe(source, "", e.what());
    return false;
  }
  info = std::move(result);
  return true;
}

bool ApplyGameInfoJson(std::string_view json, std::string_view source, GameInfoData& info,
                       std::string& error) {
  // A second copy is needed because ReadGameInfoJson commits to its target before validation has
  // run. Validation sees the merged record, so a partial text is judged together with the values
  // it leaves alone.
  GameInfoData result = info;
  if (!ReadGameInfoJson(json, source, result, error)) return false;
  const std::vector<std::string> faults = ValidateGameInfoData(result);
  if (!faults.empty()) {
    error = std::string(source) + ": " + faults.front();
    for (size_t i = 1; i < faults.size(); ++i) error += "; " + faults[i];
    return false;
  }
  info = std::move(result);
  return true;
}

std::string WriteGameInfoJson(const GameInfoData& info, int indent) {
  // dump throws when a string is not valid UTF-8.
  return Write(info).dump(indent);
}

bool LoadGameInfoFile(const std::string& path, GameInfoData& info, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // An empty file yields an empty text, which is reported as malformed JSON.
  return ApplyGameInfoJson(text.str(), path, info, error);
}

bool LoadBuiltInCatalogues(const std::string& dataRoot, GameInfoData& normal,
                           GameInfoData& tutorial, std::string& error) {
  // Both outputs are assigned only after both files have loaded.
  GameInfoData n, t;
  if (!LoadGameInfoFile(dataRoot + "/" + kGameInfoFile, n, error)) return false;
  if (!LoadGameInfoFile(dataRoot + "/" + kGameInfoTutorialFile, t, error)) return false;
  normal = std::move(n);
  tutorial = std::move(t);
  return true;
}

bool AddBuiltInCatalogueAssets(AssetDatabase& assets, const std::string& dataRoot,
                               std::string& error) {
  auto normal = std::make_shared<GameInfoDataAsset>();
  auto tutorial = std::make_shared<GameInfoDataAsset>();
  if (!LoadBuiltInCatalogues(dataRoot, normal->Settings, tutorial->Settings, error)) return false;
  normal->path = kGameInfoAssetPath;
  tutorial->path = kGameInfoTutorialAssetPath;
  // Both paths are checked before either asset is added, so a clash on the second cannot leave the
  // first behind.
  for (const char* path : {kGameInfoAssetPath, kGameInfoTutorialAssetPath}) {
    if (assets.FindByPath(path)) {
      error = std::string("asset path ") + path + " is already taken";
      return false;
    }
  }
  assets.Add(normal);
  assets.Add(tutorial);
  return true;
}

}  // namespace ht
