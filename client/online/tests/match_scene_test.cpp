// Map scenes and their loader: prop staging times, the load and unload
// sequences, whole-name scene checks, the reconnect screen's flags, and the
// map scenes built from the game's map data.
#include <gtest/gtest.h>

#include <optional>

#include "client/foundation/events_manager.h"
#include "client/online/map_scenes.h"
#include "client/online/sim_scene_loader.h"
#include "platform/engine/clock.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

class MatchSceneTest : public EngineTest {
 protected:
  MatchSceneTest() {
    GameObject* root = GameObject::Create("Directors");
    GameObject::DontDestroyOnLoad(root);
    loader = root->AddComponent<SimSceneLoader>();
    ReconnectScreenFlags::sceneGameLoaded = false;
    ReconnectScreenFlags::playerInstantiated = false;
    EventsManager::OnLoadSceneProps.Subscribe(EventsManager::ActionEvent(this, 1, [this] {
      staged.push_back(Time::GameTime());
    }));
  }
  ~MatchSceneTest() override {
    EventsManager::OnLoadSceneProps.Unsubscribe(EventsManager::ActionEvent(this, 1, [] {}));
  }

  // A map scene with `groups` prop groups; records when its stager starts.
  void AddMap(const std::string& name, int groups) {
    SceneManager::AddToBuild(name, [groups](Scene&) {
      GameObject* props = GameObject::Create("Props");
      std::vector<Transform*> geos;
      for (int i = 0; i < groups; ++i) geos.push_back(&GameObject::Create("g", &props->transform())->transform());
      GameObject::Create("Stager")->AddComponent<SceneLoadProps>()->listGeos = geos;
    });
  }
  void RunSeconds(double seconds, double step = 0.01) {
    const double until = Time::GameTime() + seconds;
    while (Time::GameTime() < until - 1e-9) Frame(step);
  }

  SimSceneLoader* loader = nullptr;
  std::vector<double> staged;
};

TEST_F(MatchSceneTest, PropsAreStagedHalfASecondAfterTheStagerStartsAndATenthPerGroup) {
  struct Case {
    int groups;
    double seconds;
  } cases[] = {{0, 0.5}, {3, 0.8}, {10, 1.5}};
  for (const auto& c : cases) {
    const std::string name = "LevelMapStage" + std::to_string(c.groups);
    AddMap(name, c.groups);
    std::optional<double> started, called;
    const ListenerId id = SceneManager::sceneLoaded().Add([&](Scene* s, LoadSceneMode) {
      if (s->name() == name) started = Time::GameTime();
    });
    staged.clear();
    loader->LoadScene(name, [&] { called = Time::GameTime(); });
    RunSeconds(3);
    SceneManager::sceneLoaded().Remove(id);
    ASSERT_TRUE(started && called) << c.groups;
    ASSERT_EQ(staged.size(), 1u) << c.groups;
    // The stager starts on the frame after its scene is built.
    EXPECT_NEAR(staged[0] - *started, c.seconds, 0.025) << c.groups;
    EXPECT_GE(*called, staged[0]) << c.groups;
    EXPECT_LE(*called - staged[0], 0.011) << c.groups;
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), name);
    EXPECT_EQ(loader->currentScene, name);
    EXPECT_FLOAT_EQ(loader->progressScene, 1.f);
    bool unloaded = false;
    loader->UnloadScene([&] { unloaded = true; });
    RunSeconds(1.2);
    ASSERT_TRUE(unloaded);
    EXPECT_TRUE(loader->currentScene.empty());
  }
}

