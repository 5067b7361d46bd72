/*
 * Reads and writes JSON in two ways: strictly through the JSON library, with errors thrown, and
 * leniently through a hand-written Reader that turns text into SuperJson dictionaries and does not
 * reject malformed input. Reader walks the text with one shared index, and its ReadObject,
 * ReadArray and ReadScalar call each other for nested values. In that tree a value is a text, a
 * list or a dictionary, so numbers and booleans become texts. The writers walk the same tree back
 * into text, either by SuperJson's own list rule or through the library.
 */
#include "client/foundation/json_helpers.h"

#include <cctype>

#include "platform/simengine/json_text.h"

namespace ht {

OrderedJson ParseJson(std::string_view text) {
  // Checked before parsing, so that too deep a text is refused before a tree is built from it. The
  // refusal is one of the library's own exception types, so a handler for those catches it along
  // with syntax errors.
  if (JsonTooDeep(text))
    throw nlohmann::json::out_of_range::create(408, "JSON nested too deeply", nullptr);
  return OrderedJson::parse(text.begin(), text.end());
}

namespace json_detail {
void WrongField(const char* key, const OrderedJson& value, const char* expected) {
  // Reads like: field "hp": expected number, found string.
  throw nlohmann::json::type_error::create(
      302, std::string("field \"") + key + "\": expected " + expected + ", found " + value.type_name(),
      nullptr);
}
}  // namespace json_detail

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Three bytes are enough here, because the four hex digits of an escape reach at most 0xFFFF. For
// example, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Undoes the escapes of a quoted text's contents.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i]);
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'u': {
        uint32_t cp = 0;
        // i stands on the 'u', so the four digits are at i + 1 to i + 4 and the last of them must
        // lie inside the text.
        bool ok = i + 4 < s.size();
        for (size_t k = 1; ok && k <= 4; ++k) {
          const char h = s[i + k];
          if (!std::isxdigit(static_cast<unsigned char>(h))) ok = false;
          else cp = cp * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(h))
                                                       ? h - '0' : std::tolower(h) - 'a' + 10);
        }
        if (ok) {
          AppendUtf8(out, cp);
          i += 4;
        } else {
          out.append("\\u");
        }
        break;
      }
      // Quote, backslash and slash stand for themselves; an unknown escape just loses its
      // backslash.
      default: out.push_back(c);
    }
  }
  return out;
}

// Reads one element's raw text up to the next ",", "]" or "}" outside quotes.
struct Reader {
  std::string_view s;
  size_t i;
  int depth = 0;  // nesting is bounded: deeper text ends the reading as malformed text does

  // Counts one level for as long as it lives, so each return path of ReadArray and ReadObject
  // gives the level back.
  struct Nested {
    Reader& r;
    explicit Nested(Reader& reader) : r(reader) { ++r.depth; }
    ~Nested() { --r.depth; }
    bool TooDeep() const { return r.depth > kMaxJsonDepth; }
  };

  void SkipSpace() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  std::string ReadScalar() {
    SkipSpace();
    if (i < s.size() && s[i] == '"') {
      size_t b = ++i;
      while (i < s.size() && s[i] != '"') i += (s[i] == '\\') ? 2 : 1;
      // The skip over an escape can carry i one past the end when the text stops at a backslash,
      // hence the min. An unclosed quote yields everything up to the end.
      std::string text = Unescape(s.substr(b, std::min(i, s.size()) - b));
      if (i < s.size()) ++i;
      return text;
    }
    // A bare value such as 12, true or null is returned as its trimmed text. The closing character
    // is left for the caller.
    size_t b = i;
    while (i < s.size() && s[i] != ',' && s[i] != ']' && s[i] != '}') ++i;
    return Trim(s.substr(b, i - b));
  }
  SuperJson::List ReadArray() {
    SuperJson::List list;
    Nested nested(*this);
    if (nested.TooDeep()) {
      // Moving to the end makes each enclosing loop stop at its own size check, so the callers
      // return what they have gathered so far.
      i = s.size();
      return list;
    }
    ++i;  // '['
    for (;;) {
      SkipSpace();
      if (i >= s.size()) return list;
      if (s[i] == ']') {
        ++i;
        return list;
      }
      // The brace is not consumed, so the enclosing object still sees it and closes as well.
      if (s[i] == '}') return list;  // a stray object end closes the array too (never stall on it)
      if (s[i] == ',') {
        ++i;
        continue;
      }
      if (s[i] == '{') {
        list.emplace_back(ReadObject());
      } else if (s[i] == '[') {
        list.emplace_back(ReadArray());
      } else {
        list.emplace_back(ReadScalar());
      }
    }
  }
  // Each turn of the loop must return or move i forward, or malformed text would hang it. Entries
  // are appended in reading order and repeated keys are kept.
  SuperJson::Dictionary ReadObject() {
    SuperJson::Dictionary dic;
    Nested nested(*this);
    if (nested.TooDeep()) {
      i = s.size();
      return dic;
    }
    int arrayCounter = 0;
    ++i;  // '{'
    for (;;) {
      SkipSpace();
      if (i >= s.size()) return dic;
      char c = s[i];
      if (c == '}') {
        ++i;
        return dic;
      }
      if (c == ',') {
        ++i;
        continue;
      }
      if (c == '[') {  // an array without a key
        // Numbered per object: {[1],[2]} gives the keys "array0" and "array1".
        dic.emplace_back("array" + std::to_string(arrayCounter++), ReadArray());
        continue;
      }
      if (c == '{') {  // an object without a key: keep reading into this one
        auto inner = ReadObject();
        for (auto& entry : inner) dic.push_back(std::move(entry));
        continue;
      }
      std::string key = ReadScalar();
      SkipSpace();
      if (i < s.size() && s[i] == ':') {
        ++i;
        SkipSpace();
        if (i < s.size() && s[i] == '{') {
          dic.emplace_back(key, ReadObject());
        } else if (i < s.size() && s[i] == '[') {
          dic.emplace_back(key, ReadArray());
        } else {
          // With nothing after the colon, as in {"a":}, this reads an empty text and the key is
          // still kept.
          dic.emplace_back(key, ReadScalar());
        }
      } else if (!key.empty()) {
        dic.emplace_back(key, std::string());
      } else if (i < s.size() && s[i] != ',' && s[i] != '}') {
        // Reached by a stray ']', for instance, on which ReadScalar returns an empty text without
        // moving.
        ++i;  // stray character: never stall
      }
    }
  }
};

