/*
 * General helpers for the client: dates and durations, text filtering and escapes, colours, number
 * parsing, vector and angle arithmetic, scene searches, tweens, preferences and item sorting. Most
 * functions depend only on their arguments. Date output goes through ToCivil, character filters
 * through a UTF-8 decode and encode pair, and text-to-number conversion through ParseInvariant,
 * which throws on malformed input. What lasts between calls is small: a cached locale, two random
 * generators created on first use, and whatever is written to PlayerPrefs.
 */
#include "client/foundation/tarvosk_utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <random>
#include <sstream>

#include "platform/crypto/crypt_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/preferences.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

using namespace std::chrono;

// Calendar fields of an instant in UTC; no time zone is applied.
struct Civil {
  int year;
  unsigned month, day, hour, minute, second, millis;
};

// Rounds down to the day rather than towards zero, so the remainder is not negative even before
// 1970: one millisecond before the epoch becomes 1969-12-31 23:59:59.999. The divisions below rely
// on the remainder being counted in milliseconds.
Civil ToCivil(TarvoskUtils::DateTime date) {
  auto dayPoint = floor<days>(date);
  year_month_day ymd{dayPoint};
  auto rest = date - dayPoint;
  auto ms = rest.count();
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ms / 3600000),
          static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60),
          static_cast<unsigned>(ms % 1000)};
}

// Unicode classification through the C library's UTF-8 locale (complete for letters and
// digits of every script), independent of the process's own locale.
locale_t Utf8Locale() {
  // Created on the first call and kept for the life of the process, so testing a character does
  // not build a locale.
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l;
  }();
  return locale;
}

// Expects well-formed UTF-8, since the lead byte alone decides the length. Bytes C3 A9 give (3 <<
// 6) | 0x29 = 0xE9.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    // Counts the bytes consumed, lead byte included. A sequence cut short by the end of the text
    // stops there, and the position still moves on by at least one.
    size_t k = 1;
    for (; k <= static_cast<size_t>(extra) && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += k;
  }
  return out;
}

// The reverse of DecodeUtf8: 0xE9 needs two bytes and is written as C3 A9.
void EncodeUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// When no character is dropped the input itself is returned, so its bytes come back unchanged
// instead of decoded and encoded again.
template <class Keep>
std::string FilterText(const std::string& text, Keep keep) {
  std::string out;
  bool removed = false;
  for (char32_t cp : DecodeUtf8(text)) {
    if (keep(cp))
      EncodeUtf8(out, cp);
    else
      removed = true;
  }
  return removed ? out : text;
}

bool IsLetterOrDigit(char32_t cp) {
  return iswalnum_l(static_cast<wint_t>(cp), Utf8Locale()) != 0;
}

double ParseInvariant(const std::string& text) {
  // strtod reads the C locale's point only when the process locale is "C"; parse by hand
  // through a stream imbued with the classic locale instead.
  std::string trimmed = text;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.erase(0, 1);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
  if (trimmed.empty()) throw std::invalid_argument("not a number");
  std::istringstream in(trimmed);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  // Reaching the end of the stream proves that the number used the whole text, so 12abc is
  // rejected rather than read as 12. A value too large for a double sets the fail flag and is
  // rejected too.
  if (in.fail() || !in.eof()) throw std::invalid_argument("not a number");
  return value;
}

}  // namespace

