#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "platform/simengine/frame.h"
#include "toy_game.h"

using namespace ht;
using toy::Crumb;
using toy::Score;
using toy::Walker;

namespace {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { toy::RegisterToyComponents(); }
  Frame f;
};

TEST_F(FrameTest, StaleReferencesNeverNameTheEntityThatReusesTheSlot) {
  EntityRef a = f.Create();
  f.Destroy(a);
  EntityRef b = f.Create();
  EXPECT_EQ(a.index, b.index);
  EXPECT_NE(a.version, b.version);
  EXPECT_FALSE(f.Exists(a));
  EXPECT_TRUE(f.Exists(b));
  EXPECT_FALSE(f.Exists(EntityRef::None()));
  EXPECT_EQ(f.Add(a, Crumb{}), AddResult::EntityNotFound);
  EXPECT_EQ(f.Get<Crumb>(a), nullptr);
}

TEST_F(FrameTest, AddReportsNewOrReplacedAndRemoveForgets) {
  EntityRef e = f.Create();
  EXPECT_EQ(f.Add(e, Crumb{FP::FromInt(1), {}}), AddResult::Added);
  EXPECT_EQ(f.Add(e, Crumb{FP::FromInt(2), {}}), AddResult::Replaced);
  EXPECT_EQ(f.Get<Crumb>(e)->life, FP::FromInt(2));
  EXPECT_EQ(f.ComponentCount<Crumb>(), 1);
  EXPECT_TRUE(f.Remove<Crumb>(e));
  EXPECT_FALSE(f.Remove<Crumb>(e));
  EXPECT_FALSE(f.Has<Crumb>(e));
  EXPECT_TRUE(f.Exists(e));
}

TEST_F(FrameTest, ComponentPointersSurviveManyLaterAdds) {
  EntityRef first = f.Create();
  f.Add(first, Crumb{FP::FromInt(42), {}});
  Crumb* held = f.Get<Crumb>(first);
  for (int i = 0; i < 1000; ++i) f.Add(f.Create(), Crumb{FP::FromInt(i), {}});
  EXPECT_EQ(held, f.Get<Crumb>(first));
  EXPECT_EQ(held->life, FP::FromInt(42));
}

TEST_F(FrameTest, WalksGoByIndexAndSurviveDestructionAndCreation) {
  std::vector<EntityRef> es;
  for (int i = 0; i < 6; ++i) {
    es.push_back(f.Create());
    f.Add(es.back(), Crumb{FP::FromInt(i), {}});
  }
  std::vector<int> seen;
  f.ForEach<Crumb>([&](EntityRef e, Crumb& c) {
    seen.push_back(c.life.AsInt());
    if (e == es[1]) f.Destroy(es[2]);         // ahead of the walk: skipped
    if (e == es[3]) f.Remove<Crumb>(es[0]);   // behind the walk: harmless
    if (e == es[4]) {
      EntityRef reused = f.Create();          // takes freed slot 2, behind: not visited
      f.Add(reused, Crumb{FP::FromInt(98), {}});
      EntityRef fresh = f.Create();           // new slot 6, ahead: visited
      f.Add(fresh, Crumb{FP::FromInt(99), {}});
    }
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 4, 5, 99}));
}

