// The kept walk against the Filter-and-look-up loop it stands for: the same
// entities, components and writes, whatever the callback changes and whether
// the kept entries are warm, cold or another frame's.
#include "simulation/model/kept_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"

namespace ht {
namespace {

// What a walk saw, in order: the entity and the kill count it read.
using Log = std::vector<std::string>;

// Characters on entities 1, 2, 4, 5 and 7 (the others hold only a transform
// or nothing), each with a transform but entity 5, each with a distinct count.
void Populate(Frame& f) {
  for (int i = 0; i < 8; ++i) {
    const EntityRef e = f.Create();
    if (i == 0 || i == 3 || i == 6) {
      if (i != 6) f.Add<Transform3D>(e);
      continue;
    }
    CharacterFields c{};
    c.stat_Kills = 10 * i;
    f.Add<CharacterFields>(e, c);
    if (i != 5) f.Add<Transform3D>(e);
  }
}

EntityRef At(Frame& f, int index) { return f.EntityAt(index); }

// A change a callback makes at its n-th visit, on the frame it walks.
struct Change {
  const char* name;
  int atVisit;
  std::function<void(Frame&, Log&)> apply;
};

// The walk of record: a fresh selection, each component looked up.
template <class... C>
void ReferenceWalk(Frame& f, const std::function<void(EntityRef, C&...)>& fn) {
  for (EntityRef e : f.Filter<C...>()) {
    const std::tuple<C*...> found{f.Get<C>(e)...};
    std::apply([&](C*... p) {
      if (((p != nullptr) && ...)) fn(e, *p...);
    }, found);
  }
}

// Walks the characters (kept, kept through Noting with or without the kill
// count noted as the walk starts, or of record), counting up what it reads
// and applying `change` once at its visit.
enum class WalkKind { Reference, Kept, Noting, NotingPart };
using NotingKills = Noting<CharacterFields, &CharacterFields::stat_Kills>;
void WalkCharacters(Frame& f, WalkKind walk, const Change& change, Log& log) {
  int visit = 0;
  std::function<void(EntityRef, CharacterFields&)> fn = [&](EntityRef e, CharacterFields& c) {
    log.push_back(std::to_string(e.index) + ":" + std::to_string(c.stat_Kills));
    c.stat_Kills += 1;
    if (visit++ == change.atVisit) change.apply(f, log);
  };
  if (walk == WalkKind::Noting) {
    ForEachKept<Noting<CharacterFields>>(f, [&](EntityRef e, Noting<CharacterFields> c) {
      log.push_back(std::to_string(e.index) + ":" + std::to_string(c->stat_Kills));
      c.Write(c->stat_Kills) += 1;
      if (visit++ == change.atVisit) change.apply(f, log);
    });
  } else if (walk == WalkKind::NotingPart) {
    ForEachKept<NotingKills>(f, [&](EntityRef e, NotingKills c) {
      log.push_back(std::to_string(e.index) + ":" + std::to_string(c->stat_Kills));
      c.Noted<&CharacterFields::stat_Kills>() += 1;
      if (visit++ == change.atVisit) change.apply(f, log);
    });
  } else if (walk == WalkKind::Kept) {
    ForEachKept<CharacterFields>(f, fn);
  } else {
    ReferenceWalk<CharacterFields>(f, fn);
  }
}

// A nested walk of the characters, logged between brackets.
void NestedWalk(Frame& f, Log& log, bool removeInside) {
  log.push_back("[");
  ForEachKept<CharacterFields>(f, [&](EntityRef e, CharacterFields& c) {
    log.push_back(std::to_string(e.index) + "=" + std::to_string(c.stat_Kills));
    if (removeInside && e.index == 2) f.Remove<CharacterFields>(At(f, 4));
  });
  log.push_back("]");
}

std::vector<Change> Changes() {
  return {
      {"nothing", -1, [](Frame&, Log&) {}},
      {"a later one loses its fields", 1, [](Frame& f, Log&) { f.Remove<CharacterFields>(At(f, 5)); }},
      {"the visited one loses its fields", 0, [](Frame& f, Log&) { f.Remove<CharacterFields>(At(f, 1)); }},
      {"the last one is destroyed", 2, [](Frame& f, Log&) { f.Destroy(At(f, 7)); }},
      {"a new character above all", 0,
       [](Frame& f, Log&) {
         const EntityRef e = f.Create();
         f.Add<CharacterFields>(e);
       }},
      {"an entity in between becomes a character", 0,
       [](Frame& f, Log&) { f.Add<CharacterFields>(At(f, 3)); }},
      {"another component comes and goes", 1,
       [](Frame& f, Log&) {
         f.Add<IABehaviour>(At(f, 2));
         f.Remove<IABehaviour>(At(f, 2));
       }},
      {"a nested walk", 1, [](Frame& f, Log& log) { NestedWalk(f, log, false); }},
      {"a nested walk that removes a later one", 1,
       [](Frame& f, Log& log) { NestedWalk(f, log, true); }},
      {"a loss, then a nested walk", 0,
       [](Frame& f, Log& log) {
         f.Remove<CharacterFields>(At(f, 4));
         NestedWalk(f, log, false);
       }},
      {"a loss, then a nested walk that loses one more and nests again", 0,
       [](Frame& f, Log& log) {
         f.Remove<CharacterFields>(At(f, 4));
         log.push_back("{");
         bool first = true;
         ForEachKept<CharacterFields>(f, [&](EntityRef e, CharacterFields& c) {
           log.push_back(std::to_string(e.index) + "~" + std::to_string(c.stat_Kills));
           if (!std::exchange(first, false)) return;
           f.Remove<CharacterFields>(At(f, 7));
           NestedWalk(f, log, false);
         });
         log.push_back("}");
       }},
  };
}

class KeptSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameComponents(); }
};

