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

int64_t FindAt(Kept& kept, int32_t slot, int32_t tick, TwoWords key) {
  const int64_t* answer = kept.FindAt(slot, tick, key);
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

// Room made for slots holds no answer, and room made again (or past the
// slots kept) drops none: a slot below or past the room keeps and answers.
TEST(KeptAnswersTest, RoomForSlotsKeepsAndDropsNothing) {
  Kept kept;
  kept.MakeRoom(8);
  for (int32_t slot : {0, 3, 7, 8}) EXPECT_EQ(Find(kept, slot, {0, 0}), -1) << slot;
  kept.Keep(3, {1, 2}, 12);
  kept.Keep(20, {2, 1}, 21);
  kept.MakeRoom(64);
  kept.MakeRoom(2);
  EXPECT_EQ(Find(kept, 3, {1, 2}), 12);
  EXPECT_EQ(Find(kept, 20, {2, 1}), 21);
  EXPECT_EQ(Find(kept, 7, {1, 2}), -1);
}

// FindAt compares first the entry its tick found or kept last: that entry
// may since hold another key, and the key asked may lie in another entry.
TEST(KeptAnswersTest, AskedByTickAnEntryAnswersOnlyItsOwnKeyWhereverItLies) {
  Kept kept;
  EXPECT_EQ(FindAt(kept, 5, 0, {1, 1}), -1);
  kept.KeepAt(5, 0, {1, 1}, 11);
  kept.KeepAt(5, 1, {2, 2}, 22);
  EXPECT_EQ(FindAt(kept, 5, 0, {1, 1}), 11);
  EXPECT_EQ(FindAt(kept, 5, 1, {1, 1}), 11) << "not tick 1's entry";
  EXPECT_EQ(FindAt(kept, 5, 1, {2, 2}), 22);
  EXPECT_EQ(FindAt(kept, 5, 9, {2, 2}), 22) << "a tick that found nothing yet";
  // Four more written over the first two: tick 0's entry now holds {5, 5}.
  for (int32_t tick = 2; tick < 6; ++tick) kept.KeepAt(5, tick, {tick + 1, tick + 1}, 11 * (tick + 1));
  EXPECT_EQ(FindAt(kept, 5, 0, {1, 1}), -1);
  EXPECT_EQ(FindAt(kept, 5, 0, {5, 5}), 55);
  EXPECT_EQ(FindAt(kept, 5, 2, {6, 6}), 66);
  EXPECT_EQ(FindAt(kept, 5, 2, {3, 3}), 33);
  EXPECT_EQ(Find(kept, 5, {4, 4}), 44);
  EXPECT_EQ(FindAt(kept, 6, 0, {5, 5}), -1) << "another slot";
  EXPECT_EQ(FindAt(kept, -1, 0, {5, 5}), -1);
}

}  // namespace
}  // namespace ht
