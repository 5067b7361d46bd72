#include "client/online/sim_scene_loader.h"

#include "client/foundation/hub_scope.h"

#include <algorithm>
#include <cctype>

#include "client/foundation/events_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"

namespace ht {

namespace {

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsMapScene(const Scene* s) { return s != nullptr && s->name().find("LevelMap") != std::string::npos; }

}  // namespace

// ---- prop staging ---------------------------------------------------------------

void SceneLoadProps::Awake() {
  // Cleared as soon as the map exists, so a loader waiting on it never sees the
  // flag the previous map left set.
  propsLoaded = false;
}

void SceneLoadProps::Start() { StartSequence(Stage()); }

Sequence SceneLoadProps::Stage() {
  propsLoaded = false;
  // Deadlines from the start, so a frame's overshoot does not add up per group.
  const double start = Time::GameTime();
  double due = start + 0.5;
  co_await WaitUntil([due] { return Time::GameTime() >= due - 1e-9; });
  for (size_t i = 0; i < listGeos.size(); ++i) {
    due = start + 0.5 + 0.1 * double(i + 1);
    co_await WaitUntil([due] { return Time::GameTime() >= due - 1e-9; });
  }
  propsLoaded = true;
  EventsManager::CastLoadSceneProps();
}

// ---- the loader -----------------------------------------------------------------

void SimSceneLoader::Awake() {
  if (instance == nullptr) {
    instance = this;
    currentScene.clear();
  } else {
    duplicate_ = true;
  }
}

void SimSceneLoader::OnDestroy() {
  ReleaseInstance(instance, this);
}

void SimSceneLoader::OnEnable() { Listen(true); }

void SimSceneLoader::OnDisable() {
  Listen(false);
  StopAllSequences();
  unloading_ = false;
}

void SimSceneLoader::Listen(bool on) {
  if (on && loadedId_ == 0) {
    loadedId_ = SceneManager::sceneLoaded().Add([](Scene* s, LoadSceneMode) {
      if (IsMapScene(s)) ReconnectScreenFlags::sceneGameLoaded = true;
    });
    unloadedId_ = SceneManager::sceneUnloaded().Add([](Scene* s) {
      if (!IsMapScene(s)) return;
      ReconnectScreenFlags::sceneGameLoaded = false;
      ReconnectScreenFlags::playerInstantiated = false;
    });
    activeId_ = SceneManager::activeSceneChanged().Add([](Scene*, Scene* next) {
      if (IsMapScene(next)) ReconnectScreenFlags::sceneGameLoaded = true;
    });
  } else if (!on && loadedId_ != 0) {
    SceneManager::sceneLoaded().Remove(loadedId_);
    SceneManager::sceneUnloaded().Remove(unloadedId_);
    SceneManager::activeSceneChanged().Remove(activeId_);
    loadedId_ = unloadedId_ = activeId_ = 0;
  }
}

bool SimSceneLoader::IsSceneLoaded(const std::string& sceneName) {
  for (int i = 0; i < SceneManager::sceneCount(); ++i) {
    const Scene* s = SceneManager::GetSceneAt(i);
    if (s != nullptr && s->isLoaded() && EqualsIgnoreCase(s->name(), sceneName)) return true;
  }
  return false;
}

void SimSceneLoader::LoadScene(const std::string& scene, std::function<void()> callback) {
  // An unload under way owns the scene it unloads; otherwise the map still
  // recorded is one nothing unloaded and goes before the new one (the same
  // map too: a new match starts on a freshly loaded map).
  std::string previous = unloading_ ? std::string() : currentScene;
  currentScene = scene;
  if (unloading_) loadWaiting_ = true;
  StartSequence(LoadSequence(scene, std::move(previous), std::move(callback)));
}

Sequence SimSceneLoader::LoadSequence(std::string scene, std::string previous, std::function<void()> callback) {
  progressScene = 0;
  co_await WaitEndOfFrame();
  if (unloading_) co_await WaitUntil([this] { return !unloading_; });
  loadWaiting_ = false;
  if (!previous.empty() && IsSceneLoaded(previous)) {
    if (auto unload = SceneManager::UnloadSceneAsync(previous)) {
      while (!unload->isDone()) co_await WaitFrame();
    }
  }
  auto load = SceneManager::LoadSceneAsync(scene, LoadSceneMode::Additive);
  if (!load) {
    EngineLog::Error("SimSceneLoader: the scene " + scene + " is not in the build");
    co_return;
  }
  load->allowSceneActivation = true;
  // The wait holds a plain pointer: `load` keeps the operation alive, and a
  // lambda owning a shared pointer inside a co_await expression is destroyed
  // twice by this compiler.
  AsyncOperation* op = load.get();
  co_await WaitUntil([this, op] {
    progressScene = op->progress();
    return op->isDone();
  });
  progressScene = 1;
  gameScene = nullptr;
  for (int i = 0; i < SceneManager::sceneCount(); ++i) {
    Scene* s = SceneManager::GetSceneAt(i);
    if (s != nullptr && EqualsIgnoreCase(s->name(), scene)) {
      gameScene = s;
      break;
    }
  }
  if (gameScene == nullptr || !gameScene->isLoaded()) co_return;
  SceneManager::SetActiveScene(gameScene);
  if (!callback) co_return;
  while (!SceneLoadProps::propsLoaded) co_await WaitEndOfFrame();
  callback();
}

void SimSceneLoader::UnloadScene(std::function<void()> callback) {
  if (currentScene.empty()) {
    if (callback) callback();
    return;
  }
  unloading_ = true;
  StartSequence(UnloadSequence(currentScene, std::move(callback)));
}

Sequence SimSceneLoader::UnloadSequence(std::string scene, std::function<void()> callback) {
  co_await WaitSeconds(1.0f);
  if (IsSceneLoaded(scene)) {
    if (auto unload = SceneManager::UnloadSceneAsync(scene)) {
      while (!unload->isDone()) co_await WaitFrame();
    }
    // A load asked for meanwhile owns currentScene now.
    if (!loadWaiting_) currentScene.clear();
    gameScene = nullptr;
  }
  unloading_ = false;
  if (callback) callback();
}

}  // namespace ht