// Each change with the kept entries cold (a frame never walked), warm (the
// same frame walked just before), kept beside another frame's (another frame
// walked between, as a rollback takes turns), pushed out (two other frames
// walked between) and stale (the frame's layout changed while another was
// walked): the same log and the same frame, byte for byte, as the walk of
// record.
TEST_F(KeptSelectionTest, WalksAsFilterAndLookUpDoWhateverTheCallbackChanges) {
  for (const WalkKind kind : {WalkKind::Kept, WalkKind::Noting, WalkKind::NotingPart})
  for (const Change& change : Changes()) {
    for (const std::string cache : {"cold", "warm", "beside another", "pushed out", "stale"}) {
      const std::string name = std::string(kind == WalkKind::Noting       ? "noting, "
                                           : kind == WalkKind::NotingPart ? "noting a part, "
                                                                          : "") +
                               change.name + ", " + cache;
      Frame reference, walked, other, third;
      Populate(reference);
      Populate(walked);
      Populate(other);
      Populate(third);
      Log warmUp;
      const Change none{"", -1, [](Frame&, Log&) {}};
      if (cache != "cold") {
        WalkCharacters(reference, WalkKind::Reference, none, warmUp);
        WalkCharacters(walked, kind, none, warmUp);
      }
      if (cache != "cold" && cache != "warm") WalkCharacters(other, kind, none, warmUp);
      if (cache == "pushed out") WalkCharacters(third, kind, none, warmUp);
      if (cache == "stale") {
        // Entity 3 becomes a character and entity 2 stops being one.
        for (Frame* f : {&reference, &walked}) {
          f->Add<CharacterFields>(At(*f, 3));
          f->Remove<CharacterFields>(At(*f, 2));
        }
      }
      Log want, got;
      WalkCharacters(reference, WalkKind::Reference, change, want);
      WalkCharacters(walked, kind, change, got);
      EXPECT_EQ(got, want) << name;
      EXPECT_EQ(walked.Checksum(), reference.Checksum()) << name;
      // The next walk, after whatever the change did, agrees too.
      Log wantAfter, gotAfter;
      WalkCharacters(reference, WalkKind::Reference, none, wantAfter);
      WalkCharacters(walked, kind, none, gotAfter);
      EXPECT_EQ(gotAfter, wantAfter) << name;
    }
  }
}

// A copy holds the same layout in other storage: its walk must reach its own
// components, not the kept addresses of the frame it was copied from.
TEST_F(KeptSelectionTest, ACopyWalksItsOwnComponents) {
  Frame source;
  Populate(source);
  ForEachKept<CharacterFields>(source, [](EntityRef, CharacterFields&) {});
  Frame copy = source;
  const uint64_t before = source.Checksum();
  ForEachKept<CharacterFields>(copy, [](EntityRef, CharacterFields& c) { c.stat_Kills = 99; });
  EXPECT_EQ(source.Checksum(), before);
  for (EntityRef e : copy.Filter<CharacterFields>()) EXPECT_EQ(copy.Get<CharacterFields>(e)->stat_Kills, 99);
  // Back on the source (its kept entries lie beside the copy's now).
  std::vector<int32_t> kills;
  ForEachKept<CharacterFields>(source, [&](EntityRef, CharacterFields& c) { kills.push_back(c.stat_Kills); });
  EXPECT_EQ(kills, (std::vector<int32_t>{10, 20, 40, 50, 70}));
}

