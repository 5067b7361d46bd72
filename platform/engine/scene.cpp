/*
 * Keeps the list of open scenes and carries out loads and unloads in Process. Requests are queued
 * with an AsyncOperation that the caller can watch; Process then runs a pending single load, the
 * unloads and the loads, in that order. Build and UnloadNow do the actual work and raise the
 * signals. The static SceneManager calls check names and indices, log what they can't find and
 * forward to the current engine's SceneSystem.
 */
#include "platform/engine/scene.h"

#include <algorithm>

#include "platform/engine/engine_internal.h"
#include "platform/engine/log.h"

namespace ht {

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (const auto& r : roots) out.push_back(r.get());
  return out;
}

void AsyncOperation::OnCompleted(std::function<void()> callback) {
  if (done)
    callback();
  else
    callbacks.push_back(std::move(callback));
}

void AsyncOperation::Finish() {
  currentProgress = 1;
  // Set before the callbacks run, so a callback that registers another one has it called at once.
  // The list is moved out first, so nothing changes it during the loop.
  done = true;
  auto list = std::move(callbacks);
  callbacks.clear();
  for (auto& c : list) c();
}

SceneSystem::SceneSystem() {
  // The persistent scene is never put in the loaded list, so single loads, name lookups and the
  // scene count pass it by.
  persistent = std::make_shared<Scene>();
  persistent->sceneName = "DontDestroyOnLoad";
  persistent->loaded = true;
  // The engine always has an open scene, as a freshly started player does.
  auto untitled = std::make_shared<Scene>();
  untitled->sceneName = "Untitled";
  untitled->loaded = true;
  GameObject::NoteTreeChange();
  loaded.push_back(untitled);
  active = untitled.get();
}

int SceneSystem::AddToBuild(std::string name, SceneBuilder builder, int loadFrames) {
  // At least 1, because Process divides by this number.
  build.push_back({std::move(name), std::move(builder), std::max(1, loadFrames)});
  return static_cast<int>(build.size()) - 1;
}

std::optional<int> SceneSystem::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < build.size(); ++i)
    if (build[i].name == name) return static_cast<int>(i);
  return std::nullopt;
}

// Queues the load without checking the index; callers must pass a valid one, since Process uses it
// directly on the build list.
std::shared_ptr<AsyncOperation> SceneSystem::StartLoad(int index, LoadSceneMode mode) {
  auto operation = std::make_shared<AsyncOperation>();
  loads.push_back({operation, index, mode});
  return operation;
}

std::shared_ptr<AsyncOperation> SceneSystem::StartUnload(Scene* scene) {
  auto it = std::find_if(loaded.begin(), loaded.end(), [&](const auto& s) { return s.get() == scene; });
  if (it == loaded.end()) return nullptr;
  auto operation = std::make_shared<AsyncOperation>();
  // The queue shares ownership of the scene, so it stays alive until its unload is processed.
  unloads.push_back({operation, *it});
  return operation;
}

void SceneSystem::SetActive(Scene* scene) {
  if (scene == active) return;
  Scene* previous = active;
  // Changed before the signal, so listeners asking for the active scene already get the new one.
  // Setting the scene that is active already raises no signal.
  active = scene;
  activeChangedSignal.Invoke(previous, scene);
}

// Closes a scene at once. A scene that is no longer open is left alone, so two unloads queued for
// the same scene close it once. With moveActive false the active pointer stays on the old scene,
// and the caller has to set a new one.
void SceneSystem::UnloadNow(const std::shared_ptr<Scene>& scene, bool moveActive) {
  auto it = std::find(loaded.begin(), loaded.end(), scene);
  if (it == loaded.end()) return;
  // A copy, so the loop does not depend on the scene's own list staying unchanged while objects
  // are destroyed.
  auto roots = scene->roots;
  for (const auto& root : roots) Object::Destroy(root.get());
  GameObject::NoteTreeChange();
  loaded.erase(std::find(loaded.begin(), loaded.end(), scene));
  scene->loaded = false;
  // Keeps the Scene object alive until the next Process, so the raw pointer given to the signals
  // and a still active old scene stay valid meanwhile.
  released.push_back(scene);
  if (active == scene.get() && moveActive) SetActive(loaded.empty() ? nullptr : loaded.front().get());
  unloadedSignal.Invoke(scene.get());
}

// Creates the scene and runs its builder inside a lifecycle batch. The scene is in the loaded list
// and marked loaded before the builder runs, while the active scene changes and the loaded signal
// is raised after the batch has ended.
Scene* SceneSystem::Build(int index, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    // The active scene moves straight to the new one, without passing through none.
    auto open = loaded;
    for (const auto& s : open) UnloadNow(s, false);
  }
  auto scene = std::make_shared<Scene>();
  scene->sceneName = build[static_cast<size_t>(index)].name;
  scene->index = index;
  scene->loaded = true;
  GameObject::NoteTreeChange();
  loaded.push_back(scene);
  auto& lifecycle = Engine::Current().lifecycle();
  // Saved and put back on both ways out, so a build started inside another returns to the outer
  // scene as target.
  Scene* previousTarget = buildTarget;
  buildTarget = scene.get();
  lifecycle.BeginBatch();
  try {
    build[static_cast<size_t>(index)].builder(*scene);
  } catch (...) {
    buildTarget = previousTarget;
    lifecycle.EndBatch();
    throw;
  }
  buildTarget = previousTarget;
  lifecycle.EndBatch();
  // An additive scene becomes active only when there is no active one.
  if (mode == LoadSceneMode::Single || active == nullptr) SetActive(scene.get());
  loadedSignal.Invoke(scene.get(), mode);
  return scene.get();
}

