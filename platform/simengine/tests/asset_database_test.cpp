#include "platform/simengine/asset_database.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/simengine/map_asset.h"
#include "world_fixture.h"

namespace ht {
namespace {

template <class T>
std::shared_ptr<T> Named(const char* path) {
  auto a = std::make_shared<T>();
  a->path = path;
  return a;
}

// The database keeps its last typed answer; whatever was asked before, a
// look-up answers for its own id and type, and an id added after a miss is
// found.
TEST(AssetDatabaseTest, TypedLookUpsAnswerForTheirOwnIdAndTypeWhateverCameBefore) {
  AssetDatabase db;
  auto mapA = Named<MapAsset>("maps/a");
  auto mapB = Named<MapAsset>("maps/b");
  auto config = Named<CharacterController3DConfig>("configs/walker");
  ASSERT_TRUE(db.Add(mapA));
  ASSERT_TRUE(db.Add(mapB));
  ASSERT_TRUE(db.Add(config));
  const AssetRef a{mapA->id}, b{mapB->id}, c{config->id};
  const AssetRef later{AssetDatabase::IdFromPath("maps/later")};

  EXPECT_EQ(db.Get<MapAsset>(a), mapA.get());
  EXPECT_EQ(db.Get<MapAsset>(a), mapA.get());
  EXPECT_EQ(db.Get<MapAsset>(b), mapB.get());
  EXPECT_EQ(db.Get<MapAsset>(a), mapA.get());
  // The same id asked as another type: the cast decides, not the last answer.
  EXPECT_EQ(db.Get<CharacterController3DConfig>(a), nullptr);
  EXPECT_EQ(db.Get<AssetBase>(a), mapA.get());
  EXPECT_EQ(db.Get<MapAsset>(c), nullptr);
  EXPECT_EQ(db.Get<CharacterController3DConfig>(c), config.get());
  EXPECT_EQ(db.Get<MapAsset>(AssetRef{}), nullptr);
  EXPECT_EQ(db.Get<MapAsset>(later), nullptr);
  auto added = Named<MapAsset>("maps/later");
  ASSERT_TRUE(db.Add(added));
  EXPECT_EQ(db.Get<MapAsset>(later), added.get());
  EXPECT_EQ(db.Get<MapAsset>(MapAssetRef{mapB->id}), mapB.get());
}

// The running map follows the frame's global record from one look-up to the next.
TEST(AssetDatabaseTest, TheCurrentMapFollowsTheFramesRecord) {
  auto first = std::make_shared<MapAsset>();
  first->name = "first";
  testing::World world(first);
  auto second = Named<MapAsset>("maps/second");
  ASSERT_TRUE(world.Db().Add(second));
  Frame f = world.NewFrame();
  EXPECT_EQ(CurrentMap(f), first.get());
  f.Global().map = {second->id};
  EXPECT_EQ(CurrentMap(f), second.get());
  f.Global().map = {};
  EXPECT_EQ(CurrentMap(f), nullptr);
  f.Global().map = {first->id};
  EXPECT_EQ(CurrentMap(f), first.get());
}

}  // namespace
}  // namespace ht