// A rollback copies the verified frame into the prediction again and again:
// the same layout in the same storage. The prediction's walk reads what the
// copy brought and notes what it writes (the next copy of it misses none),
// also when the copy brought another layout.
TEST_F(KeptSelectionTest, ACopyIntoAWalkedFrameWalksWhatItBrought) {
  Frame verified, predicted;
  Populate(verified);
  predicted = verified;
  auto walk = [](Frame& f) {
    std::vector<int32_t> kills;
    ForEachKept<CharacterFields>(f, [&](EntityRef, CharacterFields& c) {
      kills.push_back(c.stat_Kills);
      c.stat_Kills += 100;
    });
    return kills;
  };
  walk(predicted);
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  FrameStorage::CheckedCopies checked;
  Frame kept;
  for (int round = 0; round < 3; ++round) {
    // The verified frame moves on (its own walk, one entity more or less).
    walk(verified);
    if (round == 1) verified.Add<CharacterFields>(At(verified, 3));
    if (round == 2) verified.Remove<CharacterFields>(At(verified, 1));
    predicted = verified;
    const std::vector<int32_t> want = [&] {
      std::vector<int32_t> k;
      for (EntityRef e : verified.Filter<CharacterFields>()) k.push_back(verified.Get<CharacterFields>(e)->stat_Kills);
      return k;
    }();
    EXPECT_EQ(walk(predicted), want) << round;
    kept = predicted;
    EXPECT_EQ(kept.Checksum(), predicted.Checksum()) << round;
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses) << round;
  }
}

// Walks nested across three frames (so that both kept selections are being
// read when the innermost one starts): each reaches its own frame's
// components, as often as the walk of record does.
TEST_F(KeptSelectionTest, WalksNestedAcrossThreeFramesReachTheirOwnFrames) {
  auto run = [](bool kept) {
    Frame a, b, c;
    Populate(a);
    Populate(b);
    Populate(c);
    Log log;
    auto walk = [&](Frame& f, const std::function<void(EntityRef, CharacterFields&)>& fn) {
      if (kept)
        ForEachKept<CharacterFields>(f, fn);
      else
        ReferenceWalk<CharacterFields>(f, fn);
    };
    walk(a, [&](EntityRef ea, CharacterFields& ca) {
      ca.stat_Kills += 1;
      walk(b, [&](EntityRef eb, CharacterFields& cb) {
        cb.stat_Kills += 2;
        walk(c, [&](EntityRef ec, CharacterFields& cc) {
          cc.stat_Kills += 3;
          log.push_back(std::to_string(ea.index) + std::to_string(eb.index) + std::to_string(ec.index));
        });
      });
    });
    // And once more each, the kept selections warm.
    for (Frame* f : {&a, &b, &c})
      walk(*f, [&](EntityRef e, CharacterFields& ch) { log.push_back(std::to_string(e.index) + ":" + std::to_string(ch.stat_Kills)); });
    return std::make_pair(log, std::vector<uint64_t>{a.Checksum(), b.Checksum(), c.Checksum()});
  };
  EXPECT_EQ(run(true), run(false));
}

// With several components an entity is visited only while it holds all of
// them, and each comes with its own.
TEST_F(KeptSelectionTest, SeveralComponentsGoTogether) {
  Frame f;
  Populate(f);
  std::vector<int> seen;
  ForEachKept<CharacterFields, Transform3D>(f, [&](EntityRef e, CharacterFields& c, Transform3D& t) {
    EXPECT_EQ(&c, f.Get<CharacterFields>(e));
    EXPECT_EQ(&t, f.Get<Transform3D>(e));
    seen.push_back(e.index);
    if (e.index == 1) f.Remove<Transform3D>(At(f, 4));  // 4 keeps its fields, loses its transform
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 7}));
}