void SceneSystem::Process() {
  // Scenes unloaded since the last pass lose the reference that kept them alive; raw pointers to
  // them must not be held beyond this point.
  released.clear();
  if (pendingSingle) {
    int index = *pendingSingle;
    // Cleared before the build, so a single load requested while building is kept for the next
    // pass.
    pendingSingle.reset();
    Build(index, LoadSceneMode::Single);
  }
  // Taken out of the member first, so unloads requested by signals or callbacks in the loop wait
  // for the next pass. The loads below are handled the same way.
  auto pendingUnloads = std::move(unloads);
  unloads.clear();
  for (auto& u : pendingUnloads) {
    UnloadNow(u.scene);
    u.operation->Finish();
  }
  auto pendingLoads = std::move(loads);
  loads.clear();
  for (auto& load : pendingLoads) {
    auto& entry = build[static_cast<size_t>(load.index)];
    if (load.operation->currentProgress < 0.9f) {
      ++load.frames;
      // With loadFrames 2 the progress is 0.45 after the first pass and 0.9 after the second,
      // which also builds the scene if activation is allowed.
      load.operation->currentProgress =
          std::min(0.9f, 0.9f * static_cast<float>(load.frames) / static_cast<float>(entry.loadFrames));
    }
    if (load.operation->currentProgress >= 0.9f && load.operation->allowSceneActivation) {
      Build(load.index, load.mode);
      load.operation->Finish();
    } else {
      // Still loading or waiting for activation: back in the queue for the next pass, with its
      // frame count kept.
      loads.push_back(std::move(load));
    }
  }
}

void SceneSystem::UnloadEverything() {
  auto open = loaded;
  for (const auto& s : open) UnloadNow(s);
  // The persistent scene's objects go last; the scene itself stays.
  auto roots = persistent->roots;
  for (const auto& root : roots) Object::Destroy(root.get());
}

// ---- facade ----

int SceneManager::AddToBuild(std::string name, SceneBuilder builder, int loadFrames) {
  return Engine::Current().scenes().AddToBuild(std::move(name), std::move(builder), loadFrames);
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  auto index = Engine::Current().scenes().IndexOf(name);
  if (!index) {
    EngineLog::Error("LoadScene: scene '" + std::string(name) + "' is not in the build");
    return;
  }
  LoadScene(*index, mode);
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  auto& scenes = Engine::Current().scenes();
  if (buildIndex < 0 || buildIndex >= scenes.buildCount()) {
    EngineLog::Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
    return;
  }
  // A single load goes to the slot Process handles first, without load frames. An additive one
  // goes through the same queue as an asynchronous load, so it does take its load frames.
  if (mode == LoadSceneMode::Single)
    scenes.RequestSingle(buildIndex);
  else
    scenes.StartLoad(buildIndex, mode)->allowSceneActivation = true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  auto& scenes = Engine::Current().scenes();
  auto index = scenes.IndexOf(name);
  if (!index) {
    EngineLog::Error("LoadSceneAsync: scene '" + std::string(name) + "' is not in the build");
    return nullptr;
  }
  return scenes.StartLoad(*index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
  auto& scenes = Engine::Current().scenes();
  Scene* scene = GetSceneByName(name);
  if (scene == nullptr) {
    EngineLog::Error("UnloadSceneAsync: no open scene '" + std::string(name) + "'");
    return nullptr;
  }
  return scenes.StartUnload(scene);
}

Scene* SceneManager::GetActiveScene() { return Engine::Current().scenes().active; }

bool SceneManager::SetActiveScene(Scene* scene) {
  auto& scenes = Engine::Current().scenes();
  // The persistent scene is marked loaded, so it has to be refused by name here.
  if (scene == nullptr || !scene->isLoaded() || scene == scenes.persistent.get()) return false;
  scenes.SetActive(scene);
  return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  // When several open scenes share a name, the one opened first is found.
  for (const auto& s : Engine::Current().scenes().loaded)
    if (s->name() == name) return s.get();
  return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(Engine::Current().scenes().loaded.size()); }

Scene* SceneManager::GetSceneAt(int index) {
  auto& loaded = Engine::Current().scenes().loaded;
  if (index < 0 || index >= static_cast<int>(loaded.size())) return nullptr;
  return loaded[static_cast<size_t>(index)].get();
}

Signal<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return Engine::Current().scenes().loadedSignal; }
Signal<Scene*>& SceneManager::sceneUnloaded() { return Engine::Current().scenes().unloadedSignal; }
Signal<Scene*, Scene*>& SceneManager::activeSceneChanged() {
  return Engine::Current().scenes().activeChangedSignal;
}

}  // namespace ht