// Shows at most two units, chosen by the size of the duration: 5,400,000 ms is 90 minutes and
// gives 1h 30m. The smaller unit is cut off, not rounded.
std::string TarvoskUtils::FormatTime(Duration duration) {
  const int64_t ms = duration.count();
  const int64_t totalSeconds = ms / 1000;  // whole parts truncate toward zero
  const int64_t seconds = totalSeconds % 60;
  const int64_t minutes = totalSeconds / 60 % 60;
  const int64_t hours = totalSeconds / 3600 % 24;
  const int64_t dayCount = totalSeconds / 86400;
  if (ms < 60'000) return fmt::format("{}s", seconds);
  if (ms < 3'600'000) return fmt::format("{}m {}s", minutes, seconds);
  if (ms < 86'400'000) return fmt::format("{}h {}m", hours, minutes);
  // From 24 up to and including 25 hours the text stays in hours, using the full count instead of
  // the remainder within a day. One millisecond past 25 hours it changes to 1d 1h.
  if (ms <= 90'000'000) return fmt::format("{}h", totalSeconds / 3600);
  return fmt::format("{}d {}h", dayCount, hours);
}

std::string TarvoskUtils::ToDateString(DateTime date) {
  std::string text;
  WriteDateString(date, text);
  return text;
}

// Formats on the stack and assigns into the caller's string, which can reuse the capacity it
// already has when called repeatedly.
void TarvoskUtils::WriteDateString(DateTime date, std::string& into) {
  Civil c = ToCivil(date);
  char text[64];
  const auto written = fmt::format_to_n(text, sizeof text, "{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.year, c.month,
                                        c.day, c.hour, c.minute, c.second);
  // format_to_n reports the length the full text would have had, so it is capped at the buffer
  // size before that many characters are read.
  into.assign(text, std::min(written.size, sizeof text));
}

std::string TarvoskUtils::ToDateTimeString(DateTime date) {
  return fmt::format("{}.{:03}", ToDateString(date), ToCivil(date).millis);
}

// A separate display format with extra spaces, as in 2024 - 01 - 02 03: 04:05. At 24 characters it
// cannot be read back by TryParseDateString.
std::string TarvoskUtils::ToStringDate(DateTime date) {
  Civil c = ToCivil(date);
  return fmt::format("{:04} - {:02} - {:02} {:02}: {:02}:{:02}", c.year, c.month, c.day, c.hour,
                     c.minute, c.second);
}

// Reads exactly the 19-character form that ToDateString writes. On failure out is left untouched;
// on success its milliseconds are zero.
bool TarvoskUtils::TryParseDateString(std::string_view text, DateTime& out) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return false;
  // Accepts digits only, so signs and spaces inside a field fail. The length check above keeps the
  // index within the text.
  auto number = [&](size_t at, size_t length, int& value) {
    value = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s;
  if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) ||
      !number(14, 2, mi) || !number(17, 2, s))
    return false;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // ok() checks the day against its month and leap years, so 2023-02-30 is refused although both
  // numbers look plausible.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return false;
  out = time_point_cast<milliseconds>(sys_days{ymd} + hours{h} + minutes{mi} + seconds{s});
  return true;
}

// Packs the date as decimal digits, 2024-03-07 becoming 20240307, so comparing two results
// compares the dates; the time of day is lost.
int TarvoskUtils::DateToInt(DateTime date) {
  Civil c = ToCivil(date);
  return c.year * 10000 + static_cast<int>(c.month) * 100 + static_cast<int>(c.day);
}

int TarvoskUtils::GetYearWeek(DateTime date) {
  auto dayPoint = floor<days>(date);
  year_month_day ymd{dayPoint};
  const int dayOfYear = static_cast<int>((sys_days{dayPoint} - sys_days{ymd.year() / January / 1}).count()) + 1;
  const year_month_day firstMonday{ymd.year() / ymd.month() / Monday[1]};
  return (dayOfYear - static_cast<int>(static_cast<unsigned>(firstMonday.day()))) / 7;
}

bool TarvoskUtils::DatesAreInTheSameWeek(DateTime a, DateTime b) {
  return GetYearWeek(a) == GetYearWeek(b);
}

// Divides as a double so that part minutes survive: 20 minutes and one millisecond already costs
// 3, not 2.
int TarvoskUtils::CalculateGemCost(Duration duration) {
  return CalculateGemCost(static_cast<double>(duration.count()) / 60000.0);
}

// One gem for each ten minutes begun: 25 minutes gives ceil(2.5) = 3, exactly 20 gives 2 and zero
// gives 0.
int TarvoskUtils::CalculateGemCost(double minutes) {
  return static_cast<int>(std::ceil(minutes / 10.0));
}

std::string TarvoskUtils::GetHex(int index) {
  // The mask keeps the index within the sixteen digits, so 17 gives 1 and -1 gives F.
  return std::string(1, "0123456789ABCDEF"[index & 15]);
}

