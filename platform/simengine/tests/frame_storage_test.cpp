#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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
  for (int i = 0; i < 6; ++i) s.Write(a, 6)[i] = s.Write(b, 6)[i] = 0xABCDu + uint64_t(i);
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
    small.Write(small.AllocateExact(10), 10)[3] = 7;
    for (int i = 0; i < 40; ++i) big.Write(big.Allocate(FrameStorage::ClassFor(uint64_t(i) * 700 + 1)), 1)[0] = 9;
    // A page the copy reuses, holding words past what the source uses.
    big.Write(0, 12)[9] = big.Write(0, 12)[10] = big.Write(0, 12)[11] = 5;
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

// The pages of a storage come from its own allocator, each at least twice the one
// before: a restore refuses any other layout (many small pages would leave a storage
// that looks far from full unable to take a larger block).
TEST(FrameStorage, ARestoreRefusesPagesTheAllocatorNeverMakes) {
  const uint32_t first = FrameStorage::kFirstPageWords;
  struct Case {
    const char* name;
    std::vector<uint32_t> pages;  // each page's words (none used)
    bool restores;
  } cases[] = {{"one page", {first}, true},
               {"doubling", {first, 2 * first, 4 * first}, true},
               {"a large first block", {8 * first, 32 * first}, true},
               {"two of the first size", {first, first}, false},
               {"shrinking", {4 * first, 2 * first}, false},
               {"the most pages, all small", std::vector<uint32_t>(FrameStorage::kMaxPages, first), false}};
  for (const Case& c : cases) {
    ByteWriter w;
    w.Write(uint32_t(c.pages.size()));
    for (uint32_t words : c.pages) {
      w.Write(words);
      w.Write(uint32_t(0));
    }
    for (int k = 0; k < FrameStorage::kClasses; ++k) w.Write(FrameStorage::kNoBlock);
    FrameStorage s;
    ByteReader r(w.Bytes());
    EXPECT_EQ(s.Deserialize(r), c.restores) << c.name;
    if (!c.restores) EXPECT_NE(r.Error().find("is smaller than twice the page before it"), std::string::npos) << c.name << ": " << r.Error();
  }
}

