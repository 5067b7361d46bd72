// How deeply a JSON text nests, checked before it is parsed: the device's kept files and
// manifests are a few levels deep, so deeper nesting is refused without building it.
//
//   if (!JsonNestingAtMost(text, 8)) return Refuse("nested too deeply");
#pragma once

#include <string_view>

namespace ht {

// Whether no array or object in `text` opens more than `most` levels deep (brackets inside
// strings, escapes included, do not count). Malformed text may pass: the parser refuses it.
inline bool JsonNestingAtMost(std::string_view text, int most) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > most) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace ht