// Gives six upper-case digits without a hash sign and ignores alpha. Channels outside 0 to 1 are
// clamped first, which keeps each at two digits; 0.5 becomes 127.5, rounds to 128 and is written
// 80.
std::string TarvoskUtils::RGBToHex(const Color& color) {
  auto channel = [](float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return fmt::format("{:02X}{:02X}{:02X}", channel(color.r), channel(color.g), channel(color.b));
}

// Accepts only a hash sign and six digits. Failure returns alpha 0 and success forces alpha 1, so
// a caller can tell a parsed black from a rejected text.
Color TarvoskUtils::HexToColor(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#') return {0, 0, 0, 0};
  auto parsed = Color::ParseHtml(hex);
  if (!parsed) return {0, 0, 0, 0};
  parsed->a = 1;
  return *parsed;
}

Color TarvoskUtils::GetColorWithAlpha(Color color, float alpha) {
  color.a = alpha;
  return color;
}

std::string TarvoskUtils::GetStringWithColor(std::string_view text, const Color& color) {
  return fmt::format("<color=#{}>{}</color>", RGBToHex(color), text);
}

std::string TarvoskUtils::GetStringWithColor(std::string_view text, std::string_view hex) {
  // The format string supplies the hash sign, so one brought by the caller is removed first.
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  return fmt::format("<color=#{}>{}</color>", hex, text);
}

std::string TarvoskUtils::GetStringBold(std::string_view text) {
  return fmt::format("<b>{}</b>", text);
}

// Spaces are not in the allowed set, so they go as well: a b! becomes ab.
std::string TarvoskUtils::RemoveAllSpecialCharacters(const std::string& text) {
  static constexpr std::u32string_view kAllowed = U"_-@#$%&()*+";
  return FilterText(text, [](char32_t cp) {
    return IsLetterOrDigit(cp) || kAllowed.find(cp) != std::u32string_view::npos;
  });
}

// Wider than RemoveAllSpecialCharacters: white space and punctuation stay, while a control
// character such as code 7 is dropped.
std::string TarvoskUtils::RemoveSpecialCharacters(const std::string& text) {
  return FilterText(text, [](char32_t cp) {
    auto w = static_cast<wint_t>(cp);
    return iswalnum_l(w, Utf8Locale()) || iswspace_l(w, Utf8Locale()) || iswpunct_l(w, Utf8Locale());
  });
}

// A percent sign is escaped too, as %25, so escaping a text twice changes it again. Hexadecimal
// digits come out in lower case, for example %2f for a slash.
std::string TarvoskUtils::MyEscapeURL(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // std::isalnum needs a value in the unsigned char range; a plain char may be negative for
    // bytes above 0x7F.
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '*' || c == '\'' ||
        c == '(' || c == ')')
      out.push_back(ch);
    else if (c == ' ')
      out += "%20";
    else
      out += fmt::format("%{:02x}", c);
  }
  return out;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `count` hexadecimal digits at text[at], or -1.
