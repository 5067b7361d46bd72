/*
 * Checks that invalid UTF-8 is escaped byte by byte and that nesting depth is counted even in
 * malformed JSON.
 */
#include "platform/simengine/json_text.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(JsonTextTest, InvalidUtf8IsEscapedAndValidTextKept) {
  struct Case {
    std::string in, out;
  };
  // "a\xFF" "b" is split because a hex escape would otherwise take the b as another digit.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},  // two- and four-byte forms
      {"a\xFF" "b", "a\\xFFb"},
      {"\xC3", "\\xC3"},                        // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},               // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},      // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeInvalidUtf8(c.in), c.out);
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
  }
}

TEST(JsonTextTest, NestingDepthSkipsQuotedTexts) {
  EXPECT_EQ(JsonNestingDepth(R"({"a": [1, {"b": []}]})"), 4);
  EXPECT_EQ(JsonNestingDepth(R"({"a": "[[[[\"[[["})"), 1);
  // Unmatched closers must not lower the depth below zero, or these four would cancel the two
  // openers.
  EXPECT_EQ(JsonNestingDepth("]]]][[1]"), 2);
  // Exactly kMaxJsonDepth levels still pass, and unclosed openers count.
  EXPECT_FALSE(JsonTooDeep(std::string(kMaxJsonDepth, '[')));
  EXPECT_TRUE(JsonTooDeep(std::string(kMaxJsonDepth + 1, '{')));
}

}  // namespace
}  // namespace ht
