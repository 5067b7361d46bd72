#include <gtest/gtest.h>

#include "platform/simengine/frame.h"

using namespace ht;

TEST(TickHeap, HandlesStartAtOneAndListsGrowByDoubling) {
  Frame f;
  auto h = f.AllocateList<int32_t>(0);
  EXPECT_EQ(h.handle, 1u);
  auto list = f.ResolveList(h);
  for (int i = 0; i < 5; ++i) list.Add(i * 10);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(f.Heap().Get(h.handle)->capacity, 8u);  // 0 -> 2 -> 4 -> 8
  list.RemoveAt(1);
  EXPECT_EQ(list[1], 20);
  list.Insert(0, -1);
  EXPECT_EQ(list[0], -1);
  EXPECT_EQ(list.IndexOf(40), 4);
}

TEST(TickHeap, NullOrMistypedHandlesGiveEmptyViews) {
  Frame f;
  auto ints = f.AllocateList<int32_t>();
  FrameList<int32_t> none(f.Heap(), ListHandle<int32_t>{});
  none.Add(3);
  EXPECT_EQ(none.Count(), 0);
  FrameList<int64_t> wrong(f.Heap(), ListHandle<int64_t>{ints.handle});
  EXPECT_FALSE(wrong.IsValid());
  FrameList<int32_t> dangling(f.Heap(), ListHandle<int32_t>{99});
  EXPECT_EQ(dangling.Count(), 0);
}

TEST(TickHeap, DictionariesKeepInsertionOrderAndUniqueKeys) {
  Frame f;
  auto d = f.ResolveDictionary(f.AllocateDictionary<int32_t, FP>(1));
  EXPECT_TRUE(d.Add(5, FP::FromInt(1)));
  EXPECT_TRUE(d.Add(2, FP::FromInt(2)));
  EXPECT_FALSE(d.Add(5, FP::FromInt(3)));
  d.Set(9, FP::FromInt(4));
  d.Set(2, FP::FromInt(7));
  ASSERT_EQ(d.Count(), 3);
  EXPECT_EQ(d.KeyAt(0), 5);
  EXPECT_EQ(d.KeyAt(2), 9);
  EXPECT_EQ(*d.TryGet(2), FP::FromInt(7));
  EXPECT_TRUE(d.Remove(5));
  EXPECT_EQ(d.KeyAt(0), 2);
  EXPECT_EQ(d.TryGet(5), nullptr);
}

namespace {
// A character's reach as the rules keep it: {4,1} usable, then {7,2} not.
DictHandle<EntityRef, QBoolean> TwoEntryReach(Frame& f) {
  const auto h = f.AllocateDictionary<EntityRef, QBoolean>(2);
  auto d = f.ResolveDictionary(h);
  d.Add(EntityRef{4, 1}, QBoolean(true));
  d.Add(EntityRef{7, 2}, QBoolean(false));
  return h;
}
}  // namespace

// Reading into a kept vector replaces what it held with the entries in their
// order, empties it for a handle that names no such dictionary, and keeps its
// room, so a reader that reads every frame allocates only while it grows.
TEST(TickHeap, ADictionaryReadIntoAKeptVectorReplacesItsEntriesAndKeepsItsRoom) {
  Frame f;
  const auto h = TwoEntryReach(f);
  const Frame& read = f;
  std::vector<std::pair<EntityRef, QBoolean>> kept{{EntityRef{9, 9}, QBoolean(true)}, {EntityRef{8, 8}, QBoolean(true)},
                                                  {EntityRef{6, 6}, QBoolean(true)}};
  const auto* room = kept.data();
  read.ReadDictionaryInto(h, kept);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept, (std::vector<std::pair<EntityRef, QBoolean>>{{EntityRef{4, 1}, QBoolean(true)}, {EntityRef{7, 2}, QBoolean(false)}}));
  EXPECT_EQ(kept[0].first, (EntityRef{4, 1}));
  EXPECT_FALSE(bool(kept[1].second));
  EXPECT_EQ(kept.data(), room);
  read.ReadDictionaryInto(DictHandle<EntityRef, QBoolean>{}, kept);
  EXPECT_TRUE(kept.empty());
  const auto list = f.AllocateList<int64_t>();
  kept.assign(1, {EntityRef{1, 1}, QBoolean(true)});
  read.ReadDictionaryInto(DictHandle<EntityRef, QBoolean>{list.handle}, kept);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(kept.data(), room);
}

// The read-only look-up answers what a walk over the entries would, for
// every handle a state can hold, without copying the entries out.
TEST(TickHeap, ADictionaryLookUpFromAConstFrameFindsTheKeysValue) {
  Frame f;
  const auto h = TwoEntryReach(f);
  const Frame& read = f;
  const QBoolean* usable = read.FindInDictionary(h, EntityRef{4, 1});
  ASSERT_NE(usable, nullptr);
  EXPECT_TRUE(bool(*usable));
  ASSERT_NE(read.FindInDictionary(h, EntityRef{7, 2}), nullptr);
  EXPECT_FALSE(bool(*read.FindInDictionary(h, EntityRef{7, 2})));
  EXPECT_EQ(read.FindInDictionary(h, EntityRef{4, 2}), nullptr);  // another version of the slot
  EXPECT_EQ(read.FindInDictionary(DictHandle<EntityRef, QBoolean>{}, EntityRef{4, 1}), nullptr);
  EXPECT_EQ(read.FindInDictionary(DictHandle<EntityRef, QBoolean>{99}, EntityRef{4, 1}), nullptr);
  const auto list = f.AllocateList<int64_t>();
  EXPECT_EQ(read.FindInDictionary(DictHandle<EntityRef, QBoolean>{list.handle}, EntityRef{4, 1}), nullptr);
}