int32_t HexValue(std::string_view text, size_t at, size_t count) {
  // Too few characters left counts as no value, so callers need no length check of their own. They
  // ask for at most four digits, which keeps the result within 0xFFFF.
  if (at + count > text.size()) return -1;
  int32_t v = 0;
  for (size_t k = 0; k < count; ++k) {
    const int d = HexDigit(text[at + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Appends UTF-16 code units as UTF-8: surrogate pairs join, a lone surrogate becomes U+FFFD.
void AppendUtf16(std::string& out, const std::vector<char16_t>& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The extra step below skips the second half.
      EncodeUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      EncodeUtf8(out, 0xFFFD);
    } else {
      EncodeUtf8(out, u);
    }
  }
}
}  // namespace

// Two passes: every backslash, "u" and four hexadecimal digits becomes its character
// first, so an escaped backslash (code 5C) can start an escape that the second pass
// resolves; then the escapes a regular-expression unescape knows: a b t n v f r e, x with
// two hexadecimal digits, u with four, c and a control letter, up to three octal digits,
// and any other character that is not a letter or digit standing for itself.
std::string TarvoskUtils::DecodeString(std::string_view text) {
  std::string first;
  // Holds a run of adjacent escapes, so a character written as two surrogate escapes can be
  // joined. The run is flushed as soon as something other than a valid escape follows.
  std::vector<char16_t> units;
  for (size_t i = 0; i < text.size();) {
    int32_t cp = -1;
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'u') cp = HexValue(text, i + 2, 4);
    if (cp < 0) {
      AppendUtf16(first, units);
      units.clear();
      first.push_back(text[i++]);
      continue;
    }
    units.push_back(static_cast<char16_t>(cp));
    // Six characters were used: the backslash, the u and four digits.
    i += 6;
  }
  AppendUtf16(first, units);

  // Given the escape for code 5C followed by n, the first pass leaves a backslash and an n, which
  // this pass turns into a line feed.
  std::string out;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] != '\\') {
      out.push_back(first[i]);
      continue;
    }
    if (i + 1 >= first.size()) throw std::invalid_argument("a backslash ends the text");
    const char c = first[++i];
    switch (c) {
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'v': out.push_back('\v'); break;
      case 'f': out.push_back('\f'); break;
      case 'r': out.push_back('\r'); break;
      case 'e': out.push_back('\x1B'); break;
      case 'x': {
        const int32_t v = HexValue(first, i + 1, 2);
        if (v < 0) throw std::invalid_argument("\\x needs two hexadecimal digits");
        // The two digits are a code point, not a raw byte, so E9 is appended as the two bytes C3
        // A9.
        EncodeUtf8(out, char32_t(v));
        i += 2;
        break;
      }
      case 'u': {
        const int32_t v = HexValue(first, i + 1, 4);
        if (v < 0) throw std::invalid_argument("\\u needs four hexadecimal digits");
        // Converted one at a time, so a surrogate half that reaches this pass as an escape becomes
        // U+FFFD.
        AppendUtf16(out, {static_cast<char16_t>(v)});
        i += 4;
        break;
      }
      case 'c': {
        if (i + 1 >= first.size()) throw std::invalid_argument("\\c needs a control letter");
        const char x = first[i + 1];
        // Lower and upper case give the same control code: j is 10 letters into the alphabet and J
        // lies 10 above the at sign, so both append code 10.
        if (x >= 'a' && x <= 'z') {
          out.push_back(static_cast<char>(x - 'a' + 1));
        } else if (x >= '@' && x <= '_') {
          out.push_back(static_cast<char>(x - '@'));
        } else {
          throw std::invalid_argument("\\c needs a control letter");
        }
        ++i;
        break;
      }
      default:
        if (c >= '0' && c <= '7') {
          char32_t v = 0;
          size_t k = 0;
          while (k < 3 && i + k < first.size() && first[i + k] >= '0' && first[i + k] <= '7') {
            v = v * 8 + char32_t(first[i + k] - '0');
            ++k;
          }
          EncodeUtf8(out, v);
          // The index stands on the first digit and the loop adds one more, so only k - 1 is added
          // here. Digits 101 give 65, the letter A, and move on by three in total.
          i += k - 1;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
          throw std::invalid_argument(std::string("unknown escape \\") + c);
        } else {
          out.push_back(c);  // an escaped punctuation mark (or a byte of a character) stands for itself
        }
    }
  }
  return out;
}

// Letters get a random case but digits have none, so a given digit has a chance of 1 in 36 and a
// given letter in a given case 1 in 72. A length of zero or less gives an empty word.
std::string TarvoskUtils::GenerateRandomWord(int length) {
  static constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, kCharacters.size() - 1);
  std::bernoulli_distribution lower(0.5);
  std::string word;
  for (int i = 0; i < length; ++i) {
    char c = kCharacters[pick(generator)];
    if (lower(generator)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    word.push_back(c);
  }
  return word;
}

// Takes a comma as the decimal mark, so 1,5 and 1.5 both give 1.5. Grouped digits are refused:
// 1,234.5 turns into 1.234.5 and throws.
float TarvoskUtils::StringToFloat(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return static_cast<float>(ParseInvariant(text));
}

std::string TarvoskUtils::FloatToString(float value) { return fmt::format("{}", value); }

// Parentheses are optional and anything after a second comma is ignored, so (1, 2, 3) gives 1 and
// 2. Since the comma separates components, each number needs a point as its decimal mark.
Vector2 TarvoskUtils::StringToVector2(std::string_view text) {
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
  auto comma = text.find(',');
  if (comma == std::string_view::npos) throw std::invalid_argument("not a 2D vector");
  auto rest = text.substr(comma + 1);
  rest = rest.substr(0, rest.find(','));
  return {static_cast<float>(ParseInvariant(std::string(text.substr(0, comma)))),
          static_cast<float>(ParseInvariant(std::string(rest)))};
}