// A pool filled to its last chunk takes no more: asking whether a new entity could take
// every type says which one is full (and changes nothing); a freed slot makes room again.
TEST_F(FrameStorageOfFrames, AFullPoolLeavesNoRoomForNewComponentsUntilASlotIsFreed) {
  Frame f;
  f.Add(f.Create(), toy::Walker{});
  std::string why;
  EXPECT_TRUE(f.HasRoomForNewComponents(why)) << why;
  std::vector<EntityRef> crumbs;
  while (crumbs.size() < 1'000'000) {
    const EntityRef e = f.Create();
    if (f.Add(e, toy::Crumb{}) != AddResult::Added) {
      f.Destroy(e);
      break;
    }
    crumbs.push_back(e);
  }
  ASSERT_LT(crumbs.size(), 1'000'000u);
  const uint64_t before = f.Checksum();
  EXPECT_FALSE(f.HasRoomForNewComponents(why));
  EXPECT_EQ(why, "no room for another Crumb component");
  EXPECT_EQ(f.Checksum(), before);
  ASSERT_TRUE(f.Remove<toy::Crumb>(crumbs.back()));
  EXPECT_TRUE(f.HasRoomForNewComponents(why)) << why;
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

// ---- copies that move only written stripes ----------------------------------------

// A source with blocks spread over a few pages, and a copy of it.
struct CopiedStorage {
  FrameStorage source, copy;
  std::vector<FrameStorage::Ref> blocks;
  CopiedStorage() {
    for (uint32_t i = 0; i < 60; ++i) {
      const FrameStorage::Ref r = source.AllocateExact(40 + i * 7);
      blocks.push_back(r);
      for (uint32_t w = 0; w < 40; ++w) source.Write(r, 40)[w] = i * 1000 + w;
    }
    copy = source;
  }
};

// Whatever happened on either side since the copy, copying again gives the
// source exactly, by written stripes where the pages still match and in
// full where they do not.
TEST(FrameStorageCopies, ACopyAgainGivesTheSourceWhateverEitherSideDid) {
  struct Case {
    const char* name;
    std::function<void(CopiedStorage&)> change;
    bool striped;  // the copy moves only written stripes
  } cases[] = {
      {"nothing changed", [](CopiedStorage&) {}, true},
      {"the source wrote a word",
       [](CopiedStorage& s) { s.source.Write(s.blocks[7], 40)[3] = 99; }, true},
      {"the source wrote across stripes",
       [](CopiedStorage& s) {
         uint64_t* w = s.source.Write(s.blocks[20], 200);
         for (int i = 0; i < 200; ++i) w[i] = uint64_t(i) * 3;
       },
       true},
      {"the copy wrote a word", [](CopiedStorage& s) { s.copy.Write(s.blocks[9], 40)[1] = 5; }, true},
      {"both wrote, the copy twice",
       [](CopiedStorage& s) {
         s.source.Write(s.blocks[1], 40)[0] = 1;
         s.copy.Write(s.blocks[2], 40)[0] = 2;
         s.copy.Write(s.blocks[2], 40)[1] = 3;
       },
       true},
      {"the source freed and reused a block",
       [](CopiedStorage& s) {
         const uint32_t cls = FrameStorage::ClassFor(9);
         const FrameStorage::Ref r = s.source.Allocate(cls);
         s.source.Write(r, 9)[8] = 4;
         s.source.Free(r, cls);
         s.source.Write(s.source.Allocate(cls), 9)[2] = 6;
       },
       true},
      {"the copy allocated on its own",
       [](CopiedStorage& s) { s.copy.Write(s.copy.AllocateExact(30), 30)[29] = 8; }, true},
      {"the source made a page",
       [](CopiedStorage& s) { s.source.Write(s.source.AllocateExact(FrameStorage::kFirstPageWords * 64), 1)[0] = 1; },
       false},
      {"the copy was copied from another storage meanwhile",
       [](CopiedStorage& s) {
         FrameStorage other = s.source;
         other.Write(s.blocks[3], 40)[0] = 77;
         s.copy = other;
       },
       false},
      {"the source was replaced by a copy of another",
       [](CopiedStorage& s) {
         FrameStorage other = s.source;
         other.Write(s.blocks[4], 40)[0] = 55;
         s.source = other;
       },
       false},
      {"the source was copied from many times since",
       [](CopiedStorage& s) {
         FrameStorage other;
         for (int i = 0; i < 40; ++i) {
           s.source.Write(s.blocks[size_t(i)], 40)[5] = uint64_t(i);
           other = s.source;
         }
       },
       false},
      {"both were moved (the notes go with the pages)",
       [](CopiedStorage& s) {
         FrameStorage movedSource = std::move(s.source);
         movedSource.Write(s.blocks[11], 40)[6] = 66;
         FrameStorage movedCopy = std::move(s.copy);
         s.source = std::move(movedSource);
         s.copy = std::move(movedCopy);
       },
       true},
      {"the source was restored from its own bytes",
       [](CopiedStorage& s) {
         ByteWriter w;
         s.source.Serialize(w);
         ByteReader r(w.Bytes());
         ASSERT_TRUE(s.source.Deserialize(r));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool streamed : {false, true}) {
      CopiedStorage s;
      c.change(s);
      const uint64_t misses = FrameStorage::CheckedCopyMisses();
      const uint64_t before = FrameStorage::StripedCopies();
      {
        FrameStorage::CheckedCopies checked;
        std::optional<FrameStorage::StreamedCopies> streaming;
        if (streamed) streaming.emplace();
        s.copy = s.source;
      }
      EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
      EXPECT_EQ(FrameStorage::StripedCopies() - before, c.striped ? 1u : 0u);
      EXPECT_EQ(HashOf(s.copy), HashOf(s.source));
      EXPECT_EQ(s.copy.UsedBytes(), s.source.UsedBytes());
      // And the next round of changes copies right too.
      s.source.Write(s.blocks[30], 40)[7] = 123;
      s.copy.Write(s.blocks[31], 40)[7] = 321;
      s.copy = s.source;
      EXPECT_EQ(HashOf(s.copy), HashOf(s.source));
    }
  }
}

// Rotating copies of one source, each some copies old when it is taken
// again (as a predicted session keeps its ticks), stay exact.
TEST(FrameStorageCopies, RotatingCopiesOfOneSourceStayExact) {
  CopiedStorage s;
  std::vector<FrameStorage> ring(9);
  FrameStorage::CheckedCopies checked;
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  const uint64_t before = FrameStorage::StripedCopies();
  uint64_t seed = 1;
  for (int round = 0; round < 200; ++round) {
    for (int k = 0; k < 3; ++k) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      const size_t b = size_t(seed >> 58) % s.blocks.size();
      s.source.Write(s.blocks[b], 40)[(seed >> 20) % 40] = seed;
    }
    FrameStorage& kept = ring[size_t(round) % ring.size()];
    kept = s.source;
    ASSERT_EQ(HashOf(kept), HashOf(s.source)) << round;
  }
  EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
  EXPECT_GE(FrameStorage::StripedCopies() - before, 190u);
}

// The check finds a write that was not noted: one through an address kept
// from an earlier write, after the copy was made.
TEST(FrameStorageCopies, ACheckedCopyFindsAnUnnotedWriteAndCopiesInFull) {
  if (kCheckEveryCopy) GTEST_SKIP() << "this build aborts on a miss";
  CopiedStorage s;
  uint64_t* kept = s.source.Write(s.blocks[5], 40);
  s.copy = s.source;
  kept[0] = 424242;  // not noted
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  {
    FrameStorage::CheckedCopies checked;
    s.copy = s.source;
  }
  EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses + 1);
  EXPECT_EQ(HashOf(s.copy), HashOf(s.source));
}