// A walk scans the walked type's mirror straight between callbacks and
// fetches it again after a callback that changed the layout. Each case
// changes it at entity 12 of crumbs on 10..19 in a way that moves, widens,
// rebases or empties the mirror; the walk must then go on from 13 over what
// the map holds by then.
TEST_F(FrameTest, AWalkFollowsTheWalkedMapWhenACallbackMovesIt) {
  struct Case {
    std::string name;
    std::function<void(Frame&, std::vector<EntityRef>&)> change;
    std::vector<int> expected;  // indices visited
  };
  const std::vector<Case> cases = {
      {"a value replaced (no layout change)",
       [](Frame& g, std::vector<EntityRef>& es) { g.Add(es[15], Crumb{FP::FromInt(-1), {}}); },
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"an add far ahead widens the map",
       [](Frame& g, std::vector<EntityRef>& es) { g.Add(es[200], Crumb{}); },
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 200}},
      {"an add below rebases it",
       [](Frame& g, std::vector<EntityRef>& es) { g.Add(es[2], Crumb{}); },
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"emptied, then refilled ahead",
       [](Frame& g, std::vector<EntityRef>& es) {
         for (int i = 10; i < 20; ++i) g.Remove<Crumb>(es[size_t(i)]);
         g.Add(es[30], Crumb{});
         g.Add(es[5], Crumb{});
       },
       {10, 11, 12, 30}},
      {"another type added ahead",
       [](Frame& g, std::vector<EntityRef>& es) { g.Add(es[14], Walker{}); },
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"entities ahead destroyed",
       [](Frame& g, std::vector<EntityRef>& es) {
         g.Destroy(es[13]);
         g.Destroy(es[19]);
       },
       {10, 11, 12, 14, 15, 16, 17, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame g;
    std::vector<EntityRef> es;
    for (int i = 0; i < 201; ++i) es.push_back(g.Create());
    for (int i = 10; i < 20; ++i) g.Add(es[size_t(i)], Crumb{FP::FromInt(i), {}});
    std::vector<int> seen;
    g.ForEach<Crumb>([&](EntityRef e, Crumb&) {
      seen.push_back(e.index);
      if (e.index == 12) c.change(g, es);
    });
    EXPECT_EQ(seen, c.expected);
    // A walk over two types follows the same way.
    std::vector<int> both;
    for (int i = 10; i < 20; ++i) g.Add(es[size_t(i)], Crumb{});
    for (int i = 10; i < 20; ++i) g.Add(es[size_t(i)], Walker{});
    g.ForEach<Walker, Crumb>([&](EntityRef e, Walker&, Crumb&) {
      both.push_back(e.index);
      if (e.index == 12) g.Remove<Crumb>(es[13]);
      if (e.index == 14) g.Add(es[200], Walker{});
    });
    std::vector<int> bothExpected;
    for (int i = 10; i < 20; ++i)
      if (i != 13 && g.Exists(es[size_t(i)])) bothExpected.push_back(i);
    if (g.Has<Crumb>(es[200])) bothExpected.push_back(200);
    EXPECT_EQ(both, bothExpected);
  }
}

TEST_F(FrameTest, FilterNeedsEveryComponent) {
  EntityRef a = f.Create(), b = f.Create(), c = f.Create();
  f.Add(a, Crumb{});
  f.Add(b, Crumb{});
  f.Add(b, Walker{});
  f.Add(c, Walker{});
  EXPECT_EQ((f.Filter<Crumb, Walker>()), std::vector<EntityRef>{b});
  int n = 0;
  f.ForEach<Walker, Crumb>([&](EntityRef, Walker&, Crumb&) { ++n; });
  EXPECT_EQ(n, 1);
}

TEST_F(FrameTest, SingletonIsCreatedOnceAndFoundAgain) {
  EXPECT_FALSE(f.HasSingleton<Score>());
  f.GetOrAddSingleton<Score>(Score{5, 0});
  f.GetOrAddSingleton<Score>(Score{9, 0});
  EXPECT_EQ(f.GetSingleton<Score>()->total, 5);
  EXPECT_EQ(f.ComponentCount<Score>(), 1);
}

TEST_F(FrameTest, RemovalCallbackClearsHandlesButKeepsTheCollection) {
  EntityRef e = f.Create();
  Walker w;
  w.crumbs = f.AllocateList<EntityRef>();
  f.ResolveList(w.crumbs).Add(e);
  auto handle = w.crumbs;
  f.Add(e, w);
  f.Remove<Walker>(e);
  EXPECT_EQ(f.ResolveList(handle).Count(), 1);  // still on the heap
  EXPECT_EQ(f.Heap().Size(), 1u);
}

TEST_F(FrameTest, CopiesAreIndependentAndChecksumFollowsContent) {
  EntityRef e = f.Create();
  f.Add(e, Crumb{FP::FromInt(1), {}});
  Frame copy = f;
  EXPECT_EQ(copy.Checksum(), f.Checksum());
  copy.Get<Crumb>(e)->life = FP::FromInt(2);
  EXPECT_NE(copy.Checksum(), f.Checksum());
  EXPECT_EQ(f.Get<Crumb>(e)->life, FP::FromInt(1));
}

// A swap trades the whole state (entities, components, the heap's lists,
// singletons, player records, globals) and what each side noted of its
// copies: the frame that took a copy's content still moves only what the
// source wrote since when copied from it again, and the one that took an
// unrelated state is copied in full; both exactly.
TEST_F(FrameTest, SwappedFramesTradeEverythingTheirCopyNotesToo) {
  std::vector<EntityRef> walkers;
  for (int i = 0; i < 40; ++i) {
    const EntityRef e = f.Create();
    Walker w;
    w.player = i;
    w.crumbs = f.AllocateList<EntityRef>(2);
    for (int k = 0; k <= i % 3; ++k) f.ResolveList(w.crumbs).Add(e);
    f.Add(e, w);
    walkers.push_back(e);
  }
  f.GetOrAddSingleton<Score>().total = 77;
  f.SetPlayerDataBytes(PlayerRef{3}, std::vector<uint8_t>{1, 2, 3});
  f.Global().navRegionMask = 5;
  Frame kept = f;  // holds a copy of f, as a predicted tick's kept frame does
  Frame other;
  const EntityRef crumb = other.Create();
  other.Add(crumb, Crumb{FP::FromInt(4), {}});
  other.SetPlayerDataBytes(PlayerRef{1}, std::vector<uint8_t>{9});
  const std::vector<uint8_t> keptBytes = kept.Serialize(), otherBytes = other.Serialize();
  const uint64_t keptLayout = kept.Layout(), otherLayout = other.Layout();
  ASSERT_EQ(kept.ComponentCount<Walker>(), 40);  // the mirrors are in use before the swap

  swap(kept, other);
  EXPECT_EQ(kept.Serialize(), otherBytes);
  EXPECT_EQ(other.Serialize(), keptBytes);
  EXPECT_NE(kept.Layout(), keptLayout);
  EXPECT_NE(other.Layout(), otherLayout);
  // Look-ups, walks and the heap answer for the content each side now holds.
  EXPECT_EQ(kept.Get<Crumb>(crumb)->life, FP::FromInt(4));
  EXPECT_FALSE(kept.Has<Walker>(walkers[0]));
  EXPECT_EQ(other.Get<Walker>(walkers[5])->player, 5);
  EXPECT_EQ(other.ResolveList(other.Get<Walker>(walkers[5])->crumbs).Count(), 3);
  EXPECT_EQ(other.GetSingleton<Score>()->total, 77);
  EXPECT_EQ(other.GetPlayerDataBytes(PlayerRef{3}).size(), 3u);
  EXPECT_EQ(other.Global().navRegionMask, 5u);
  int walked = 0;
  other.ForEach<Walker>([&](EntityRef, Walker&) { ++walked; });
  EXPECT_EQ(walked, 40);
  EXPECT_EQ(kept.GetPlayerDataBytes(PlayerRef{1}).size(), 1u);

  f.Get<Walker>(walkers[7])->steps = 3;
  f.ResolveList(f.Get<Walker>(walkers[8])->crumbs).Add(walkers[0]);
  f.Destroy(walkers[9]);
  {
    FrameStorage::CheckedCopies checked;
    const uint64_t misses = FrameStorage::CheckedCopyMisses();
    const uint64_t storage = FrameStorage::StripedCopies(), records = NotedRecordsBase::StripedCopies();
    other = f;
    EXPECT_EQ(FrameStorage::StripedCopies(), storage + 1);
    EXPECT_EQ(NotedRecordsBase::StripedCopies(), records + 3);  // entities, pools, collections
    kept = f;
    EXPECT_EQ(FrameStorage::StripedCopies(), storage + 1);
    EXPECT_EQ(NotedRecordsBase::StripedCopies(), records + 3);
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
  }
  EXPECT_EQ(other.Serialize(), f.Serialize());
  EXPECT_EQ(kept.Serialize(), f.Serialize());
}

// The rules' watched-change count is no part of the state: frames that
// differ only in it hash and serialize alike.
TEST_F(FrameTest, WatchedChangesAreNotState) {
  EntityRef e = f.Create();
  f.Add(e, Crumb{FP::FromInt(1), {}});
  Frame noted = f;
  const uint64_t before = noted.WatchedChanges();
  noted.NoteWatchedChange();
  noted.NoteWatchedChange();
  EXPECT_NE(noted.WatchedChanges(), before);
  EXPECT_EQ(noted.Checksum(), f.Checksum());
  EXPECT_EQ(noted.Serialize(), f.Serialize());
}

TEST_F(FrameTest, SnapshotRoundTripRestoresEverything) {
  for (int i = 0; i < 20; ++i) {
    EntityRef e = f.Create();
    Walker w;
    w.player = i;
    w.crumbs = f.AllocateList<EntityRef>(1);
    f.ResolveList(w.crumbs).Add(e);
    f.ResolveList(w.crumbs).Add(e);
    f.Add(e, w);
    if (i % 3 == 0) f.Destroy(e);
  }
  f.GetOrAddSingleton<Score>().total = 77;
  f.SetPlayerDataBytes(PlayerRef{3}, std::vector<uint8_t>{1, 2, 3});
  auto bytes = f.Serialize();
  Frame g;
  ByteReader r(bytes);
  ASSERT_TRUE(g.Deserialize(r)) << r.Error();
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(g.Checksum(), f.Checksum());
  EXPECT_EQ(g.Serialize(), bytes);
  // Restored slots are reused exactly as the original would reuse them.
  EXPECT_EQ(g.Create(), f.Create());
}

// Random adds and removals over entities of every index (below, inside and
// past the span a type is on, emptying it now and then), checked against a
// plain map after each step: look-ups, walks, and a copy into a frame that
// held another state, which must also serialize and hash as a restored one.
TEST_F(FrameTest, StorageFollowsEveryAddAndRemovalAndCopiesExactly) {
  f = Frame();  // made after the toy types are registered, like the restored frames
  std::mt19937 rng(7);
  std::vector<EntityRef> es;
  for (int i = 0; i < 300; ++i) es.push_back(f.Create());
  std::map<int32_t, int64_t> crumbs;  // entity index -> life raw
  std::map<int32_t, int32_t> lists;   // entity index -> walker's list count
  Frame target = f;
  for (int step = 0; step < 3000; ++step) {
    const int32_t i = int32_t(rng() % (step % 500 < 250 ? 300 : 40));
    const EntityRef e = es[size_t(i)];
    switch (rng() % 5) {
      case 0:
      case 1:
        f.Add(e, Crumb{FP::FromRaw(step), {}});
        crumbs[i] = step;
        break;
      case 2:
        f.Remove<Crumb>(e);
        crumbs.erase(i);
        break;
      case 3:
        if (!f.Has<Walker>(e)) {
          Walker w;
          w.crumbs = f.AllocateList<EntityRef>(1);
          f.Add(e, w);
          lists[i] = 0;
        }
        f.ResolveList(f.Get<Walker>(e)->crumbs).Add(e);
        ++lists[i];
        break;
      default:
        if (Walker* w = f.Get<Walker>(e)) {
          auto list = f.ResolveList(w->crumbs);
          if (list.Count() > 0) list.RemoveAt(0), --lists[i];
          if (rng() % 2) f.ResolveList(w->crumbs).Clear(), lists[i] = 0;
        }
        break;
    }
    const Crumb* got = f.Get<Crumb>(e);
    ASSERT_EQ(got != nullptr, crumbs.count(i) == 1) << "step " << step;
    if (got) ASSERT_EQ(got->life.raw, crumbs[i]) << "step " << step;
    if (step % 50 != 0) continue;
    std::vector<int32_t> walked;
    f.ForEach<Crumb>([&](EntityRef c, Crumb& v) {
      walked.push_back(c.index);
      EXPECT_EQ(v.life.raw, crumbs[c.index]);
    });
    std::vector<int32_t> expected;
    for (const auto& [index, life] : crumbs) expected.push_back(index);
    ASSERT_EQ(walked, expected) << "step " << step;
    std::vector<int32_t> selected;
    for (EntityRef c : f.Filter<Crumb>()) selected.push_back(c.index);
    ASSERT_EQ(selected, expected) << "step " << step;
    for (int32_t k = 0; k < 300; ++k) ASSERT_EQ(f.Has<Crumb>(es[size_t(k)]), crumbs.count(k) == 1);
    {
      // Every other copy streams its pages (as a predicted session's kept ticks do).
      std::optional<FrameStorage::StreamedCopies> streamed;
      if (step % 100 == 0) streamed.emplace();
      target = f;
    }
    Frame restored;
    auto bytes = f.Serialize();
    ByteReader r(bytes);
    ASSERT_TRUE(restored.Deserialize(r)) << r.Error();
    ASSERT_EQ(target.Serialize(), bytes) << "step " << step;
    ASSERT_EQ(target.Checksum(), f.Checksum()) << "step " << step;
    ASSERT_EQ(restored.Checksum(), f.Checksum()) << "step " << step;
    for (const auto& [index, count] : lists)
      ASSERT_EQ(target.ResolveList(target.Get<Walker>(es[size_t(index)])->crumbs).Count(), count);
  }
}

// What a frame answers, read through a frame restored from its snapshot,
// which has looked nothing up yet: every look-up, walk and selection of a
// frame whose look-ups were warm before a change must agree with it.
void ExpectSameAsFresh(Frame& f, const std::string& after) {
  SCOPED_TRACE("after " + after);
  Frame fresh;
  const auto bytes = f.Serialize();
  ByteReader r(bytes);
  ASSERT_TRUE(fresh.Deserialize(r)) << r.Error();
  EXPECT_EQ(std::vector<EntityRef>(f.Filter<Crumb>()), std::vector<EntityRef>(fresh.Filter<Crumb>()));
  EXPECT_EQ(std::vector<EntityRef>(f.Filter<Walker>()), std::vector<EntityRef>(fresh.Filter<Walker>()));
  EXPECT_EQ((std::vector<EntityRef>(f.Filter<Crumb, Walker>())),
            (std::vector<EntityRef>(fresh.Filter<Walker, Crumb>())));
  std::vector<std::pair<int32_t, int64_t>> walked, expected;
  f.ForEach<Crumb>([&](EntityRef e, Crumb& c) { walked.emplace_back(e.index, c.life.raw); });
  fresh.ForEach<Crumb>([&](EntityRef e, Crumb& c) { expected.emplace_back(e.index, c.life.raw); });
  EXPECT_EQ(walked, expected);
  for (int i = 0; i < std::max(f.EntityCapacity(), fresh.EntityCapacity()); ++i) {
    const EntityRef e = fresh.EntityAt(i);
    ASSERT_EQ(f.EntityAt(i), e) << i;
    const Crumb* mine = f.Get<Crumb>(e);
    const Crumb* theirs = fresh.Get<Crumb>(e);
    ASSERT_EQ(mine != nullptr, theirs != nullptr) << i;
    if (mine) EXPECT_EQ(mine->life, theirs->life) << i;
    const Walker* w = f.Get<Walker>(e);
    ASSERT_EQ(w != nullptr, fresh.Has<Walker>(e)) << i;
    if (w) EXPECT_EQ(w->steps, fresh.Get<Walker>(e)->steps) << i;
  }
  EXPECT_EQ(f.GetSingleton<Score>() != nullptr, fresh.GetSingleton<Score>() != nullptr);
  if (f.GetSingleton<Score>()) EXPECT_EQ(f.GetSingleton<Score>()->total, fresh.GetSingleton<Score>()->total);
}

// Look-ups and selections are remembered between calls; each kind of change
// below (growing, rebasing and emptying a type's map, adding chunks, slot
// reuse, a whole frame copied, moved or restored over this one) is made
// right after they were used, and the frame must then answer as a fresh one.
TEST_F(FrameTest, LookUpsAndSelectionsFollowEveryChange) {
  f = Frame();
  std::vector<EntityRef> es;
  for (int i = 0; i < 40; ++i) es.push_back(f.Create());
  Frame other;
  for (int i = 0; i < 7; ++i) {
    const EntityRef e = other.Create();
    other.Add(e, Crumb{FP::FromInt(100 + i), {}});
    if (i % 2) other.Add(e, Walker{{}, 0, i, {}, 0});
  }
  other.GetOrAddSingleton<Score>().total = 8;
  std::vector<uint8_t> snapshot;
  EntityRef reused;
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"a first add", [&] { f.Add(es[20], Crumb{FP::FromInt(1), {}}); }},
      {"adds above, filling chunks", [&] {
         for (int i = 21; i < 30; ++i) f.Add(es[size_t(i)], Crumb{FP::FromInt(i), {}});
       }},
      {"an add below the span", [&] { f.Add(es[3], Crumb{FP::FromInt(3), {}}); }},
      {"an add far above", [&] { f.Add(es[39], Crumb{FP::FromInt(39), {}}); }},
      {"walkers on some", [&] {
         for (int i = 0; i < 40; i += 3) f.Add(es[size_t(i)], Walker{{}, 0, i, {}, 0});
       }},
      {"room made for many more entities", [&] {
         const uint64_t before = f.Checksum();
         f.MakeRoomFor(500);
         EXPECT_EQ(f.Checksum(), before);
       }},
      {"entities made past the old end, into the room", [&] {
         for (int i = 0; i < 60; ++i) {
           const EntityRef e = f.Create();
           f.Add(e, Crumb{FP::FromInt(200 + i), {}});
           if (i % 4 == 0) f.Add(e, Walker{{}, 0, i, {}, 0});
         }
       }},
      {"a replaced value", [&] { f.Add(es[21], Crumb{FP::FromInt(-21), {}}); }},
      {"a removal", [&] { f.Remove<Crumb>(es[22]); }},
      {"a destruction", [&] { f.Destroy(es[24]); }},
      {"a reused slot", [&] {
         reused = f.Create();
         f.Add(reused, Crumb{FP::FromInt(77), {}});
       }},
      {"a singleton", [&] { f.GetOrAddSingleton<Score>().total = 3; }},
      {"emptying a type", [&] {
         snapshot = f.Serialize();
         f.ForEach<Crumb>([&](EntityRef e, Crumb&) { f.Remove<Crumb>(e); });
       }},
      {"refilling it elsewhere", [&] { f.Add(es[5], Crumb{FP::FromInt(5), {}}); }},
      {"a copy of another frame", [&] { f = other; }},
      {"a change after the copy", [&] { f.Get<Crumb>(EntityRef{2, 1})->life = FP::FromInt(9); }},
      {"a restore", [&] {
         ByteReader r(snapshot);
         ASSERT_TRUE(f.Deserialize(r)) << r.Error();
       }},
      {"a move of another frame", [&] {
         Frame moved = other;
         f = std::move(moved);
       }},
  };
  for (const auto& [name, change] : changes) {
    ExpectSameAsFresh(f, "warming up for " + name);
    change();
    ExpectSameAsFresh(f, name);
  }
  // The copy read its own storage throughout: the source kept its values.
  EXPECT_EQ(other.Get<Crumb>(EntityRef{2, 1})->life, FP::FromInt(102));
  EXPECT_NE(f.Get<Crumb>(EntityRef{2, 1}), other.Get<Crumb>(EntityRef{2, 1}));
}