std::string TarvoskUtils::Md5Sum(std::string_view text) { return EasyMD5::Hash(text); }

std::string TarvoskUtils::GetMd5Hash(Md5& md5, std::string_view input) {
  return EasyMD5::GetMd5Hash(md5.ComputeHash(input));
}

// Splits at a carriage return plus line feed only, and leaves out empty lines, so an index in the
// result need not match the line number in the text. A resource that cannot be loaded throws.
std::vector<std::string> TarvoskUtils::GetLinesFromFile(std::string_view path) {
  const TextAsset* asset = Resources::Load<TextAsset>(path);
  if (asset == nullptr) throw std::invalid_argument("no text resource at " + std::string(path));
  std::vector<std::string> lines;
  const std::string& text = asset->text;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    // After the last line this lands beyond the text's size, which ends the loop.
    start = end + 2;
  }
  return lines;
}

// In 64 bits: the product of two ints must not overflow (the result is the same).
int TarvoskUtils::MathMod(int a, int b) {
  // Adding the absolute product lifts a negative a to zero or above without changing the
  // remainder: for -7 and 3 it is (-7 + 21) % 3 = 2. b must not be zero.
  const int64_t wide = int64_t{a} * b;
  return static_cast<int>((int64_t{a} + (wide < 0 ? -wide : wide)) % b);
}

// Angles above 180 are first read as negative turns, otherwise 350 would be cut to the upper
// limit. With limit 30, 350 becomes -10 and stays, while 200 becomes -160 and is held at -30.
// Limits must not be negative.
Quaternion TarvoskUtils::ClampRotation(Vector3 e, Vector3 clamp) {
  auto one = [](float angle, float limit) {
    if (angle > 180) angle -= 360;
    return std::clamp(angle, -limit, limit);
  };
  return Quaternion::Euler(one(e.x, clamp.x), one(e.y, clamp.y), one(e.z, clamp.z));
}

// The angle is in degrees and the circle lies in the XY plane: 90 degrees and radius 2 give a
// point 2 above the centre, with z unchanged.
Vector3 TarvoskUtils::FindPointInRadius(Vector3 centre, float t, float radius) {
  const float radians = t * 3.14159265358979f / 180.0f;
  return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians), centre.z};
}

// Finds the launch velocity for a fixed angle in radians, with gravity negative for a downward
// pull. On level ground at distance 10, 45 degrees and gravity -10, the squared speed is 100 * -10
// / (0.5 * -2 * 10) = 100, so the speed is 10.
Vector3 TarvoskUtils::CalculateVelocityToPosition(Vector3 source, Vector3 target, float angle, float gravity) {
  const float dx = target.x - source.x, dz = target.z - source.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  const float height = target.y - source.y;
  Vector3 direction{dx, distance * std::tan(angle), dz};
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // With no horizontal distance there is no direction to launch in, even if the target lies
  // straight above, and dividing by the length would fail.
  if (length == 0) return Vector3::Zero();
  direction = direction * (1 / length);
  const float cosine = std::cos(angle);
  const float squared = distance * distance * gravity / (cosine * cosine * -2 * (distance * std::tan(angle) - height));
  // A target that this angle cannot reach makes the square negative or infinite; both end as speed
  // 0 instead of a NaN.
  const float speed = std::sqrt(std::isfinite(squared) ? std::max(squared, 0.0f) : 0.0f);
  return direction * speed;
}

// An offset from the launch point, not a world position. With v.y 10, gravity -10 and t 1 the
// height is 10 - 5 = 5.
Vector3 TarvoskUtils::CalculatePositionAtTime(Vector3 v, float t, float gravity) {
  return {v.x * t, v.y * t + gravity * t * t / 2, v.z * t};
}

Vector3 TarvoskUtils::CalculateVelocityAtTime(Vector3 v, float angle, float t, float gravity) {
  return {v.x * std::cos(angle), v.y * std::sin(angle) + gravity * t, v.z * std::cos(angle)};
}