// A list element taken for writing notes its own words only; reading a
// list notes nothing.
TEST_F(FrameStorageOfFrames, ListReadsNoteNothingAndOneElementNotesItself) {
  Frame f;
  auto h = f.AllocateList<int64_t>(256);
  for (int i = 0; i < 256; ++i) f.ResolveList(h).Add(i);
  Frame copy = f;
  const uint64_t moved = FrameStorage::StripedCopyWordsMoved();
  copy = f;  // nothing written since
  EXPECT_EQ(FrameStorage::StripedCopyWordsMoved(), moved);
  int64_t sum = 0;
  for (int64_t v : std::as_const(f).ReadList(h)) sum += v;
  EXPECT_EQ(sum, 255 * 256 / 2);
  copy = f;
  EXPECT_EQ(FrameStorage::StripedCopyWordsMoved(), moved);
  *f.ResolveList(h).At(100) = -1;
  EXPECT_EQ(f.ResolveList(h).At(256), nullptr);
  copy = f;
  EXPECT_EQ(FrameStorage::StripedCopyWordsMoved() - moved, uint64_t(FrameStorage::kStripeWords));
  EXPECT_EQ(copy.Checksum(), f.Checksum());
  EXPECT_EQ(std::as_const(copy).ReadList(h)[100], -1);
}

// Components handed out for writing by their look-ups note their stripes
// wherever their slots lie, also across a word of the written-stripes bitmap
// (thousands of walkers span several of them): a copy that moves only written
// stripes, checked word for word, gives the source.
TEST_F(FrameStorageOfFrames, ComponentWritesAreNotedWhereverTheirSlotsLie) {
  Frame f;
  std::vector<EntityRef> es;
  for (int i = 0; i < 1500; ++i) {
    es.push_back(f.Create());
    f.Add(es.back(), toy::Walker{});
  }
  Frame copy = f;
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  // Each round writes walkers far enough apart (16 of 40 bytes) that no other
  // write notes the stripes of one, so every slot is once written alone.
  for (int round = 0; round < 16; ++round) {
    for (size_t i = size_t(round); i < es.size(); i += 16) f.Get<toy::Walker>(es[i])->steps = round * 10000 + int32_t(i);
    const uint64_t striped = FrameStorage::StripedCopies();
    {
      FrameStorage::CheckedCopies checked;
      copy = f;
    }
    EXPECT_EQ(FrameStorage::StripedCopies() - striped, 1u) << round;
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses) << round;
    EXPECT_EQ(copy.Checksum(), f.Checksum()) << round;
  }
}

