/*
 * Runs scene loads and unloads through SceneManager and watches them through its three events. A
 * request only notes the work: the scenes change during a later Frame(), so each test requests,
 * runs frames and then looks. The fixture registers three small scenes and writes every event into
 * one list, whose order the tests compare. Refs are held across loads to see whether an object was
 * destroyed.
 */
#include <gtest/gtest.h>

#include "platform/engine/scene.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using Strings = std::vector<std::string>;

class SceneTest : public EngineTest {
 protected:
  SceneTest() {
    // The order of these calls gives the build index: 0 is the splash screen, and 1 and 2 follow.
    // The function fills the scene each time it is loaded.
    SceneManager::AddToBuild("0-SplashScreen", [](Scene&) {
      GameObject* root = GameObject::Create("GlobalDirectors");
      GameObject::DontDestroyOnLoad(root);
      GameObject::Create("SplashCanvas");
    });
    // The 3 is the number of frames the load takes, which the progress steps of the held load
    // depend on.
    SceneManager::AddToBuild("1-Menu", [](Scene&) { GameObject::Create("MenuDirector"); }, 3);
    SceneManager::AddToBuild("LevelMap1", [](Scene&) { GameObject::Create("GameDirector"); });
    SceneManager::sceneLoaded().Add([this](Scene* s, LoadSceneMode) { events.push_back("loaded " + s->name()); });
    SceneManager::sceneUnloaded().Add([this](Scene* s) { events.push_back("unloaded " + s->name()); });
    SceneManager::activeSceneChanged().Add(
        [this](Scene*, Scene* next) { events.push_back("active " + (next ? next->name() : "none")); });
  }
  Strings events;
};

TEST_F(SceneTest, SingleLoadReplacesEveryScene) {
  SceneManager::LoadScene(0);
  // LoadScene has only queued the change; this frame carries it out.
  Frame();
  ASSERT_NE(SceneManager::GetActiveScene(), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "0-SplashScreen");
  SceneManager::LoadScene("LevelMap1");
  Frame();
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "LevelMap1");
  EXPECT_EQ(GameObject::Find("SplashCanvas"), nullptr);
  EXPECT_NE(GameObject::Find("GameDirector"), nullptr);
  // In a single load the old scene goes first, then the active scene changes, and "loaded" comes
  // last, when the new scene is already active.
  EXPECT_EQ(events, (Strings{"unloaded Untitled", "active 0-SplashScreen", "loaded 0-SplashScreen",
                             "unloaded 0-SplashScreen", "active LevelMap1", "loaded LevelMap1"}));
}

TEST_F(SceneTest, PersistentObjectsSurviveASingleLoadAndAReloadAddsACopy) {
  SceneManager::LoadScene(0);
  Frame();
  // A Ref compares equal to null once its object is destroyed, so it can be tested after the
  // reload, where a plain pointer could dangle.
  Ref<GameObject> root(GameObject::Find("GlobalDirectors"));
  SceneManager::LoadScene(0);  // a restart
  Frame();
  EXPECT_FALSE(root == nullptr);
  EXPECT_NE(GameObject::Find("SplashCanvas"), nullptr) << "the scene itself was rebuilt";
  // DontDestroyOnLoad moved the object into a scene of its own, which a single load does not
  // unload.
  EXPECT_EQ(root->scene()->name(), "DontDestroyOnLoad");
}

TEST_F(SceneTest, HeldAdditiveLoadStallsAtNinetyPercentUntilReleased) {
  auto load = SceneManager::LoadSceneAsync("1-Menu");
  ASSERT_TRUE(load);
  load->allowSceneActivation = false;
  std::vector<float> progress;
  for (int i = 0; i < 6; ++i) {
    Frame();
    progress.push_back(load->progress());
  }
  // Three frames share the way to 0.9, so the first reaches 0.9 / 3 = 0.3 and the third 0.9; the
  // last tenth waits for activation.
  EXPECT_FLOAT_EQ(progress[0], 0.3f);
  EXPECT_FLOAT_EQ(progress[2], 0.9f);
  EXPECT_FLOAT_EQ(progress[5], 0.9f);
  EXPECT_FALSE(load->isDone());
  // While the load is held, the scene cannot be found by its name.
  EXPECT_EQ(SceneManager::GetSceneByName("1-Menu"), nullptr);
  bool completed = false;
  load->OnCompleted([&] { completed = true; });
  load->allowSceneActivation = true;
  // One frame after the release is enough to activate the scene, run the callback and bring
  // progress to 1.
  Frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_NE(SceneManager::GetSceneByName("1-Menu"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Untitled") << "additive loads leave the active scene";
}

TEST_F(SceneTest, UnloadTakesEveryObjectOfTheSceneAndMovesTheActiveScene) {
  auto load = SceneManager::LoadSceneAsync("LevelMap1");
  // This scene was registered without a frame count, and two frames complete its load.
  Frame();
  Frame();
  ASSERT_TRUE(load->isDone());
  Scene* map = SceneManager::GetSceneByName("LevelMap1");
  ASSERT_TRUE(SceneManager::SetActiveScene(map));
  Ref<GameObject> director(GameObject::Find("GameDirector"));
  GameObject* spawned = GameObject::Create("Spawned");  // goes into the active scene
  EXPECT_EQ(spawned->scene(), map);
  Ref<GameObject> spawnedRef(spawned);
  // Drops the events of the load and of SetActiveScene, leaving only those of the unload.
  events.clear();
  auto unload = SceneManager::UnloadSceneAsync("LevelMap1");
  ASSERT_TRUE(unload);
  Frame();
  EXPECT_TRUE(unload->isDone());
  EXPECT_TRUE(director == nullptr);
  EXPECT_TRUE(spawnedRef == nullptr);
  // The active scene moves on before the unload is reported, the reverse of a single load, where
  // "unloaded" comes first.
  EXPECT_EQ(events, (Strings{"active Untitled", "unloaded LevelMap1"}));
  // The scene is gone, so a second unload has nothing to work on and returns null.
  EXPECT_EQ(SceneManager::UnloadSceneAsync("LevelMap1"), nullptr);
}

TEST_F(SceneTest, UnknownScenesAreReportedNotLoaded) {
  auto errors = EngineLog::errorCount();
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nope"), nullptr);
  SceneManager::LoadScene("Nope");
  SceneManager::LoadScene(99);
  // One error for each request: two unknown names and an index past the three registered scenes.
  EXPECT_EQ(EngineLog::errorCount(), errors + 3);
  // Gives a wrongly queued load the chance to happen before the active scene is checked.
  Frame();
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Untitled");
}

}  // namespace
}  // namespace ht::test