float TarvoskUtils::CalculateSurfaceArea(const std::vector<Vector3>& vertices, const std::vector<int32_t>& triangles) {
  double sum = 0;
  // Takes the indices in threes and ignores one or two left over at the end.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    Vector3 corner[3];
    for (size_t k = 0; k < 3; ++k) {
      const int32_t index = triangles[i + k];
      if (index < 0 || size_t(index) >= vertices.size())
        throw std::invalid_argument("triangle index " + std::to_string(index) + " is outside the vertices");
      corner[k] = vertices[size_t(index)];
    }
    const Vector3 a = corner[1] - corner[0], b = corner[2] - corner[0];
    const double cx = double(a.y) * b.z - double(a.z) * b.y;
    const double cy = double(a.z) * b.x - double(a.x) * b.z;
    const double cz = double(a.x) * b.y - double(a.y) * b.x;
    sum += std::sqrt(cx * cx + cy * cy + cz * cz);
  }
  // A cross product's length is twice its triangle's area, so the sum is halved once here: legs of
  // 3 and 4 add 12 and count as 6. Summing in double limits the rounding error over many small
  // triangles.
  return static_cast<float>(sum / 2);
}

std::vector<uint32_t> TarvoskUtils::rotateTextureGrid(const std::vector<uint32_t>& pixels, int w, int h,
                                                      bool reverse) {
  if (w < 0 || h < 0 || pixels.size() != size_t(w) * size_t(h))
    throw std::invalid_argument("the pixels are not a w by h image");
  std::vector<uint32_t> turned(pixels.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The result is h wide and w high, so the row stride is h. For a 2 by 2 image 0 1 2 3 the
      // plain turn gives 2 0 3 1. Turning that result with reverse set, and with w and h
      // exchanged, restores the image.
      const size_t to = reverse ? size_t(w - 1 - x) * size_t(h) + size_t(y) : size_t(x) * size_t(h) + size_t(h - 1 - y);
      turned[to] = pixels[size_t(y) * size_t(w) + size_t(x)];
    }
  return turned;
}

