#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/simengine/frame.h"
#include "platform/simengine/noted_records.h"
#include "toy_game.h"

using namespace ht;

namespace {

struct Record {
  int64_t a = 0;
  int64_t b = 0;
};
using Records = NotedRecords<Record, 4>;

std::vector<Record> Items(const Records& r) { return {r.begin(), r.end()}; }
bool Same(const Records& x, const Records& y) {
  const auto a = Items(x), b = Items(y);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Record& p, const Record& q) {
           return p.a == q.a && p.b == q.b;
         });
}

struct CopiedRecords {
  Records source, copy;
  CopiedRecords() {
    for (int i = 0; i < 40; ++i) source.push_back({i, i * 10});
    copy = source;
  }
};

// Whatever either side did since the copy, copying again gives the source
// exactly: by the stripes written since where the copy is of the same
// source, in full where it is not.
TEST(NotedRecordsCopies, ACopyAgainGivesTheSourceWhateverEitherSideDid) {
  struct Case {
    const char* name;
    std::function<void(CopiedRecords&)> change;
    bool striped;        // the copy moves only noted stripes
    size_t bytesMoved;   // by a striped copy
  } cases[] = {
      {"nothing changed", [](CopiedRecords&) {}, true, 0},
      {"the source wrote a record", [](CopiedRecords& s) { s.source.Write(9).b = -1; }, true, 4 * sizeof(Record)},
      {"the copy wrote a record", [](CopiedRecords& s) { s.copy.Write(30).a = 7; }, true, 4 * sizeof(Record)},
      {"both wrote in one stripe and in two others",
       [](CopiedRecords& s) {
         s.source.Write(0).a = 1;
         s.copy.Write(1).a = 2;
         s.copy.Write(13).a = 3;
         s.source.Write(39).a = 4;
       },
       true, 3 * 4 * sizeof(Record)},
      {"the source grew", [](CopiedRecords& s) { s.source.push_back({100, 100}); }, true, sizeof(Record)},
      {"the source wrote its last record and grew",
       [](CopiedRecords& s) {
         s.source.Write(39).a = 8;
         s.source.push_back({101, 101});
       },
       true, 5 * sizeof(Record)},
      {"the source shrank and grew back over other records",
       [](CopiedRecords& s) {
         s.source.resize(30);
         s.source.resize(38);
         s.source.Write(35).a = 5;
       },
       true, 10 * sizeof(Record)},
      {"the copy shrank", [](CopiedRecords& s) { s.copy.resize(5); }, true, 36 * sizeof(Record)},
      {"the copy grew", [](CopiedRecords& s) { s.copy.push_back({1, 1}); }, true, 0},
      {"both were moved (the notes go with the records)",
       [](CopiedRecords& s) {
         Records movedSource = std::move(s.source);
         movedSource.Write(21).b = 6;
         Records movedCopy = std::move(s.copy);
         s.source = std::move(movedSource);
         s.copy = std::move(movedCopy);
       },
       true, 4 * sizeof(Record)},
      {"the copy was copied from another meanwhile",
       [](CopiedRecords& s) {
         Records other = s.source;
         other.Write(3).a = 77;
         s.copy = other;
       },
       false, 0},
      {"the source was replaced by a copy of another",
       [](CopiedRecords& s) {
         Records other = s.source;
         other.Write(4).a = 55;
         s.source = other;
       },
       false, 0},
      {"the source was restored",
       [](CopiedRecords& s) { s.source.Assign(std::vector<Record>(Items(s.source))); }, false, 0},
      {"the source was copied from many times since",
       [](CopiedRecords& s) {
         Records other;
         for (int i = 0; i < 40; ++i) {
           s.source.Write(size_t(i)).a = -i;
           other = s.source;
         }
       },
       true, 40 * sizeof(Record)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopiedRecords s;
    c.change(s);
    const uint64_t misses = FrameStorage::CheckedCopyMisses();
    const uint64_t copies = Records::StripedCopies();
    const uint64_t moved = Records::StripedCopyBytesMoved();
    {
      FrameStorage::CheckedCopies checked;
      s.copy = s.source;
    }
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
    EXPECT_EQ(Records::StripedCopies() - copies, c.striped ? 1u : 0u);
    if (c.striped) EXPECT_EQ(Records::StripedCopyBytesMoved() - moved, c.bytesMoved);
    EXPECT_TRUE(Same(s.copy, s.source));
    // And the next round of changes copies right too.
    s.source.Write(2).a = 123;
    s.copy.Write(17).a = 321;
    s.copy = s.source;
    EXPECT_TRUE(Same(s.copy, s.source));
  }
}

// Copies of one source taken in turn, each several copies old when it is
// taken again, and swapped out and back meanwhile (as a predicted session
// keeps its ticks and takes one as its verified frame), stay exact.
TEST(NotedRecordsCopies, RotatingAndSwappedCopiesOfOneSourceStayExact) {
  Records source, verified;
  for (int i = 0; i < 64; ++i) source.push_back({i, 0});
  std::vector<Records> ring(9);
  FrameStorage::CheckedCopies checked;
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  const uint64_t copies = Records::StripedCopies();
  uint64_t seed = 7;
  for (int round = 0; round < 300; ++round) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    source.Write(size_t(seed >> 33) % source.size()).b = int64_t(seed);
    if (round % 17 == 0) source.push_back({round, round});
    if (round % 23 == 0) source.resize(source.size() - 3);
    Records& kept = ring[size_t(round) % ring.size()];
    kept = source;
    ASSERT_TRUE(Same(kept, source)) << round;
    if (round % 3 == 0) std::swap(kept, verified);
  }
  EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
  EXPECT_GE(Records::StripedCopies() - copies, 250u);
}