// A reader keeps a point and the spans it read: Unwritten holds while no
// stripe of a span was written since (a write under the point's own mark
// counts), across the marks later copies from the storage start, and fails
// once the point is older than the notes or the content was replaced.
TEST(FrameStorageNotes, UnwrittenHoldsUntilTheSpanOrTheContentChanges) {
  FrameStorage s;
  const FrameStorage::Ref a = s.AllocateExact(64), b = s.AllocateExact(64);
  const FrameStorage::Ref big = s.AllocateExact(8192);  // a page of its own: stripes in four bitmap words
  const FrameStorage::Span spanA = s.SpanOf(a, 64), spanB = s.SpanOf(b, 64), spanBig = s.SpanOf(big, 8192);
  ASSERT_LT(spanA.last, spanB.first);
  ASSERT_EQ(spanBig.last / 64 - spanBig.first / 64, 3u);
  FrameStorage copy = s;
  const FrameStorage::WritePoint p = s.Point();
  EXPECT_TRUE(s.Unwritten(p, spanA) && s.Unwritten(p, spanB) && s.Unwritten(p, spanBig));
  EXPECT_TRUE(s.Unwritten(p, FrameStorage::Span{}));
  s.Write(a + 40, 1)[0] = 1;       // a's second stripe
  s.Write(big + 4100, 1)[0] = 2;   // a middle bitmap word of big's stripes
  EXPECT_FALSE(s.Unwritten(p, spanA));
  EXPECT_FALSE(s.Unwritten(p, s.SpanOf(a + 40, 1)));
  EXPECT_TRUE(s.Unwritten(p, s.SpanOf(a, 8)));
  EXPECT_TRUE(s.Unwritten(p, spanB));
  EXPECT_FALSE(s.Unwritten(p, spanBig));
  EXPECT_TRUE(s.Unwritten(p, s.SpanOf(big, 4000)));
  for (int i = 0; i < 5; ++i) copy = s;  // marks go by: the writes stay seen
  EXPECT_FALSE(s.Unwritten(p, spanA));
  EXPECT_TRUE(s.Unwritten(p, spanB));
  const FrameStorage::WritePoint later = s.Point();
  EXPECT_TRUE(s.Unwritten(later, spanA));
  s.Write(b, 1)[0] = 3;
  copy = s;
  EXPECT_FALSE(s.Unwritten(later, spanB));
  EXPECT_FALSE(s.Unwritten(p, spanB));
  // Past the marks the notes keep, nothing is known.
  const FrameStorage::WritePoint old = s.Point();
  for (int i = 0; i < 40; ++i) copy = s;
  EXPECT_FALSE(s.Unwritten(old, spanA));
  // Content replaced as a whole: by a copy into the storage, or a move.
  const FrameStorage::WritePoint before = s.Point();
  ASSERT_TRUE(s.Unwritten(before, spanA));
  s = copy;
  EXPECT_FALSE(s.Unwritten(before, spanA));
  const FrameStorage::WritePoint beforeMove = s.Point();
  FrameStorage other = copy;
  s = std::move(other);
  EXPECT_FALSE(s.Unwritten(beforeMove, spanA));
  // A point of another storage names other content.
  EXPECT_FALSE(copy.Unwritten(s.Point(), spanA));
}

