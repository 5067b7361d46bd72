// The asset packs from the pack service, run as its own process on a free loopback port:
// progress, the faults the service can be told to make, the boxes and the getters.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/foundation/update_manager.h"
#include "client/services/asset_delivery_manager.h"
#include "platform/device/asset_pack_store.h"
#include "platform/device/http_client.h"
#include "platform/engine/game_object.h"
#include "platform/engine/clock.h"
#include "platform/engine/preferences.h"
#include "platform/engine/tests/test_engine.h"
#include "servers/packs/tests/pack_server_process.h"

namespace ht::test {
namespace {

// Runs the download manager against a real pack server while the fixture stands in for the player:
// boxes are recorded, and a test answers one by calling its onAccept. Game time and real time are
// separate here, so long pauses between attempts cost little waiting.
class AssetDeliveryTest : public EngineTest {
 protected:
  // The store is shared by the whole process, so it is reset before the manager exists. showBox is
  // a static hook that captures this fixture.
  AssetDeliveryTest() {
    AssetPackStore::Shared().Reset();
    AssetDeliveryManager::showBox = [this](const AssetDeliveryManager::Box& box) { boxes.push_back(box); };
    root = GameObject::Create("App");
    root->AddComponent<UpdateManager>();
    manager = root->AddComponent<AssetDeliveryManager>();
  }
  // The hook holds a pointer to this fixture and must be cleared before the fixture is gone; the
  // reset keeps one test's store settings out of the next.
  ~AssetDeliveryTest() override {
    AssetDeliveryManager::showBox = nullptr;
    AssetPackStore::Shared().Reset();
  }
  void Serve(PackServerProcess& server) {
    ASSERT_TRUE(server.ok()) << server.log();
    AssetPackStore::Shared().serverUrl = server.url();
  }
  // Frames of 0.1 s of game time, with the transfers moved as the frame loop moves them,
  // until `done` or a minute of real time (the service is a real process).
  template <class Done>
  bool RunUntil(Done done) {
    // The limit is taken from the steady clock, not from game time, because the server process
    // needs real time to answer however fast the frames run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // Polling before the frame lets components see, within that same frame, what the transfers
      // have brought in.
      HttpClient::Shared().Poll();
      engine->RunFrame(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The condition is asked once more, so one that came true in the last frame before the
    // deadline still counts as success.
    return done();
  }
  // Presses the first button of the last box once one is open.
  void PressBoxes(int count) {
    for (int i = 0; i < count; ++i) {
      // A box counts as new only when the list has grown past the number already answered; without
      // this the loop would press the same old box again.
      const size_t seen = pressed;
      ASSERT_TRUE(RunUntil([&] { return boxes.size() > seen; }));
      ASSERT_FALSE(boxes.back().final);
      boxes.back().onAccept();
      pressed = boxes.size();
    }
  }
  GameObject* root;
  AssetDeliveryManager* manager;
  std::vector<AssetDeliveryManager::Box> boxes;
  // Size of the box list after the last press, kept across calls to PressBoxes.
  size_t pressed = 0;
};

TEST_F(AssetDeliveryTest, TheSevenPacksArriveInOrderWithProgressAndOnlyVerifiedOnesAreKept) {
  // Throttled so that progress is seen between 0 and 1; every fault the service has, once.
  PackServerProcess server({"--rate", "400000", "--slow-start", "300", "--faults",
                            "item:503,item:reset,offers:hash,news:truncate,youtubers:slow,levelmap:reset*2"});
  Serve(server);
  manager->LoadAssets();
  std::vector<std::string> order;
  bool partial = false;
  // The condition doubles as a sampler that runs between frames. A name is added only when it
  // differs from the last one, so item, item, offers is recorded as item, offers, and a pack that
  // is retried in place appears once.
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& [name, progress] : manager->assetsBundlesDownloading)
      if (order.empty() || order.back() != name) order.push_back(name);
    // Latched, because a fraction such as 0.4 is visible only in passing and is gone by the time
    // loading has finished.
    partial = partial || (manager->isDownloading && manager->currentPercent > 0 && manager->currentPercent < 1);
    return manager->isAssetsLoaded;
  })) << server.log();
  EXPECT_TRUE(boxes.empty()) << "the service's own faults are retried without asking the player";
  EXPECT_TRUE(partial);
  // Equality also rules out a pack that comes back after a later one has begun, as that would add
  // its name a second time.
  EXPECT_EQ(order, AssetDeliveryManager::PackNames());
  EXPECT_EQ(manager->assetsBundles.size(), 7u);
  EXPECT_TRUE(manager->assetsBundlesDownloading.empty());
  for (const auto& name : AssetDeliveryManager::PackNames()) EXPECT_EQ(PlayerPrefs::GetFloat("ASSET_" + name), 1.0f);
  // The 503 took a retry, the broken body a resume; the wrong hash a fresh download.
  EXPECT_EQ(AssetPackStore::Shared().Find("item")->attempts, 3);
  // Attempts count requests, not failures: one body with the wrong hash plus one good body make 2.
  // For levelmap, two cut transfers plus the request that completes it make 3.
  EXPECT_EQ(AssetPackStore::Shared().Find("offers")->attempts, 2);
  EXPECT_EQ(AssetPackStore::Shared().Find("levelmap")->attempts, 3) << "two resumes of one retrieval";

  // A getter returns pack name, slash, asset name. The number is padded differently by kind:
  // Kid0001 has four digits, Item1 none, Lootbox001 three and 02News two in front. Item sprites
  // come from the offers pack, not from item.
  EXPECT_EQ(manager->GetKid(1), "item/Kid0001");
  EXPECT_EQ(manager->GetItem(1), "item/Item1");
  EXPECT_EQ(manager->GetEmoji(27), "item/EmojiInfo0027");
  EXPECT_EQ(manager->GetSkinSetup(12), "item/SkinSetupInfo0012");
  EXPECT_EQ(manager->GetBackpack(20), "item/Backpack0020");
  EXPECT_EQ(manager->GetItemSprite(3), "offers/Item0003");
  EXPECT_EQ(manager->GetNewsBanner(2), "news/02News");
  EXPECT_EQ(manager->GetLootbox(1), "lootboxes/Lootbox001");
  EXPECT_EQ(manager->GetKid(999), std::nullopt) << "a miss is nothing to instantiate";
  EXPECT_EQ(manager->GetHorror(1), std::nullopt);
  // The scene is asked for in lower case and comes back as the index spells it.
  EXPECT_EQ(manager->GetScenePath("levelmap2"), "Scenes/LevelMap2");
}