// A frame knows which of its storage it wrote since it was copied only from
// notes; a warm walk writes through addresses it kept, so it notes them: a
// copy made again after such walks (and plain ForEach walks) is the frame,
// word for word, and walks that only read move nothing.
TEST_F(KeptSelectionTest, WritesOfWarmWalksReachTheNextCopy) {
  Frame f;
  Populate(f);
  ForEachKept<CharacterFields>(f, [](EntityRef, CharacterFields&) {});  // warm
  ForEachKept<const CharacterFields, Transform3D>(f, [](EntityRef, const CharacterFields&, Transform3D&) {});
  Frame copy = f;
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  FrameStorage::CheckedCopies checked;
  struct Walk {
    const char* name;
    std::function<void(Frame&)> run;
  } walks[] = {
      {"kept", [](Frame& w) { ForEachKept<CharacterFields>(w, [](EntityRef, CharacterFields& c) { c.stat_Kills += 1; }); }},
      {"kept, a const component beside",
       [](Frame& w) {
         ForEachKept<const CharacterFields, Transform3D>(
             w, [](EntityRef, const CharacterFields& c, Transform3D& t) { t.position.X = FP::FromInt(c.stat_Kills); });
       }},
      {"plain", [](Frame& w) { w.ForEach<CharacterFields>([](EntityRef, CharacterFields& c) { c.stat_GetChest += 2; }); }},
  };
  for (const Walk& walk : walks) {
    walk.run(f);
    copy = f;
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses) << walk.name;
    EXPECT_EQ(copy.Checksum(), f.Checksum()) << walk.name;
  }
  const uint64_t moved = FrameStorage::StripedCopyWordsMoved();
  ForEachKept<const CharacterFields>(f, [](EntityRef, const CharacterFields&) {});
  f.ForEach<const CharacterFields, const Transform3D>([](EntityRef, const CharacterFields&, const Transform3D&) {});
  copy = f;
  EXPECT_EQ(FrameStorage::StripedCopyWordsMoved(), moved) << "a walk that reads noted writes";
}

// A Noting walk notes only what its callback writes: a part's write the
// stripes of that part, Write() every stripe of the component, a read
// nothing; the next copy misses none of them, also where a write came
// after the walk's layout changed (the rest looked up).
TEST_F(KeptSelectionTest, NotingWalksNoteOnlyWhatTheyWrite) {
  Frame f;
  Populate(f);
  ForEachKept<Noting<CharacterFields>>(f, [](EntityRef, Noting<CharacterFields>) {});  // warm
  Frame copy = f;
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  FrameStorage::CheckedCopies checked;
  const int characters = f.ComponentCount<CharacterFields>();
  const uint64_t stripe = FrameStorage::kStripeWords;
  const uint64_t whole = (sizeof(CharacterFields) * 8 + 255) / 256 * stripe;  // words, at most
  struct Case {
    const char* name;
    std::function<void(EntityRef, Noting<CharacterFields>)> fn;
    uint64_t atLeast, atMost;  // words the next copy moves
  } cases[] = {
      {"reads", [](EntityRef, Noting<CharacterFields> c) { EXPECT_GE(c->stat_Kills, 0); }, 0, 0},
      // A 4-byte member never straddles two stripes (they are 256 bytes).
      {"one part", [](EntityRef, Noting<CharacterFields> c) { c.Write(c->stat_Kills) += 1; }, stripe,
       uint64_t(characters) * stripe},
      {"the whole", [](EntityRef, Noting<CharacterFields> c) { c.Write().stat_GetChest += 1; },
       uint64_t(characters) * stripe + 1, uint64_t(characters) * whole},
      {"after a layout change",
       [&](EntityRef e, Noting<CharacterFields> c) {
         if (e.index == 1) f.Add<IABehaviour>(e);  // the rest are looked up
         c.Write(c->stat_Kills) += 1;
       },
       stripe, uint64_t(characters) * whole},
  };
  for (const Case& c : cases) {
    const uint64_t moved = FrameStorage::StripedCopyWordsMoved();
    ForEachKept<Noting<CharacterFields>>(f, c.fn);
    copy = f;
    const uint64_t words = FrameStorage::StripedCopyWordsMoved() - moved;
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses) << c.name;
    EXPECT_EQ(copy.Checksum(), f.Checksum()) << c.name;
    if (std::string(c.name) == "after a layout change") continue;  // the layout's own words moved too
    EXPECT_GE(words, c.atLeast) << c.name;
    EXPECT_LE(words, c.atMost) << c.name;
  }
}

