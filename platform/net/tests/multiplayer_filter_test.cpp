/*
 * Checks the filter from both sides: texts that must parse and then match or miss a sample room,
 * and texts that must be refused with a message. The last test covers quoting and the ends of the
 * number range.
 */
#include "platform/net/multiplayer_filter.h"

#include <gtest/gtest.h>

namespace ht::mp {
namespace {

// C1 holds digits as text, so the cases can tell a type mismatch from a different value. B and F
// bring in the byte and bool types.
Properties Lobby() {
  return {{"C1", PropertyValue("12")}, {"C2", PropertyValue(int32_t(3))}, {"C3", PropertyValue(int32_t(2))},
          {"C5", PropertyValue(int32_t(7))}, {"C7", PropertyValue(int32_t(0))}, {"B", PropertyValue(uint8_t(4))},
          {"F", PropertyValue(true)}};
}

TEST(LobbyFilter, EvaluatesComparisonsOverLobbyProperties) {
  struct Case {
    const char* filter;
    bool matches;
  } cases[] = {
      {"", true},
      {"C1 = '12'", true},
      {"C1 = '13'", false},
      {"C1 = 12", false},             // a text never equals a number
      {"C2 = '3'", false},            // nor a number a text
      {"C2 = 3 and C3 = 2", true},
      {"C2 = 3 AND C3 = 1", false},
      {"C5 < 5", false},
      {"C5 >= 5", true},
      {"C5 <= 7 and C5 >= 7", true},
      {"C7 <= 1", true},
      {"C7 >= 2 and C7 <= 7", false},
      {"B = 4 and F = 1", true},      // byte and bool properties compare as numbers
      {"C9 = 1", false},              // a key the room does not list
      {"C2=3 and C3=2", true},        // blanks around operators are optional
      {"C1 = '12' and C2 = 3 and C3 = 2 and C5 >= 5 and C7 <= 1", true},
      {"  c2 = 3 ", false},           // keys are case-sensitive
      {"C2 = -3", false},
  };
  for (const auto& c : cases) {
    std::string error;
    // Every case must parse, including those expected not to match, so a false result comes from
    // Matches and not from a syntax error.
    auto f = LobbyFilter::Parse(c.filter, error);
    ASSERT_TRUE(f) << c.filter << ": " << error;
    EXPECT_EQ(f->Matches(Lobby()), c.matches) << c.filter;
  }
}

TEST(LobbyFilter, RefusesAnythingOutsideTheGrammar) {
  const char* bad[] = {
      "C1 = '12' OR 1 = 1",   // no OR
      "C1 = '12'; DROP TABLE rooms",
      "C1 <> 3",
      "C1 > 3",                // only = < <= >=
      "C1 = '12",              // unterminated text
      "C1 < '12'",             // texts compare with = only
      "C1 = ",
      "= 3",
      "C1 = 3 and",
      "and C1 = 3",
      "C1 = 3 and and C2 = 1",
      "C1 = 99999999999",
      "(C1 = 3)",
      "C1 = 3 -- comment",
      "C2=3and C3=2",          // "3and" is not a number
  };
  for (const char* text : bad) {
    // A fresh string each time, so a message left by an earlier case cannot hide a refusal that
    // sets none.
    std::string error;
    EXPECT_FALSE(LobbyFilter::Parse(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(LobbyFilter, QuotedTextKeepsItsContentVerbatim) {
  std::string error;
  auto f = LobbyFilter::Parse("C1 = 'it''s and C2 = 1'", error);
  ASSERT_TRUE(f) << error;
  // One comparison shows that the "and" inside the quotes was taken as text, not as a keyword.
  ASSERT_EQ(f->all.size(), 1u);
  EXPECT_EQ(f->all[0].text, "it's and C2 = 1");
  EXPECT_TRUE(f->Matches({{"C1", PropertyValue("it's and C2 = 1")}}));
  // Both int32 limits must be accepted; the lower one passes through 2147483648 before its sign is
  // applied.
  auto extremes = LobbyFilter::Parse("A = -2147483648 and B = 2147483647", error);
  ASSERT_TRUE(extremes) << error;
  EXPECT_TRUE(extremes->Matches({{"A", PropertyValue(INT32_MIN)}, {"B", PropertyValue(INT32_MAX)}}));
}

}  // namespace
}  // namespace ht::mp