TEST_F(AssetDeliveryTest, AServiceThatStaysDownBacksOffAndEndsOnABoxThatSaysSo) {
  PackServerProcess server({"--faults", "news:503*always"});
  Serve(server);
  manager->LoadAssets();
  // Read before the first frame runs, so the difference below covers the whole sequence of pauses.
  const double start = Time::GameTime();
  ASSERT_TRUE(RunUntil([&] { return !boxes.empty(); }));
  ASSERT_EQ(boxes.size(), 1u) << "no box before the last attempt";
  EXPECT_TRUE(boxes[0].final);
  EXPECT_EQ(boxes[0].text, "ErrorMessageDownload") << "not 'insufficient storage' for a service fault";
  EXPECT_EQ(boxes[0].errorName, "SERVICE_UNAVAILABLE");
  // The pauses double and add up to 31 s of game time, which is at least 310 frames of 0.1 s and
  // fits well inside RunUntil's minute of real time.
  EXPECT_GE(Time::GameTime() - start, 1.0 + 2 + 4 + 8 + 16) << "pauses between the attempts";
  // The first attempt plus one after each of the five pauses.
  EXPECT_EQ(AssetPackStore::Shared().Find("news")->attempts, 6);
  EXPECT_EQ(manager->failedPack, "news");
  EXPECT_FALSE(manager->isAssetsLoaded);
  EXPECT_EQ(manager->assetsBundles.count("offers"), 1u) << "the packs before it stay loaded";
}

