#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/simengine/frame.h"
#include "platform/simengine/frame_storage.h"
#include "toy_game.h"

using namespace ht;

namespace {

uint64_t HashOf(const FrameStorage& s) {
  StateHasher h;
  s.Hash(h);
  return h.Value();
}

TEST(FrameStorage, ClassesAreTheSmallestThatHoldTheWords) {
  struct Case {
    uint64_t words;
    uint64_t classWords;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {6, 6}, {7, 8}, {9, 12},
               {13, 16}, {17, 24}, {100, 128}, {FrameStorage::kMaxPageWords, FrameStorage::kMaxPageWords}};
  for (const Case& c : cases) {
    const uint32_t cls = FrameStorage::ClassFor(c.words);
    ASSERT_LT(cls, uint32_t(FrameStorage::kClasses)) << c.words;
    EXPECT_EQ(FrameStorage::ClassWords(cls), c.classWords) << c.words;
  }
  EXPECT_EQ(FrameStorage::ClassFor(FrameStorage::kMaxPageWords + 1), uint32_t(FrameStorage::kClasses));
}

TEST(FrameStorage, FreedBlocksComeBackZeroedLastFreedFirst) {
  FrameStorage s;
  const uint32_t cls = FrameStorage::ClassFor(6);
  const FrameStorage::Ref a = s.Allocate(cls), b = s.Allocate(cls);
  ASSERT_NE(a, b);
  for (int i = 0; i < 6; ++i) s.Words(a)[i] = s.Words(b)[i] = 0xABCDu + uint64_t(i);
  const size_t used = s.UsedBytes();
  s.Free(a, cls);
  s.Free(b, cls);
  EXPECT_EQ(s.Allocate(cls), b);
  EXPECT_EQ(s.Allocate(cls), a);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.Words(a)[i] | s.Words(b)[i], 0u);
  EXPECT_EQ(s.UsedBytes(), used);
}

// A copy takes the source's layout whatever the target held before, and
// whether its pages are streamed or not: the same allocations afterwards
// land at the same places and hash alike.
TEST(FrameStorage, ACopyOverABiggerStorageLeavesNoTrace) {
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "plain");
    FrameStorage small, big;
    small.Words(small.AllocateExact(10))[3] = 7;
    for (int i = 0; i < 40; ++i) big.Words(big.Allocate(FrameStorage::ClassFor(uint64_t(i) * 700 + 1)))[0] = 9;
    // A page the copy reuses, holding words past what the source uses.
    big.Words(0)[9] = big.Words(0)[10] = big.Words(0)[11] = 5;
    {
      std::optional<FrameStorage::StreamedCopies> streaming;
      if (streamed) streaming.emplace();
      big = small;
    }
    EXPECT_EQ(big.UsedBytes(), small.UsedBytes());
    EXPECT_EQ(HashOf(big), HashOf(small));
    for (uint64_t words : {5000u, 3u, 20000u, 1u}) {
      const uint32_t cls = FrameStorage::ClassFor(words);
      const FrameStorage::Ref x = small.Allocate(cls), y = big.Allocate(cls);
      EXPECT_EQ(x, y);
      for (uint64_t w = 0; w < words; ++w) ASSERT_EQ(big.Words(y)[w], 0u) << "old contents at word " << w;
    }
    EXPECT_EQ(HashOf(big), HashOf(small));
  }
}

TEST(FrameStorage, BlocksBiggerThanThePagesGetAPageOfTheirOwn) {
  FrameStorage s;
  s.AllocateExact(3);
  const FrameStorage::Ref huge = s.AllocateExact(FrameStorage::kFirstPageWords * 5);
  ASSERT_NE(huge, FrameStorage::kNoBlock);
  EXPECT_TRUE(s.Holds(huge, FrameStorage::kFirstPageWords * 5));
  EXPECT_EQ(s.AllocateExact(FrameStorage::kMaxPageWords + 1), FrameStorage::kNoBlock);
}