// The check finds a write that was not noted (through a reference kept
// across a copy) and copies in full.
TEST(NotedRecordsCopies, ACheckedCopyFindsAnUnnotedWriteAndCopiesInFull) {
  if (kCheckEveryCopy) GTEST_SKIP() << "this build aborts on a miss";
  CopiedRecords s;
  Record& kept = s.source.Write(5);
  s.copy = s.source;
  kept.a = 424242;  // not noted
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  {
    FrameStorage::CheckedCopies checked;
    s.copy = s.source;
  }
  EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses + 1);
  EXPECT_TRUE(Same(s.copy, s.source));
}

// A frame copied again into its earlier copy moves only the records the
// ticks between changed: a new entity and component move their stripes,
// not the whole entity table and every type's record.
TEST(NotedRecordsCopies, AFrameCopiedAgainMovesOnlyTheRecordsThatChanged) {
  toy::RegisterToyComponents();
  Frame f;
  std::vector<EntityRef> walkers;
  for (int i = 0; i < 300; ++i) {
    walkers.push_back(f.Create());
    f.Add<toy::Walker>(walkers.back(), {});
  }
  Frame copy = f;
  const uint64_t before = NotedRecordsBase::StripedCopyBytesMoved();
  copy = f;
  EXPECT_EQ(NotedRecordsBase::StripedCopyBytesMoved(), before);
  f.Get<toy::Walker>(walkers[7])->steps = 3;  // a component's value: the storage's, no record
  copy = f;
  EXPECT_EQ(NotedRecordsBase::StripedCopyBytesMoved(), before);
  const EntityRef crumb = f.Create();
  f.Add<toy::Crumb>(crumb, {});
  f.Destroy(walkers[100]);
  {
    FrameStorage::CheckedCopies checked;
    const uint64_t misses = FrameStorage::CheckedCopyMisses();
    copy = f;
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
  }
  // Two entity stripes, the two pool records, the collection table's none.
  const uint64_t moved = NotedRecordsBase::StripedCopyBytesMoved() - before;
  EXPECT_GT(moved, 0u);
  EXPECT_LE(moved, 2 * 32 * 8 + 2 * 160u);
  EXPECT_EQ(copy.Checksum(), f.Checksum());
  EXPECT_FALSE(copy.Exists(walkers[100]));
  EXPECT_TRUE(copy.Has<toy::Crumb>(crumb));
}

}  // namespace