// Not clamped: mapping 0..10 to 0..100 sends 5 to 50 and 12 to 120. from1 and to1 must differ.
float TarvoskUtils::Remap(float value, float from1, float to1, float from2, float to2) {
  return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

// decimals is a scale factor, not a digit count: 10 keeps one decimal. The value goes down, not to
// the nearest, so 1.27 gives 1.2 and -1.27 gives -1.3. A factor of zero is not allowed for.
float TarvoskUtils::RoundFloatDecimals(float r, float decimals) {
  return std::floor(r * decimals) / decimals;
}

Vector2 TarvoskUtils::RoundVector2(Vector2 v, float d) {
  return {RoundFloatDecimals(v.x, d), RoundFloatDecimals(v.y, d)};
}

Vector3 TarvoskUtils::RoundVector3(Vector3 v, float d) {
  return {RoundFloatDecimals(v.x, d), RoundFloatDecimals(v.y, d), RoundFloatDecimals(v.z, d)};
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Vector2 TarvoskUtils::RoundVector(Vector2 v) { return {std::nearbyint(v.x), std::nearbyint(v.y)}; }

// Corrects by a single turn, so the result lies within -180 to 180 only for inputs from -540 to
// 540; 190 gives -170.
FP TarvoskUtils::SimplifyAngle(FP angle) {
  if (angle > FP(180)) return angle - FP(360);
  if (angle < FP(-180)) return angle + FP(360);
  return angle;
}

// Brings the angle into 0 to 360 with one turn at most, which covers inputs from -360 to 720.
// Exactly 360 stays 360.
FP TarvoskUtils::SimplifyEuler(FP angle) {
  if (angle > FP(360)) return angle - FP(360);
  if (angle < FP(0)) return angle + FP(360);
  return angle;
}

// Uses another range than the fixed-point overload: 270 becomes -90 here but stays 270 there.
Vector3 TarvoskUtils::SimplifyEuler(Vector3 e) {
  auto one = [](float v) { return v > 180 ? v - 360 : v; };
  return {one(e.x), one(e.y), one(e.z)};
}

FP TarvoskUtils::Lerp180(FP a, FP b, FP t) {
  const bool oneNegative = (a < FP(0)) != (b < FP(0));
  // Moves a by a full turn so that the blend crosses 180 instead of zero: from 170 to -170, a
  // becomes -190 and halfway is -180. The result can therefore lie outside -180 to 180.
  if (oneNegative && FPMath::Abs(a) + FPMath::Abs(b) > FP(200)) a = a < FP(0) ? a + FP(360) : a - FP(360);
  return FPMath::Lerp(a, b, t);
}

// Projects value onto the line from a to b and returns the fraction along it, below 0 or above 1
// beyond the ends. The two points must differ.
float TarvoskUtils::InverseLerp(Vector3 a, Vector3 b, Vector3 value) {
  Vector3 ab = b - a, av = value - a;
  float squared = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
  return (av.x * ab.x + av.y * ab.y + av.z * ab.z) / squared;
}

// Interpolates by ratio instead of difference: from 1 to 100, halfway is 10. Both ends should be
// positive.
float TarvoskUtils::Eerp(float a, float b, float t) { return std::pow(a, 1 - t) * std::pow(b, t); }

float TarvoskUtils::DistanceLerp(Vector3 a, Vector3 b, float step) {
  return Vector3::Distance(a, b) / step;
}

// The result is not limited to the stretch between origin and end, and may also lie behind origin.
// Point (3, 4, 0) with a line along x to 10 gives 30 / 100 of the way, which is (3, 0, 0).
Vector3 TarvoskUtils::GetProjectionPointRay(Vector3 point, Vector3 origin, Vector3 end) {
  Vector3 d = end - origin, v = point - origin;
  float squared = d.x * d.x + d.y * d.y + d.z * d.z;
  if (squared == 0) return origin;
  return origin + d * ((v.x * d.x + v.y * d.y + v.z * d.z) / squared);
}

Vector3 TarvoskUtils::GetProjectionPointSegment(Vector3 point, Vector3 origin, Vector3 end) {
  Vector3 d = end - origin, v = point - origin;
  float squared = d.x * d.x + d.y * d.y + d.z * d.z;
  float along = v.x * d.x + v.y * d.y + v.z * d.z;
  // Also catches equal end points, where both products are zero, before the division at the
  // bottom.
  if (along <= 0) return origin;
  if (along >= squared) return end;
  return origin + d * (along / squared);
}

// Expects angles from 0 to 360 and compares the two ways round. From 350 to 10 the clockwise way
// is 360 - 350 + 10 = 20 against 340, so the answer is 1; a tie at 180 also gives 1.
int TarvoskUtils::GetRotateDirection(float a, float b) {
  if (a == b) return 0;
  float clockwise = a <= b ? b - a : 360 - a + b;
  float counter = a <= b ? a + 360 - b : a - b;
  return clockwise <= counter ? 1 : -1;
}

bool TarvoskUtils::Lotery(float percentage) {
  static std::mt19937 generator{std::random_device{}()};
  // The upper bound of the distribution is exclusive, so it is set to the next float above 100,
  // which lets 100 itself be drawn.
  std::uniform_real_distribution<float> draw(0.0f, std::nextafter(100.0f, 200.0f));
  return percentage >= draw(generator);
}

Transform* TarvoskUtils::FindChildByRecursion(Transform* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  // A match found from this parent wins over one reached through its children, which are then
  // searched depth first in order.
  if (Transform* direct = parent->Find(name)) return direct;
  for (int i = 0; i < parent->childCount(); ++i)
    if (Transform* hit = FindChildByRecursion(parent->GetChild(i), name)) return hit;
  return nullptr;
}

void TarvoskUtils::SetLayerRecursively(GameObject* object, int layer) {
  if (object == nullptr) return;
  object->layer = layer;
  Transform& t = object->transform();
  for (int i = 0; i < t.childCount(); ++i) SetLayerRecursively(t.GetChild(i)->gameObject(), layer);
}

std::vector<GameObject*> TarvoskUtils::FindAllChild(Transform*, std::string_view name) {
  std::vector<GameObject*> found;
  for (int i = 0; i < SceneManager::sceneCount(); ++i) {
    Scene* scene = SceneManager::GetSceneAt(i);
    if (scene == nullptr) continue;
    std::vector<GameObject*> stack = scene->GetRootGameObjects();
    while (!stack.empty()) {
      GameObject* object = stack.back();
      stack.pop_back();
      // Skipping an inactive object also leaves out its children, as they are never pushed.
      if (!object->activeInHierarchy()) continue;
      if (object->name == name) found.push_back(object);
      Transform& t = object->transform();
      // Pushed last to first, so the stack hands the children back in their own order.
      for (int k = t.childCount(); k-- > 0;) stack.push_back(t.GetChild(k)->gameObject());
    }
  }
  return found;
}

void TarvoskUtils::StopTween(const TweenHandle& tween) {
  if (tween && tween->IsActive()) tween->Kill(false);
}

void TarvoskUtils::StopTweener(std::string_view identifier) { Tweens::Kill(identifier, false); }

// Passes true to Kill where StopTween passes false, so the two are not interchangeable.
void TarvoskUtils::StopSequence(const TweenHandle& sequence) {
  if (sequence && sequence->IsActive()) sequence->Kill(true);
}

void TarvoskUtils::CleanTweenList(std::vector<TweenHandle>& tweens) {
  // Each tween is killed before the list is emptied, because clearing alone would only drop the
  // handles.
  for (const auto& tween : tweens) StopTween(tween);
  tweens.clear();
}

void TarvoskUtils::SetBool(std::string_view key, bool value) { PlayerPrefs::SetInt(key, value ? 1 : 0); }

// Only a stored 1 counts as true; a missing key or another number reads as false.
bool TarvoskUtils::GetBool(std::string_view key) { return PlayerPrefs::GetInt(key, 0) == 1; }

bool TarvoskUtils::GetBool(std::string_view key, bool defaultValue) {
  if (!PlayerPrefs::HasKey(key)) return defaultValue;
  return PlayerPrefs::GetInt(key, 0) == 1;
}

std::string TarvoskUtils::GetDeviceID() {
  // The headless engine has no hardware id; one random id per installation serves the
  // same purpose (stable across runs, distinct between installs).
  static constexpr std::string_view kKey = "DEVICE_UNIQUE_ID";
  std::string id = PlayerPrefs::GetString(kKey);
  if (id.empty()) {
    // Runs only while no id is stored. Clearing the preferences therefore leads to a new id on the
    // next call.
    id = Md5Sum(GenerateRandomWord(32));
    PlayerPrefs::SetString(kKey, id);
  }
  return id;
}

std::vector<int> TarvoskUtils::ProgressiveList(int size) {
  std::vector<int> list;
  for (int i = 0; i < size; ++i) list.push_back(i);
  return list;
}

std::vector<GameInfoData::Item> TarvoskUtils::SortByOrder(const std::vector<GameInfoData::Item>& items,
                                                         OrderType order) {
  using Item = GameInfoData::Item;
  // Sorting works on a copy, and the sorts are stable, so items that compare equal keep the order
  // in which the caller supplied them. Date simply returns that order.
  std::vector<Item> sorted = items;
  switch (order) {
    case OrderType::Date:
      return sorted;
    case OrderType::Rarity:
      std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.rarity < b.rarity; });
      return sorted;
    case OrderType::Type:
      std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.type < b.type; });
      return sorted;
    case OrderType::Alphabetic: {
      // Each name is looked up once, not once per comparison.
      std::vector<std::pair<std::string, Item>> keyed;
      for (const Item& item : items) keyed.emplace_back(ItemName(item.idItem), item);
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
      sorted.clear();
      for (auto& k : keyed) sorted.push_back(std::move(k.second));
      return sorted;
    }
    default:
      // A value outside the known orders gives an empty list, not the unsorted items.
      return {};
  }
}

// The number is padded to four digits to form the term, so item 7 is looked up as Item_0007.
std::string TarvoskUtils::ItemName(int idItem) {
  return Localisation::Current().GetTerm(fmt::format("Item_{:04}", idItem));
}

// Orders by the process's current collation locale, so the result can change with it. The copies
// supply the terminating null that strcoll needs, and the sign is reduced to -1, 0 or 1.
int TarvoskUtils::CompareText(std::string_view a, std::string_view b) {
  std::string sa(a), sb(b);
  int r = std::strcoll(sa.c_str(), sb.c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace ht
