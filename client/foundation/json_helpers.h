// Small JSON helpers beside the record mapper (nlohmann-json):
//
//   JsonText(record)          compact JSON of a record, fields in declaration order
//   JsonOverwrite(text, obj)  applies a JSON object onto an existing record key by key;
//                             keys the text lacks leave their fields as they were
//                             (JsonApply does the same from a parsed tree)
//   JsonRead<T>(json)         a new record from JSON (missing keys keep their defaults)
//
// Records opt in with HT_JSON_RECORD(Type, field, ...) in their own namespace, which
// writes fields in the listed order and reads only the keys present. It defines the two
// functions (not inline), so it goes in one .cpp file; a header that only names the
// record declares them with HT_JSON_RECORD_DECLARE (json_record.h).
//
// SuperJson: text-keyed dictionaries to and from JSON text, a tolerant reader, and the
// wrapping of bare JSON arrays through the record mapper.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/foundation/json_record.h"

namespace ht {

namespace json_detail {
template <class T>
struct IsStrictList : std::false_type {};
template <class T, class A>
struct IsStrictList<std::vector<T, A>> : std::bool_constant<!std::is_same_v<T, bool>> {};
}  // namespace json_detail

// Parses JSON text; throws a nlohmann::json::exception on malformed text, a number
// that does not fit (1e99999) or nesting deeper than kMaxJsonDepth.
OrderedJson ParseJson(std::string_view text);

template <class T>
std::string JsonText(const T& record) {
  OrderedJson j = record;
  return j.dump();
}

template <class T>
void JsonApply(const OrderedJson& json, T& record) {
  if (!json.is_object()) throw nlohmann::json::type_error::create(302, "not a JSON object", &json);
  from_json(json, record);
}

template <class T>
void JsonOverwrite(std::string_view text, T& record) {
  JsonApply(ParseJson(text), record);
}

template <class T>
T JsonRead(std::string_view text) {
  T record{};
  JsonOverwrite(text, record);
  return record;
}

namespace json_detail {
[[noreturn]] void WrongField(const char* key, const OrderedJson& value, const char* expected);

// Reads one field strictly: whole numbers only from JSON integers that fit (a float or
// a number out of range is refused, never truncated), booleans only from true/false,
// texts only from strings; lists element by element; records through their from_json.
template <class T>
void ReadStrict(const OrderedJson& v, const char* key, T& field) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) WrongField(key, v, "true or false");
    field = v.get<bool>();
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    using I = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    if (!v.is_number_integer()) WrongField(key, v, "a whole number");
    if (v.is_number_unsigned()) {
      const uint64_t u = v.get<uint64_t>();
      if (u > uint64_t(std::numeric_limits<I>::max())) WrongField(key, v, "a whole number in range");
      field = static_cast<T>(static_cast<I>(u));
    } else {
      const int64_t i = v.get<int64_t>();
      if (i < int64_t(std::numeric_limits<I>::min()) ||
          (i > 0 && uint64_t(i) > uint64_t(std::numeric_limits<I>::max())))
        WrongField(key, v, "a whole number in range");
      field = static_cast<T>(static_cast<I>(i));
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) WrongField(key, v, "a number");
    const double d = v.get<double>();
    if (!(d >= -double(std::numeric_limits<T>::max()) && d <= double(std::numeric_limits<T>::max())))
      WrongField(key, v, "a number in range");
    field = static_cast<T>(d);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) WrongField(key, v, "a text");
    field = v.get<std::string>();
  } else if constexpr (IsStrictList<T>::value) {
    if (!v.is_array()) WrongField(key, v, "a list");
    T list;
    list.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) ReadStrict(v[i], key, list[i]);
    field = std::move(list);
  } else {
    v.get_to(field);
  }
}

template <class T>
void ReadIfPresent(const OrderedJson& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it != j.end() && !it->is_null()) ReadStrict(*it, key, field);
}
}  // namespace json_detail

#define HT_JSON_TO(field) j[#field] = r.field;
#define HT_JSON_FROM(field) ::ht::json_detail::ReadIfPresent(j, #field, r.field);
#define HT_JSON_RECORD(Type, ...)                                                     \
  void to_json(::ht::OrderedJson& j, const Type& r) {                                \
    j = ::ht::OrderedJson::object();                                                  \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(HT_JSON_TO, __VA_ARGS__))                \
  }                                                                                   \
  void from_json(const ::ht::OrderedJson& j, Type& r) {                              \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(HT_JSON_FROM, __VA_ARGS__))              \
  }

class SuperJson {
 public:
  struct Value;
  // Entries in insertion order.
  using Dictionary = std::vector<std::pair<std::string, Value>>;
  using List = std::vector<Value>;
  struct Value {
    std::variant<std::string, Dictionary, List> v;
    Value() = default;
    Value(std::string text) : v(std::move(text)) {}
    Value(const char* text) : v(std::string(text)) {}
    Value(Dictionary d) : v(std::move(d)) {}
    Value(List l) : v(std::move(l)) {}
    bool isText() const { return v.index() == 0; }
    const std::string& text() const { return std::get<0>(v); }
    const Dictionary& dictionary() const { return std::get<1>(v); }
    const List& list() const { return std::get<2>(v); }
  };

  static constexpr std::string_view seedListJson = R"({"list":[#]})";

  static std::string ToJson(const Dictionary* dic);
  static std::string DictionaryToJson(const Dictionary& dic);
  static std::string DictionaryListToJson(const Dictionary& dic);
  static Dictionary GetDictionaryFromJson(std::string_view json);
  static Dictionary JsonToDictionary(std::string_view json) { return GetDictionaryFromJson(json); }
  // Never rejects input; `end` receives the position where reading stopped.
  static Dictionary ParseJSON(std::string_view json, size_t start, size_t& end);
  static std::string ReadDic(const Dictionary& dic);
  static const Value* Find(const Dictionary& dic, std::string_view key);

  template <class T>
  static std::vector<T> GetListFromJson(std::string_view arrayJson) {
    std::string seed(seedListJson);
    seed.replace(seed.find("[#]"), 3, arrayJson);
    return ParseJson(seed).at("list").template get<std::vector<T>>();
  }
  template <class T>
  static std::string ToJson(const std::vector<T>& list) {
    OrderedJson wrapped = OrderedJson::object();
    wrapped["list"] = list;
    std::string text = wrapped.dump();
    for (size_t at; (at = text.find("{\"list\":")) != std::string::npos;) text.erase(at, 8);
    if (auto last = text.rfind('}'); last != std::string::npos) text.erase(last, 1);
    return text;
  }
  // A record from a dictionary of texts, each key setting the field of that name.
  template <class T>
  static T GetObject(const Dictionary& dic) {
    return JsonRead<T>(DictionaryToPlainJson(dic));
  }

 private:
  static std::string DictionaryToPlainJson(const Dictionary& dic);
};

template <class T>
struct IsGenericList : std::false_type {};
template <class T, class A>
struct IsGenericList<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsObjectDictionary : std::false_type {};
template <class K, class V, class C, class A>
struct IsObjectDictionary<std::map<K, V, C, A>> : std::true_type {};

}  // namespace ht
