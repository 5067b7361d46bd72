// SimSceneLoader: adds a match's map scene over the menu scene (which stays
// loaded), makes it the active scene, waits until the map has staged its
// props and then calls back; later it unloads the map again. One map scene
// at a time: a load asked for while an unload is still running waits for that
// unload first, so a quick rejoin cannot have its fresh map unloaded by the
// drop's late unload; a map still loaded from an earlier match that was left
// without an unload (the tutorial's way back to the menu) goes before the
// next map loads.
//
// SceneLoadProps: the one prop stager of every map scene. Its prop groups are
// staged one after the other once it starts (0.5 s, then 0.1 s per group);
// then `propsLoaded` is set and the hub's OnLoadSceneProps is raised. A map
// without a stager never completes the loader's wait.
//
// The reconnect screen's two scene flags (ReconnectScreenFlags) are kept
// true to whether a map scene is loaded. Map scenes are the scenes whose name
// contains "LevelMap".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"
#include "platform/engine/signal.h"

namespace ht {

class Transform;

// What the reconnect screen reads of the match scene.
struct ReconnectScreenFlags {
  static inline bool sceneGameLoaded = false;
  static inline bool playerInstantiated = false;
};

class SceneLoadProps final : public Component {
 public:
  static inline bool propsLoaded = false;  // the current map finished staging its props
  std::vector<Transform*> listGeos;        // the map's prop groups, in staging order

  void Awake() override;
  void Start() override;

 private:
  Sequence Stage();
};

class SimSceneLoader final : public Component {
 public:
  static inline SimSceneLoader* instance = nullptr;

  float progressScene = 0;   // 0 to 1 while a map loads
  std::string currentScene;  // the map scene LoadScene loaded; empty when none
  Scene* gameScene = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Loads `scene` additively; `callback` runs once it is active and its props
  // are staged. A scene not in the build ends the load without the callback.
  void LoadScene(const std::string& scene, std::function<void()> callback);
  // Unloads currentScene (after 1 s) and then calls back; at once without a
  // recorded map scene.
  void UnloadScene(std::function<void()> callback);
  // Whether an open, loaded scene has exactly this name (case ignored).
  // Whole names only: "LevelMap1" being open does not make "LevelMap10" loaded.
  static bool IsSceneLoaded(const std::string& sceneName);
  bool IsUnloading() const { return unloading_; }

 private:
  Sequence LoadSequence(std::string scene, std::string previous, std::function<void()> callback);
  Sequence UnloadSequence(std::string scene, std::function<void()> callback);
  void Listen(bool on);

  bool duplicate_ = false;
  bool unloading_ = false;
  bool loadWaiting_ = false;  // a load waits for the running unload
  ListenerId loadedId_ = 0, unloadedId_ = 0, activeId_ = 0;
};

}  // namespace ht
