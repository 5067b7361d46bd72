#include "simulation/rules/kept_answers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace ht {
namespace {

struct TwoWords {
  int64_t a, b;
};

using Kept = KeptAnswers<TwoWords, int64_t, 4>;

int64_t Find(const Kept& kept, int32_t slot, TwoWords key) {
  const int64_t* answer = kept.Find(slot, key);
  return answer ? *answer : -1;
}

// Two different keys that hash alike: the second word is turned by 23 bits
// before it is added, so {1, 0} and {0, 1 turned back by 23} share a hash.
TEST(KeptAnswersTest, AKeyIsAnsweredOnlyByAnEntryOfEqualKeyNotOfEqualHash) {
  const TwoWords first{1, 0};
  const TwoWords twin{0, int64_t(std::rotr(uint64_t{1}, 23))};
  ASSERT_EQ(HashOfKey(first), HashOfKey(twin));
  for (bool firstNewest : {true, false}) {
    Kept kept;
    kept.Keep(3, first, 10);
    if (!firstNewest) kept.Keep(3, {7, 7}, 77);
    EXPECT_EQ(Find(kept, 3, twin), -1) << firstNewest;
    EXPECT_EQ(Find(kept, 3, first), 10) << firstNewest;
    kept.Keep(3, twin, 20);
    EXPECT_EQ(Find(kept, 3, twin), 20) << firstNewest;
    EXPECT_EQ(Find(kept, 3, first), 10) << firstNewest;
  }
}

TEST(KeptAnswersTest, EachSlotKeepsItsLastAnswersTheOldestWrittenOverFirst) {
  Kept kept;
  for (int64_t i = 0; i < 6; ++i) kept.Keep(5, {i, -i}, 100 + i);
  kept.Keep(6, {0, 0}, 1);
  // The last four of slot 5, asked in any order; the two before are gone.
  for (int64_t i : {3, 5, 2, 4}) EXPECT_EQ(Find(kept, 5, {i, -i}), 100 + i) << i;
  for (int64_t i : {0, 1}) EXPECT_EQ(Find(kept, 5, {i, -i}), -1) << i;
  // Slots are apart: slot 6's key is not slot 5's, and unkept slots answer nothing.
  EXPECT_EQ(Find(kept, 6, {0, 0}), 1);
  EXPECT_EQ(Find(kept, 6, {5, -5}), -1);
  EXPECT_EQ(Find(kept, 7, {0, 0}), -1);
  // Slots outside what is kept are refused, not grown into.
  for (int32_t slot : {-1, 4096, 1 << 30}) {
    kept.Keep(slot, {1, 1}, 9);
    EXPECT_EQ(Find(kept, slot, {1, 1}), -1) << slot;
  }
}

}  // namespace
}  // namespace ht