TEST_F(AssetDeliveryTest, NoServiceAsksThePlayerBeforeEachRetryAndTheLastBoxNamesTheNetwork) {
  AssetPackStore::Shared().serverUrl = "http://127.0.0.1:1/";  // nothing listens there
  manager->LoadAssets();
  // PressBoxes also checks that each of these five boxes is not final, so the sixth is the first
  // one allowed to end the sequence.
  PressBoxes(5);
  for (const auto& box : boxes) EXPECT_EQ(box.text, "NoInternetConnection");
  ASSERT_TRUE(RunUntil([&] { return boxes.size() == 6; }));
  EXPECT_TRUE(boxes.back().final);
  EXPECT_EQ(boxes.back().text, "NoInternetConnection") << "the size query's failure is examined";
  EXPECT_FALSE(manager->isAssetsLoaded);
}

TEST_F(AssetDeliveryTest, TooLittleStorageSaysSoAndARetryWithRoomGoesOn) {
  PackServerProcess server;
  Serve(server);
  // An imposed limit on free space, smaller than the packs need. Emptying the optional below lifts
  // it.
  AssetPackStore::Shared().freeBytes = 1000;
  manager->LoadAssets();
  ASSERT_TRUE(RunUntil([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes[0].text, "ErrorMessageInsuffientStorage");
  AssetPackStore::Shared().freeBytes.reset();  // the player made room
  // Accepting the box is what sets the download going again; freeing space comes first so that the
  // new check finds room.
  boxes[0].onAccept();
  EXPECT_TRUE(RunUntil([&] { return manager->isAssetsLoaded; }));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AssetDeliveryTest, MobileDataDeclinedEndsTheWaitAndAllowedDownloads) {
  PackServerProcess server;
  Serve(server);
  AssetPackStore& store = AssetPackStore::Shared();
  store.network = AssetPackStore::Network::Cellular;
  // The answer the store gives in the player's place when it asks about mobile data. It has to be
  // changed before onAccept, since accepting asks the question again.
  store.cellularAnswer = false;
  manager->LoadAssets();
  ASSERT_TRUE(RunUntil([&] { return !boxes.empty(); })) << "a declined download does not wait for ever";
  EXPECT_EQ(boxes[0].text, "DownloadNeedsWifi");
  EXPECT_FALSE(boxes[0].final);
  EXPECT_EQ(store.Find("item")->attempts, 0) << "nothing went over mobile data";
  store.cellularAnswer = true;  // asked again after the box, the player allows it
  boxes[0].onAccept();
  EXPECT_TRUE(RunUntil([&] { return manager->isAssetsLoaded; }));
  // The permission is recorded in the store, which is why the packs after the first bring up no
  // further box.
  EXPECT_TRUE(store.cellularAllowed());
  EXPECT_EQ(boxes.size(), 1u) << "allowed once, for the whole run";
}

// Needs no engine or server: the index is built straight from JSON text. LevelMap10 is listed
// before LevelMap1 on purpose, because a search for a path containing the name would stop at
// LevelMap10 when asked for LevelMap1.
TEST(AssetDeliveryIndex, TheScenePathIsTheSceneItselfNotAPathThatContainsIt) {
  AssetDeliveryManager manager;
  manager.assetsBundles["levelmap"] = AssetDeliveryManager::Index(
      "levelmap", {{"packs/levelmap/index.json", R"({"scenes": ["Scenes/LevelMap10", "Scenes/LevelMap1"]})"}});
  // Until isAssetsLoaded is set the name comes back unchanged, even though the index is already in
  // place.
  EXPECT_EQ(manager.GetScenePath("LevelMap1"), "LevelMap1") << "the sequence has not finished yet";
  manager.isAssetsLoaded = true;
  EXPECT_EQ(manager.GetScenePath("LevelMap1"), "Scenes/LevelMap1");
  EXPECT_EQ(manager.GetScenePath("levelmap10"), "Scenes/LevelMap10");
  // Map1 is part of both paths but equals neither scene name, so the lookup falls back to the
  // first entry.
  EXPECT_EQ(manager.GetScenePath("Map1"), "Scenes/LevelMap10") << "no such scene: the pack's first";
}

}  // namespace
}  // namespace ht::test