class FrameStorageOfFrames : public ::testing::Test {
 protected:
  void SetUp() override { toy::RegisterToyComponents(); }
};

// Collections that grow one after another reuse each other's freed blocks,
// so the storage holds about what they hold, not every size they passed.
TEST_F(FrameStorageOfFrames, GrowingCollectionsReuseTheBlocksOthersLeft) {
  Frame f;
  std::vector<ListHandle<int64_t>> lists;
  for (int i = 0; i < 50; ++i) lists.push_back(f.AllocateList<int64_t>(1));
  for (auto h : lists)
    for (int k = 0; k < 16; ++k) f.ResolveList(h).Add(k);
  for (auto h : lists) ASSERT_EQ(f.ResolveList(h)[15], 15);
  const size_t held = 50 * 16 * sizeof(int64_t);
  EXPECT_LT(f.Heap().Storage().UsedBytes(), held + held / 4);
}

// Serializes a frame with two lists; returns the offset of the second
// collection's block reference (the collection table ends the snapshot).
size_t SecondBlockAt(const std::vector<uint8_t>& bytes) {
  return bytes.size() - sizeof(TickHeap::Collection) + offsetof(TickHeap::Collection, block);
}

TEST_F(FrameStorageOfFrames, RestoresRefuseBlocksThatOverlapOrLeaveThePages) {
  Frame f;
  auto a = f.AllocateList<int32_t>(4);
  auto b = f.AllocateList<int32_t>(4);
  f.ResolveList(a).Add(1);
  f.ResolveList(b).Add(2);
  const auto bytes = f.Serialize();
  {
    Frame g;
    ByteReader r(bytes);
    ASSERT_TRUE(g.Deserialize(r)) << r.Error();
    EXPECT_EQ(g.Checksum(), f.Checksum());
  }
  const FrameStorage::Ref first = f.Heap().Get(a.handle)->block;
  struct Case {
    FrameStorage::Ref block;
    const char* error;
  } cases[] = {{first, "frame: storage blocks overlap"},
               {first + 1, "frame: storage blocks overlap"},
               {FrameStorage::Ref(f.Heap().Storage().UsedBytes() / 8), "tick heap: bad collection"},
               {FrameStorage::Ref(5) << FrameStorage::kPageShift, "tick heap: bad collection"}};
  for (const Case& c : cases) {
    auto bad = bytes;
    std::memcpy(&bad[SecondBlockAt(bad)], &c.block, sizeof c.block);
    Frame g;
    ByteReader r(bad);
    EXPECT_FALSE(g.Deserialize(r)) << c.block;
    EXPECT_EQ(r.Error(), c.error) << c.block;
  }
}

// A frame made before a type was registered has no record of it yet; it
// still writes a snapshot this build restores, and hashes as a frame made
// afterwards.
struct LateType {
  int32_t value;
};

TEST_F(FrameStorageOfFrames, AFrameMadeBeforeATypeIsRegisteredStillSnapshots) {
  Frame early;
  early.Add(early.Create(), toy::Crumb{FP::FromInt(3), {}});
  ComponentRegistry::Instance().Register<LateType>("FrameStorageTestLateType");
  Frame late;
  late.Add(late.Create(), toy::Crumb{FP::FromInt(3), {}});
  EXPECT_EQ(early.Checksum(), late.Checksum());
  EXPECT_EQ(early.Serialize(), late.Serialize());
  Frame restored;
  auto bytes = early.Serialize();
  ByteReader r(bytes);
  ASSERT_TRUE(restored.Deserialize(r)) << r.Error();
  EntityRef e = restored.Create();
  EXPECT_EQ(restored.Add(e, LateType{4}), AddResult::Added);
  EXPECT_EQ(early.Add(early.Create(), LateType{4}), AddResult::Added);
  EXPECT_EQ(restored.Checksum(), early.Checksum());
}

}  // namespace