// A part named with the walk's Noting component is noted for every entity
// as the walk starts, and written without noting at the visits: the next
// copy misses none of those writes (warm, after the callback changed the
// layout, nor in a walk nested in two others, which looks every entity up),
// and moves the part's stripes, not every stripe of each component, even
// where the callback wrote nothing.
TEST_F(KeptSelectionTest, PartsNotedAsTheWalkStartsReachTheNextCopy) {
  Frame f, a, b;
  for (Frame* w : {&f, &a, &b}) Populate(*w);
  ForEachKept<NotingKills>(f, [](EntityRef, NotingKills) {});  // warm
  Frame copy = f;
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  FrameStorage::CheckedCopies checked;
  const int characters = f.ComponentCount<CharacterFields>();
  const uint64_t stripe = FrameStorage::kStripeWords;
  auto count = [](EntityRef, NotingKills c) { c.Noted<&CharacterFields::stat_Kills>() += 1; };
  struct Case {
    const char* name;
    std::function<void()> walk;
    bool bounded;  // the copy moves at most one stripe a character
  } cases[] = {
      {"warm", [&] { ForEachKept<NotingKills>(f, count); }, true},
      {"no write", [&] { ForEachKept<NotingKills>(f, [](EntityRef, NotingKills) {}); }, true},
      {"after a layout change",
       [&] {
         ForEachKept<NotingKills>(f, [&](EntityRef e, NotingKills c) {
           if (e.index == 1) f.Add<IABehaviour>(e);  // the rest are looked up
           count(e, c);
         });
       },
       false},
      {"nested in two others",
       [&] {
         bool once = false;
         ForEachKept<NotingKills>(a, [&](EntityRef, NotingKills) {
           ForEachKept<NotingKills>(b, [&](EntityRef, NotingKills) {
             if (!std::exchange(once, true)) ForEachKept<NotingKills>(f, count);
           });
         });
       },
       false},
  };
  for (const Case& c : cases) {
    const uint64_t moved = FrameStorage::StripedCopyWordsMoved();
    c.walk();
    copy = f;
    const uint64_t words = FrameStorage::StripedCopyWordsMoved() - moved;
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses) << c.name;
    EXPECT_EQ(copy.Checksum(), f.Checksum()) << c.name;
    EXPECT_GE(words, stripe) << c.name;
    if (c.bounded) EXPECT_LE(words, uint64_t(characters) * stripe) << c.name;
  }
}

// Swapped frames trade their pages: a Noting walk on the frame that now
// holds the pages another frame's walk kept notes its writes in its own
// storage (the next copy of it misses none), not in the other's.
TEST_F(KeptSelectionTest, NotingWritesAfterASwapAreNotedInTheWalkedFrame) {
  Frame a, b, c;
  for (Frame* f : {&a, &b, &c}) Populate(*f);
  auto walk = [](Frame& f) {
    ForEachKept<Noting<CharacterFields>>(f, [](EntityRef, Noting<CharacterFields> n) { n.Write(n->stat_Kills) += 1; });
  };
  walk(a);
  walk(c);    // a's entries are now the ones used less lately
  a.swap(b);  // b holds the pages a's entries name, and walks with them
  Frame copy = b;
  const uint64_t misses = FrameStorage::CheckedCopyMisses();
  FrameStorage::CheckedCopies checked;
  walk(b);
  copy = b;
  EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses);
  EXPECT_EQ(copy.Checksum(), b.Checksum());
}

// A kind walked first while nothing holds it (a kind of a few, first held
// in the middle of a match) visits its holders from the walk after they
// come, and none once they are gone, as the walk of record does.
TEST_F(KeptSelectionTest, AKindFirstWalkedWithNoHoldersFindsTheLaterOnes) {
  Frame f;
  Populate(f);
  auto walk = [&](bool kept) {
    std::vector<int32_t> seen;
    auto fn = [&](EntityRef e, IABehaviour&) { seen.push_back(e.index); };
    if (kept) ForEachKept<IABehaviour>(f, fn);
    else ReferenceWalk<IABehaviour>(f, std::function<void(EntityRef, IABehaviour&)>(fn));
    return seen;
  };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"none held", [] {}},
      {"two come", [&] {
         f.Add<IABehaviour>(At(f, 2));
         f.Add<IABehaviour>(At(f, 5));
       }},
      {"one goes", [&] { f.Remove<IABehaviour>(At(f, 2)); }},
      {"the last goes", [&] { f.Remove<IABehaviour>(At(f, 5)); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    EXPECT_EQ(walk(true), walk(false)) << name;
  }
}

}  // namespace
}  // namespace ht
