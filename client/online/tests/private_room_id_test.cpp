// Private room ids: created ids have the room form and use the whole alphabet; a typed
// id is accepted only in that form (any case, surrounding spaces trimmed).
#include <gtest/gtest.h>

#include <set>

#include "client/online/private_room_id.h"

namespace ht {
namespace {

TEST(PrivateRoomIdTest, CreatedIdsAreFourLettersWithoutIOrOAndUseTheWholeAlphabet) {
  std::set<char> letters;
  std::set<std::string> ids;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = GeneratePrivateRoomId();
    ASSERT_TRUE(IsPrivateRoomId(id)) << id;
    EXPECT_EQ(id.find_first_of("IO"), std::string::npos) << id;
    letters.insert(id.begin(), id.end());
    ids.insert(id);
  }
  EXPECT_EQ(letters.size(), kPrivateRoomAlphabet.size()) << "every letter of the alphabet is drawn";
  // 2,000 draws from 24^4 ids repeat about 6 times on average; more than 24 repeats has a
  // chance near 1e-8 from a sound source, while a weak one (a clock seed per call, a short
  // cycle) repeats far more.
  EXPECT_GT(ids.size(), 1975u) << "ids from a random source rarely repeat";
}

TEST(PrivateRoomIdTest, OnlyTypedIdsOfTheRoomFormAreAccepted) {
  struct Case {
    const char* typed;
    const char* id;  // null: refused
  };
  for (const Case& c : {Case{"KXPA", "KXPA"}, Case{"kxpa", "KXPA"}, Case{"  kXpA \n", "KXPA"},
                        Case{"", nullptr}, Case{"   ", nullptr}, Case{"KXP", nullptr}, Case{"KXPAB", nullptr},
                        Case{"KXPI", nullptr}, Case{"KXPO", nullptr}, Case{"KX1A", nullptr}, Case{"KX A", nullptr},
                        Case{"KX-A", nullptr}, Case{"K\xc3\x84PA", nullptr}, Case{"match-room", nullptr},
                        Case{"KXPA' OR 1=1", nullptr}}) {
    const auto id = ReadTypedPrivateRoomId(c.typed);
    if (c.id == nullptr) EXPECT_FALSE(id.has_value()) << "'" << c.typed << "' was accepted as " << id.value_or("");
    else EXPECT_EQ(id.value_or("(refused)"), c.id) << "'" << c.typed << "'";
  }
}

}  // namespace
}  // namespace ht