void WritePlain(OrderedJson& out, const SuperJson::Value& value) {
  if (value.isText()) {
    out = value.text();
  } else if (std::holds_alternative<SuperJson::Dictionary>(value.v)) {
    // Set before the loop so that an empty dictionary is written as {} and not as null; the array
    // below does the same for [].
    out = OrderedJson::object();
    for (const auto& [k, v] : value.dictionary()) WritePlain(out[k], v);
  } else {
    out = OrderedJson::array();
    for (const auto& v : value.list()) WritePlain(out.emplace_back(), v);
  }
}

std::string ValueToJson(const SuperJson::Value& value);

std::string ListToJson(const SuperJson::List& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ",";
    out += ValueToJson(list[i]);
  }
  return out + "]";
}

std::string ValueToJson(const SuperJson::Value& value) {
  if (value.isText()) return "\"" + value.text() + "\"";
  if (std::holds_alternative<SuperJson::List>(value.v)) return ListToJson(value.list());
  const auto& dic = value.dictionary();
  // A dictionary holding the key "0" counts as a list and loses its keys: {"0":"a","1":"b"} is
  // written as ["a","b"].
  if (SuperJson::Find(dic, "0") != nullptr) return SuperJson::DictionaryListToJson(dic);
  return SuperJson::DictionaryToJson(dic);
}

}  // namespace

// A linear search that returns the first match when a key is repeated. The pointer leads into the
// dictionary, so it is good only until that dictionary changes.
const SuperJson::Value* SuperJson::Find(const Dictionary& dic, std::string_view key) {
  for (const auto& [k, v] : dic)
    if (k == key) return &v;
  return nullptr;
}

std::string SuperJson::ToJson(const Dictionary* dic) {
  // Nothing to write gives an empty string here, whereas an empty dictionary nested inside another
  // is written as {}.
  if (dic == nullptr || dic->empty()) return {};
  return DictionaryToJson(*dic);
}

std::string SuperJson::DictionaryToJson(const Dictionary& dic) {
  std::string out = "{";
  for (size_t i = 0; i < dic.size(); ++i) {
    if (i) out += ",";
    out += "\"" + dic[i].first + "\":" + ValueToJson(dic[i].second);
  }
  return out + "}";
}

std::string SuperJson::DictionaryListToJson(const Dictionary& dic) {
  std::string out = "[";
  for (size_t i = 0; i < dic.size(); ++i) {
    if (i) out += ",";
    const auto& v = dic[i].second;
    // Goes straight to DictionaryToJson, past the "0" rule of ValueToJson, so a dictionary
    // directly inside the list keeps its keys: {"0":{"0":"a"}} gives [{"0":"a"}].
    if (std::holds_alternative<Dictionary>(v.v))
      out += DictionaryToJson(v.dictionary());
    else
      out += ValueToJson(v);
  }
  return out + "]";
}

SuperJson::Dictionary SuperJson::GetDictionaryFromJson(std::string_view json) {
  size_t end = 0;
  return ParseJSON(json, 0, end);
}

// Reads one object or array from start and sets end just past it; for "{} x" end is 2. An array is
// stored under "array0", like a keyless one inside an object. Text that begins with anything else
// gives an empty dictionary.
SuperJson::Dictionary SuperJson::ParseJSON(std::string_view json, size_t start, size_t& end) {
  Reader reader{json, start};
  reader.SkipSpace();
  Dictionary dic;
  if (reader.i < json.size() && json[reader.i] == '{') {
    dic = reader.ReadObject();
  } else if (reader.i < json.size() && json[reader.i] == '[') {
    dic.emplace_back("array0", reader.ReadArray());
  }
  end = std::min(reader.i, json.size());
  return dic;
}

// Makes a display form, not JSON: keys and direct texts have no quotes, as in {a: 1, b: {c: 2}},
// while lists go through ListToJson and keep theirs.
std::string SuperJson::ReadDic(const Dictionary& dic) {
  if (dic.empty()) return "{Dic vacio!}";
  std::string out = "{";
  for (size_t i = 0; i < dic.size(); ++i) {
    if (i) out += ", ";
    const auto& v = dic[i].second;
    out += dic[i].first + ": ";
    if (v.isText())
      out += v.text();
    else if (std::holds_alternative<Dictionary>(v.v))
      out += ReadDic(v.dictionary());
    else
      out += ListToJson(v.list());
  }
  return out + "}";
}

// The "0" rule does not apply here: dictionaries stay objects at each level, and the library does
// the quoting and escaping.
std::string SuperJson::DictionaryToPlainJson(const Dictionary& dic) {
  OrderedJson out;
  WritePlain(out, Value(dic));
  return out.dump();
}

}  // namespace ht
