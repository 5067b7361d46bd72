/*
 * Covers an object pool that grows from a template, and the constants and enum names shared by the
 * client. The pool tests take and release objects and check which pointer comes back, how many are
 * in use and which ones were destroyed. A shared store owns the objects, so they can still be
 * inspected after the pool has let them go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/foundation/structs.h"
#include "client/foundation/tarvosk_pool.h"

namespace ht {
namespace {

// The pool calls Generate() on the template to make more objects. Holding them through unique_ptr
// keeps their addresses stable while the vector grows, and DestroyObject() only sets a flag, so
// memory stays valid until the fixture ends.
struct Notice : TarvoskPool::IPooleableObject<Notice> {
  explicit Notice(std::vector<std::unique_ptr<Notice>>& s) : store(s) {}
  Notice* Generate() override {
    store.push_back(std::make_unique<Notice>(store));
    return store.back().get();
  }
  void DestroyObject() override { destroyed = true; }
  std::vector<std::unique_ptr<Notice>>& store;
  bool destroyed = false;
};

class PoolTest : public ::testing::Test {
 protected:
  // Declaration order matters: the template refers to the store and the pool points to the
  // template, so each must outlive the member after it.
  std::vector<std::unique_ptr<Notice>> store;
  Notice templateNotice{store};
  TarvoskPool::Pool<Notice> pool{&templateNotice};
};

TEST_F(PoolTest, TakeWithoutAvailableObjects) {
  EXPECT_EQ(pool.Take(false), nullptr);
  EXPECT_EQ(pool.UsedObjects(), 0);
  Notice* made = pool.Take(true);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, &templateNotice) << "the template is never handed out";
  EXPECT_EQ(pool.GetSize(), 1);
  EXPECT_EQ(pool.GetUsedObjects(), (std::vector<Notice*>{made}));
}

TEST_F(PoolTest, ReleaseTwiceAndReleaseOrder) {
  Notice* a = pool.Take(true);
  Notice* b = pool.Take(true);
  Notice* c = pool.Take(true);
  EXPECT_TRUE(pool.Release(b));
  // A second release, or releasing an object the pool never handed out, is refused and changes
  // nothing.
  EXPECT_FALSE(pool.Release(b));
  EXPECT_FALSE(pool.Release(&templateNotice));
  EXPECT_TRUE(pool.Release(a));
  EXPECT_TRUE(pool.Release(c));
  // Objects come back in the order they were released: b, a, c. Had the double release queued b
  // twice, the fourth Take(false) would return it instead of null.
  EXPECT_EQ(pool.Take(false), b);
  EXPECT_EQ(pool.Take(false), a);
  EXPECT_EQ(pool.Take(false), c);
  EXPECT_EQ(pool.Take(false), nullptr);
}

TEST_F(PoolTest, ResizingNeverDestroysUsedObjects) {
  Notice* used[3] = {pool.Take(true), pool.Take(true), pool.Take(true)};
  pool.Release(pool.Take(true));  // one available
  ASSERT_EQ(pool.AvailableObjects(), 1);
  // Three used plus one available make 4. Shrinking to 2 can remove only the available one, so the
  // size stops at 3; growing to 5 later adds 5 - 3 = 2.
  pool.SetSize(2);
  EXPECT_EQ(pool.AvailableObjects(), 0);
  EXPECT_EQ(pool.UsedObjects(), 3);
  EXPECT_EQ(pool.GetSize(), 3) << "the pool stays above the size while objects are in use";
  for (Notice* n : used) EXPECT_FALSE(n->destroyed);
  // The fourth object generated is the one that was released, so it sits at index 3.
  EXPECT_TRUE(store[3]->destroyed);
  pool.SetSize(5);
  EXPECT_EQ(pool.AvailableObjects(), 2);
  EXPECT_EQ(pool.GetSize(), 5);
}

TEST(StructsTest, ConstantsAndValueNames) {
  EXPECT_EQ(Structs::trysWS, 5);
  EXPECT_FLOAT_EQ(Structs::colorButtonGame.r, 1.0f);
  EXPECT_FLOAT_EQ(Structs::colorButtonGame.g, 46 / 255.0f);
  EXPECT_FLOAT_EQ(Structs::colorButtonGame.b, 144 / 255.0f);
  EXPECT_FLOAT_EQ(Structs::colorButtonGame.a, 1.0f);
  struct Case {
    std::string text, expected;
  };
  // Values without a name print as their number, negative ones included, and named values keep the
  // exact spelling of the enumerator.
  for (const auto& c : std::vector<Case>{
           {ToString(Structs::Zones::Laberynth), "Laberynth"},
           {ToString(Structs::Zones::Cementery), "Cementery"},
           {ToString(Structs::Zones::GreenHouse), "GreenHouse"},
           {ToString(static_cast<Structs::Zones>(6)), "6"},
           {ToString(static_cast<Structs::Zones>(-1)), "-1"},
           {ToString(Structs::RangedWeaponNames::HandGun), "HandGun"},
           {ToString(static_cast<Structs::RangedWeaponNames>(4)), "4"},
           {ToString(static_cast<Structs::MeleeWeaponNames>(12)), "12"},
           {ToString(Structs::ItemType::POC), "POC"},
           {ToString(Structs::LinkButtonType::AppleStore), "AppleStore"},
           {ToString(Structs::PopUpTurn::ExclusiveOffer), "ExclusiveOffer"},
           {ToString(Structs::Difficulty::Hard), "Hard"},
       })
    EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace ht