TEST_F(MatchSceneTest, UnloadAndLoadEdgesAndWholeSceneNames) {
  // No map recorded: the callback runs at once, without the one-second wait.
  bool called = false;
  loader->UnloadScene([&] { called = true; });
  EXPECT_TRUE(called);

  // A scene not in the build ends the load without calling back.
  bool loadedMissing = false;
  loader->LoadScene("LevelMapNowhere", [&] { loadedMissing = true; });
  RunSeconds(2);
  EXPECT_FALSE(loadedMissing);
  loader->currentScene.clear();

  AddMap("LevelMap1", 1);
  bool ready = false;
  loader->LoadScene("LevelMap1", [&] { ready = true; });
  RunSeconds(1.5);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ReconnectScreenFlags::sceneGameLoaded);
  // Whole names, case ignored: a longer name is another scene.
  EXPECT_TRUE(SimSceneLoader::IsSceneLoaded("LevelMap1"));
  EXPECT_TRUE(SimSceneLoader::IsSceneLoaded("levelmap1"));
  EXPECT_FALSE(SimSceneLoader::IsSceneLoaded("LevelMap10"));
  EXPECT_FALSE(SimSceneLoader::IsSceneLoaded("LevelMap"));

  // The unload keeps the map for a second, then clears both screen flags.
  ReconnectScreenFlags::playerInstantiated = true;
  bool unloaded = false;
  loader->UnloadScene([&] { unloaded = true; });
  RunSeconds(0.9);
  EXPECT_FALSE(unloaded);
  EXPECT_TRUE(SimSceneLoader::IsSceneLoaded("LevelMap1"));
  RunSeconds(0.3);
  EXPECT_TRUE(unloaded);
  EXPECT_FALSE(SimSceneLoader::IsSceneLoaded("LevelMap1"));
  EXPECT_FALSE(ReconnectScreenFlags::sceneGameLoaded);
  EXPECT_FALSE(ReconnectScreenFlags::playerInstantiated);
}

TEST_F(MatchSceneTest, ALoadAskedForDuringAnUnloadWaitsForItAndKeepsItsScene) {
  AddMap("LevelMap2", 0);
  bool first = false;
  loader->LoadScene("LevelMap2", [&] { first = true; });
  RunSeconds(1);
  ASSERT_TRUE(first);
  // A drop unloads the map; the rejoin loads the same map again at once.
  std::vector<std::string> order;
  loader->UnloadScene([&] { order.push_back("unloaded"); });
  loader->LoadScene("LevelMap2", [&] { order.push_back("loaded"); });
  RunSeconds(3);
  EXPECT_EQ(order, (std::vector<std::string>{"unloaded", "loaded"}));
  EXPECT_TRUE(SimSceneLoader::IsSceneLoaded("LevelMap2"));
  EXPECT_EQ(loader->currentScene, "LevelMap2");
}

TEST_F(MatchSceneTest, TheGameMapsAreScenesThatPlaceTheirFurnitureFromTheMapData) {
  std::string error;
  ASSERT_TRUE(RegisterMapScenes(std::string(HT_SOURCE_DIR) + "/data", error)) << error;
  const auto& table = MapScenes::Table();
  ASSERT_EQ(table.size(), 4u);
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].Scene, table[i].Scene);
  EXPECT_EQ(MapScenes::SceneOfMap(0), "LevelMapTutorial");
  EXPECT_EQ(MapScenes::SceneOfMap(1), "LevelMap1");
  ASSERT_TRUE(MapScenes::GetMapInfoByGUID("maps/old_schoolyard/old_schoolyard"));
  EXPECT_EQ(MapScenes::GetMapInfoByGUID("maps/old_schoolyard/old_schoolyard")->Scene, "LevelMap1");
  EXPECT_FALSE(MapScenes::GetMapInfoByGUID("maps/old_schoolyard"));

  bool ready = false;
  loader->LoadScene("LevelMapTutorial", [&] { ready = true; });
  RunSeconds(2);
  ASSERT_TRUE(ready);
  Scene* map = SceneManager::GetActiveScene();
  ASSERT_EQ(map->name(), "LevelMapTutorial");
  // The tutorial house: three doors, a fence, a gate, a wardrobe and two chests.
  GameObject* door = GameObject::Find("Props/door/door2");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->scene(), map);
  EXPECT_EQ(GameObject::Find("Props/door")->transform().childCount(), 3);
  EXPECT_EQ(GameObject::Find("Props/chest")->transform().childCount(), 2);
  EXPECT_NE(GameObject::Find("Props/gate/gate1"), nullptr);
  EXPECT_EQ(GameObject::Find("Props/spawn"), nullptr) << "spawn points are no props";
  auto* stager = GameObject::FindObjectOfType<SceneLoadProps>();
  ASSERT_NE(stager, nullptr);
  EXPECT_EQ(stager->listGeos.size(), 5u);  // door, fence, wardrobe, chest, gate
}

}  // namespace
}  // namespace ht::test