// A rollback's restore: the prediction holds an earlier copy of the verified
// storage, so the restore moves only what either side wrote since. A point
// the prediction took before it sees every stripe the restore changed as
// written (the prediction's own writes it undid as well as the verified
// side's) and holds for the rest; a copy made of the prediction before the
// restore, made again, still gives it exactly.
TEST(FrameStorageNotes, ARestoreOfWrittenStripesCountsThemAsWrittenSinceAnEarlierPoint) {
  FrameStorage verified;
  const FrameStorage::Ref a = verified.AllocateExact(64), b = verified.AllocateExact(64);
  const FrameStorage::Ref c = verified.AllocateExact(64);
  const FrameStorage::Span spanA = verified.SpanOf(a, 64), spanB = verified.SpanOf(b, 64);
  const FrameStorage::Span spanC = verified.SpanOf(c, 64);
  ASSERT_LT(spanA.last, spanB.first);
  ASSERT_LT(spanB.last, spanC.first);
  FrameStorage predicted = verified;
  predicted.Write(a, 1)[0] = 7;  // a guess the verified side never makes
  FrameStorage kept = predicted;  // also starts the next mark of the prediction
  const FrameStorage::WritePoint p = predicted.Point();
  ASSERT_TRUE(predicted.Unwritten(p, spanA) && predicted.Unwritten(p, spanB) && predicted.Unwritten(p, spanC));
  verified.Write(b, 1)[0] = 9;
  const uint64_t striped = FrameStorage::StripedCopies();
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  {
    FrameStorage::CheckedCopies checked;
    predicted = verified;
  }
  ASSERT_EQ(FrameStorage::StripedCopies() - striped, 1u);
  EXPECT_EQ(predicted.Words(a)[0], 0u);
  EXPECT_EQ(predicted.Words(b)[0], 9u);
  EXPECT_FALSE(predicted.Unwritten(p, spanA));
  EXPECT_FALSE(predicted.Unwritten(p, spanB));
  EXPECT_TRUE(predicted.Unwritten(p, spanC));
  // The same asked of the bitmap's words at once.
  ASSERT_EQ(spanA.first / 64, spanC.last / 64);
  uint64_t word = 0;
  ASSERT_TRUE(predicted.WrittenWordsSince(p, spanA.first / 64, spanA.first / 64, &word));
  EXPECT_NE(word & FrameStorage::BitsInOneWord(spanA), 0u);
  EXPECT_NE(word & FrameStorage::BitsInOneWord(spanB), 0u);
  EXPECT_EQ(word & FrameStorage::BitsInOneWord(spanC), 0u);
  EXPECT_FALSE(verified.WrittenWordsSince(p, spanA.first / 64, spanA.first / 64, &word));
  {
    FrameStorage::CheckedCopies checked;
    kept = predicted;
  }
  EXPECT_EQ(FrameStorage::StripedCopies() - striped, 2u);
  EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
  EXPECT_EQ(kept.Words(a)[0], 0u);
  EXPECT_EQ(kept.Words(b)[0], 9u);
}

// The frame's readers of the notes: a type's components (all its chunks)
// and a list's block count as written once a writable look-up or a list
// write touched them, and not when they were only read.
TEST_F(FrameStorageOfFrames, AFrameTellsWhatWasWrittenSinceAPoint) {
  Frame f;
  std::vector<EntityRef> es;
  for (int i = 0; i < 300; ++i) {
    es.push_back(f.Create());
    f.Add(es.back(), toy::Walker{});
  }
  const ListHandle<int64_t> list = f.AllocateList<int64_t>(8);
  f.ResolveList(list).Add(1);
  Frame copy = f;
  FrameStorage::WritePoint p = f.WritePoint();
  EXPECT_TRUE(f.ComponentsUnwritten<toy::Walker>(p));
  EXPECT_TRUE(f.Unwritten(p, f.ListSpan(list)));
  EXPECT_EQ(std::as_const(f).Get<toy::Walker>(es[250])->steps, 0);
  EXPECT_EQ(f.ReadList(list).size(), 1u);
  EXPECT_TRUE(f.ComponentsUnwritten<toy::Walker>(p));
  EXPECT_TRUE(f.Unwritten(p, f.ListSpan(list)));
  f.Get<toy::Walker>(es[250])->steps = 1;  // in a later chunk than the first
  EXPECT_FALSE(f.ComponentsUnwritten<toy::Walker>(p));
  EXPECT_TRUE(f.ComponentsUnwritten<toy::Crumb>(p));  // no pool of its own yet
  copy = f;
  p = f.WritePoint();
  EXPECT_TRUE(f.ComponentsUnwritten<toy::Walker>(p));
  f.ResolveList(list).Add(2);
  EXPECT_FALSE(f.Unwritten(p, f.ListSpan(list)));
  EXPECT_TRUE(f.Unwritten(p, FrameStorage::Span{}));
  f = copy;
  EXPECT_FALSE(f.ComponentsUnwritten<toy::Walker>(p));
  EXPECT_FALSE(f.Unwritten(p, FrameStorage::Span{}));
}

}  // namespace