// A copy assigned over a frame keeps the target's layout stamp exactly when
// it brings back the layout the target had (every holder of every slot
// alike), as a rollback's restore over the prediction mostly does; and the
// target answers as a fresh frame either way, through the mirrors and
// selections it kept or made again.
TEST_F(FrameTest, ACopyKeepsTheLayoutStampOnlyWhenItBringsTheSameLayoutBack) {
  Frame base;
  std::vector<EntityRef> es;
  for (int i = 0; i < 12; ++i) es.push_back(base.Create());
  for (int i = 0; i < 8; ++i) {
    base.Add(es[size_t(i)], Crumb{FP::FromInt(i), {}});
    if (i % 2) base.Add(es[size_t(i)], Walker{{}, 0, i, {}, 0});
  }
  base.GetOrAddSingleton<Score>().total = 1;
  // Both types' free-slot stacks made, so a slot freed and taken again
  // leaves their records as they were.
  base.Remove<Crumb>(es[7]);
  base.Remove<Walker>(es[7]);
  base.Add(es[7], Crumb{FP::FromInt(7), {}});
  base.Add(es[7], Walker{{}, 0, 7, {}, 0});
  const struct Case {
    const char* name;
    std::function<void(Frame&)> change;
    bool kept;
    std::function<void(Frame&)> changeTarget = {};  // before the copy, as a prediction runs ahead
  } cases[] = {
      {"nothing changed", [](Frame&) {}, true},
      {"values changed",
       [&](Frame& s) {
         s.Get<Crumb>(es[3])->life = FP::FromInt(-3);
         s.GetSingleton<Score>()->total = 9;
       },
       true},
      {"an entity of no component made", [](Frame& s) { s.Create(); }, true},
      {"an entity of no component destroyed", [&](Frame& s) { s.Destroy(es[9]); }, true},
      {"a component removed and put back in its slot",
       [&](Frame& s) {
         s.Remove<Walker>(es[5]);
         s.Add(es[5], Walker{{}, 0, 55, {}, 0});
       },
       true},
      {"a component moved to another entity",
       [&](Frame& s) {
         s.Remove<Crumb>(es[2]);
         s.Add(es[10], Crumb{FP::FromInt(10), {}});
       },
       false},
      {"a holder destroyed and its slot taken alike by a new entity",
       [&](Frame& s) {
         s.Destroy(es[3]);
         const EntityRef e = s.Create();
         ASSERT_EQ(e.index, es[3].index);
         s.Add(e, Crumb{FP::FromInt(30), {}});
         s.Add(e, Walker{{}, 0, 33, {}, 0});
       },
       false},
      {"a component added", [&](Frame& s) { s.Add(es[0], Walker{{}, 0, 100, {}, 0}); }, false},
      {"a component removed", [&](Frame& s) { s.Remove<Walker>(es[1]); }, false},
      {"a type emptied", [](Frame& s) { s.ForEach<Walker>([&](EntityRef e, Walker&) { s.Remove<Walker>(e); }); }, false},
      {"the storage grown by a new page",
       [](Frame& s) { s.AllocateList<int64_t>(FrameStorage::kFirstPageWords * 4); },
       true},
      {"entities made with components above the others'",
       [](Frame& s) {
         for (int i = 0; i < 5; ++i) s.Add(s.Create(), Crumb{FP::FromInt(200 + i), {}});
       },
       false},
      {"the target's own entities made with components, none in the source",
       [](Frame&) {}, false,
       [](Frame& t) {
         for (int i = 0; i < 3; ++i) {
           const EntityRef e = t.Create();
           t.Add(e, Crumb{FP::FromInt(300 + i), {}});
           t.Add(e, Walker{{}, 0, 300 + i, {}, 0});
         }
       }},
      {"a holder the target destroyed, still in the source", [](Frame&) {}, false,
       [&](Frame& t) { t.Destroy(es[2]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame target = base, source = base;
    if (c.changeTarget) c.changeTarget(target);
    ExpectSameAsFresh(target, "the first copy");  // the mirrors and selections in use
    const uint64_t stamp = target.Layout();
    c.change(source);
    target = source;
    EXPECT_EQ(target.Layout() == stamp, c.kept);
    EXPECT_EQ(target.Serialize(), source.Serialize());
    ExpectSameAsFresh(target, "the copy");
    // Later changes reach the kept mirrors as they reach made ones.
    target.Add(es[11], Crumb{FP::FromInt(11), {}});
    target.Get<Crumb>(es[11])->life = FP::FromInt(111);
    ExpectSameAsFresh(target, "an add after the copy");
    EXPECT_EQ(source.Checksum(), [&] {
      Frame again = base;
      c.change(again);
      return again.Checksum();
    }());  // the copy read its own storage throughout
  }
}

TEST_F(FrameTest, CorruptSnapshotsAreRejectedAndLeaveTheFrameAlone) {
  for (int i = 0; i < 10; ++i) f.Add(f.Create(), Crumb{FP::FromInt(i), {}});
  auto bytes = f.Serialize();
  Frame target;
  target.Add(target.Create(), Crumb{FP::FromInt(5), {}});
  const uint64_t before = target.Checksum();
  std::mt19937 rng(7);
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    ByteReader r(std::span<const uint8_t>(bytes.data(), cut));
    EXPECT_FALSE(target.Deserialize(r));
  }
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    auto bad = bytes;
    for (int k = 0; k < 4; ++k) bad[rng() % bad.size()] = uint8_t(rng());
    ByteReader r(bad);
    Frame scratch;
    if (scratch.Deserialize(r)) ++accepted;  // may be valid by chance; must not crash
  }
  (void)accepted;
  EXPECT_EQ(target.Checksum(), before);
}

}  // namespace

