// Scenes and the scene manager.
//
// A scene is described by a builder function that creates its objects; scenes are listed
// in the build in order (build index 0 is the start-up scene). Loading:
//   LoadScene (single)   at the start of the next frame every open scene is unloaded
//                        (objects marked DontDestroyOnLoad stay) and the scene is built
//                        and made active.
//   LoadSceneAsync       progress rises from 0 to 0.9 over the scene's load frames; with
//                        allowSceneActivation false it stays at 0.9 until allowed, then
//                        the scene is built on the next frame and the operation is done.
//   UnloadSceneAsync     the scene and all its objects go on the next frame.
// Awake/OnEnable of a built scene run after the builder returns; Start on the next frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/signal.h"

namespace ht {

class GameObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
 public:
  const std::string& name() const { return sceneName; }
  int buildIndex() const { return index; }
  bool isLoaded() const { return loaded; }
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const { return static_cast<int>(roots.size()); }

 private:
  friend class SceneSystem;
  friend class GameObject;
  friend class Transform;
  friend class Lifecycle;
  std::string sceneName;
  int index = -1;
  bool loaded = false;
  std::vector<std::shared_ptr<GameObject>> roots;
};

// A running load or unload; sequences can co_await it.
class AsyncOperation {
 public:
  float progress() const { return currentProgress; }
  bool isDone() const { return done; }
  bool allowSceneActivation = true;
  // Runs once when the operation is done (at once if it already is).
  void OnCompleted(std::function<void()> callback);

 private:
  friend class SceneSystem;
  void Finish();
  float currentProgress = 0;
  bool done = false;
  std::vector<std::function<void()>> callbacks;
};

using SceneBuilder = std::function<void(Scene& scene)>;

class SceneManager {
 public:
  // Lists a scene in the build; returns its build index. loadFrames: frames an
  // asynchronous load takes to reach 0.9 (at least 1).
  static int AddToBuild(std::string name, SceneBuilder builder, int loadFrames = 2);

  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  // nullptr when the scene is not in the build (logged).
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                        LoadSceneMode mode = LoadSceneMode::Additive);
  // nullptr when no open scene has this name (logged).
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);

  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);  // false unless the scene is loaded
  static Scene* GetSceneByName(std::string_view name);  // loaded scenes only
  static int sceneCount();                              // loaded scenes
  static Scene* GetSceneAt(int index);

  static Signal<Scene*, LoadSceneMode>& sceneLoaded();
  static Signal<Scene*>& sceneUnloaded();
  static Signal<Scene*, Scene*>& activeSceneChanged();  // (previous, next)
};

}  // namespace ht
