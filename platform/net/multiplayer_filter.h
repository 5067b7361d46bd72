// Lobby filters: the SQL-like conditions a random join names over the
// lobby-listed room properties, for example
//   C1 = '12' and C2 = 3 and C5 >= 5 and C7 <= 1
//
// Grammar (keywords in any case, blanks between tokens):
//   filter     := comparison ( AND comparison )*
//   comparison := key op value
//   key        := letter ( letter | digit | '_' )*
//   op         := '=' | '<' | '<=' | '>='
//   value      := ['-'] digits          (a 32-bit number)
//               | "'" chars "'"         (a text; '' inside stands for ')
//
// The text is parsed into this small tree and never handed to anything that
// could run it; anything outside the grammar is a parse error. A comparison
// holds only when the room lists the key in the lobby and the value types
// agree: numbers (bool and byte properties count as numbers) with any
// operator, texts with '=' only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/multiplayer_types.h"

namespace ht::mp {

struct LobbyFilter {
  enum class Op : uint8_t { Equal, Less, LessOrEqual, GreaterOrEqual };
  struct Comparison {
    std::string key;
    Op op = Op::Equal;
    bool isText = false;
    int64_t number = 0;
    std::string text;
  };
  std::vector<Comparison> all;  // every one must hold; empty matches every room

  // Parses `text`; on failure returns nothing and sets `error` to what and where.
  static std::optional<LobbyFilter> Parse(const std::string& text, std::string& error);
  // `lobby` holds only the room's lobby-listed properties.
  bool Matches(const Properties& lobby) const;
};

}  // namespace ht::mp