namespace {

TEST(FrameSnapshot, AFreeListNamingASlotTwiceIsRefused) {
  Frame f;
  EntityRef a = f.Create();
  f.Create();
  f.Destroy(a);  // the free list now holds slot 0 once
  auto bytes = f.Serialize();
  // The free list follows the format tag, the global record and the entity table.
  const size_t globals = sizeof(AssetRef) + sizeof(BitSet16) + sizeof(FP) + sizeof(uint64_t) +
                         sizeof(RNGSession) + sizeof(TickMeta) + sizeof(BitSet1024) +
                         sizeof(PhysicsSettings);
  const size_t freeCountAt = 4 + globals + 4 + 2 * 8;
  uint32_t count;
  std::memcpy(&count, &bytes[freeCountAt], 4);
  ASSERT_EQ(count, 1u);
  count = 2;
  std::memcpy(&bytes[freeCountAt], &count, 4);
  const uint8_t slotZero[4] = {0, 0, 0, 0};
  bytes.insert(bytes.begin() + long(freeCountAt + 4), slotZero, slotZero + 4);
  Frame g;
  ByteReader r(bytes);
  EXPECT_FALSE(g.Deserialize(r));
  EXPECT_EQ(r.Error(), "frame: bad free entity");
}

// An entity's version in a snapshot: a live entity of version 0 cannot be
// named (every look-up of it fails while walks still find its components),
// and no entity ever has a negative one; a version at the top of the range
// starts again at 1 when its slot is reused instead of overflowing.
TEST(FrameSnapshot, EntityVersionsOutsideTheirRangeAreRefusedAndTheTopOneWrapsToOne) {
  const size_t globals = sizeof(AssetRef) + sizeof(BitSet16) + sizeof(FP) + sizeof(uint64_t) +
                         sizeof(RNGSession) + sizeof(TickMeta) + sizeof(BitSet1024) +
                         sizeof(PhysicsSettings);
  const size_t firstVersionAt = 4 + globals + 4;  // after the tag, the globals and the count
  struct Case {
    const char* name;
    bool alive;
    int32_t version;
    bool accepted;
  };
  for (const Case& c : {Case{"live, version 0", true, 0, false}, Case{"live, negative", true, -3, false},
                        Case{"free, negative", false, -1, false}, Case{"live, top", true, INT32_MAX, true},
                        Case{"free, top", false, INT32_MAX, true}}) {
    Frame f;
    EntityRef a = f.Create();
    f.Add(a, Crumb{FP::FromInt(1), {}});
    if (!c.alive) f.Destroy(a);
    auto bytes = f.Serialize();
    int32_t version;
    std::memcpy(&version, &bytes[firstVersionAt], 4);
    ASSERT_EQ(version, 1) << c.name;
    std::memcpy(&bytes[firstVersionAt], &c.version, 4);
    Frame g;
    ByteReader r(bytes);
    ASSERT_EQ(g.Deserialize(r), c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(r.Error(), "frame: bad entity slot") << c.name;
      continue;
    }
    if (c.alive) {
      const EntityRef top{0, INT32_MAX};
      ASSERT_TRUE(g.Exists(top));
      g.Destroy(top);
    }
    const EntityRef again = g.Create();
    EXPECT_EQ(again.index, 0) << c.name;
    EXPECT_EQ(again.version, 1) << c.name;
    EXPECT_TRUE(g.Exists(again)) << c.name;
  }
}

}  // namespace
