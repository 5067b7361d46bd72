// The flag test the rule passes make for every character.
#include "simulation/model/character_fields.h"

#include <gtest/gtest.h>

#include <climits>

namespace ht {
namespace {

QBoolean Raw(int32_t value) {
  QBoolean b;
  b.value = value;
  return b;
}

// Any word a restored state may hold counts as set when it is not 0, as
// QBoolean's bool does: no two set words may cancel (as a sum would).
TEST(CharacterFlagsTest, AnySetAnswersAsTheChainOfOrs) {
  const int32_t words[] = {0, 1, -1, 2, INT_MIN, INT_MAX};
  for (int32_t a : words)
    for (int32_t b : words)
      for (int32_t c : words) {
        const bool chain = Raw(a) || Raw(b) || Raw(c);
        EXPECT_EQ(AnySet(Raw(a), Raw(b), Raw(c)), chain) << a << " " << b << " " << c;
      }
  EXPECT_FALSE(AnySet(Raw(0)));
  EXPECT_TRUE(AnySet(Raw(INT_MIN)));
}

}  // namespace
}  // namespace ht
