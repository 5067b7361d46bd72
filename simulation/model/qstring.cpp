/*
 * Converts text between UTF-8 and UTF-16 and trims UTF-16 to a unit limit. Both conversions from
 * UTF-8 run on one decoder that hands units to a callback, so they replace malformed input
 * identically and the prefix form can stop early. Bad input yields U+FFFD rather than an error.
 */
#include "simulation/model/qstring.h"

#include <algorithm>

namespace ht {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Does not check `c`: the caller must already have replaced lone surrogates.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Each UTF-16 unit of `s` in order to put(unit), until put says it wants no
// more (returns false).
template <class Put>
void DecodeUtf8(std::string_view s, Put&& put) {
  auto append = [&](char32_t c) {
    if (c < 0x10000) return put(char16_t(c));
    c -= 0x10000;
    // U+1F600 leaves 0xF600 here and becomes D83D DE00. If put refuses the high half, the low half
    // is not offered.
    return put(char16_t(0xD800 + (c >> 10))) && put(char16_t(0xDC00 + (c & 0x3FF)));
  };
  size_t i = 0;
  while (i < s.size()) {
    auto b = uint8_t(s[i]);
    int extra = 0;
    char32_t c = 0;
    // Smallest value that needs this length; it rejects overlong forms such as C0 80, which
    // decodes to 0.
    char32_t min = 0;
    if (b < 0x80) {
      if (!put(char16_t(b))) return;
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      if (!append(kReplacement)) return;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= s.size() || (uint8_t(s[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (uint8_t(s[j]) & 0x3F);
    }
    if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      if (!append(kReplacement)) return;
      // A broken sequence resumes at the byte that broke it, so E2 41 gives U+FFFD, then 'A'. A
      // complete but invalid one is skipped whole.
      i = ok ? j : std::max(j, i + 1);
      continue;
    }
    if (!append(c)) return;
    i = j;
  }
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  DecodeUtf8(s, [&](char16_t u) {
    out += u;
    return true;
  });
  return out;
}

size_t Utf8ToUtf16Prefix(std::string_view utf8, char16_t* out, size_t maxUnits) {
  size_t n = 0;
  DecodeUtf8(utf8, [&](char16_t u) {
    // May stop between surrogate halves; CutUtf8 requests one extra unit so that CutToUnits can
    // drop the stranded half.
    if (n == maxUnits) return false;
    out[n++] = u;
    return true;
  });
  return n;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string_view CutToUnits(std::u16string_view text, size_t maxUnits) {
  // Text that fits is returned untouched, even if it ends in a lone high surrogate.
  if (text.size() <= maxUnits) return text;
  size_t n = maxUnits;
  // A high surrogate whose low half would be cut off goes too.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

}  // namespace ht
