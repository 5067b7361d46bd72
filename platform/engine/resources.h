// Resources by path: a registry of prefab factories (objects to instantiate) and data
// (any value) that code loads by the same paths the game's assets have ("UI/Panels/...").
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace ht {

class GameObject;
class Transform;

// Fills a fresh root object (named after the path's last segment) with components and
// children; Awake/OnEnable run after it returns, as for a prefab.
using PrefabFactory = std::function<void(GameObject& root)>;

// A text resource, registered with RegisterData and read with Load<TextAsset>.
struct TextAsset {
  std::string text;
};

class ResourceRegistry {
 public:
  void RegisterPrefab(std::string path, PrefabFactory factory) { prefabs[std::move(path)] = std::move(factory); }
  template <class T>
  void RegisterData(std::string path, T value) {
    data[std::move(path)] = std::make_shared<const T>(std::move(value));
  }
  bool Exists(std::string_view path) const;

  // nullptr when nothing of that type is registered under the path.
  template <class T>
  const T* Load(std::string_view path) const {
    auto it = data.find(path);
    if (it == data.end()) return nullptr;
    const auto* p = std::any_cast<std::shared_ptr<const T>>(&it->second);
    return p != nullptr ? p->get() : nullptr;
  }
  // nullptr (and an engine log line) when no prefab has the path.
  GameObject* Instantiate(std::string_view path, Transform* parent = nullptr);
  void UnloadUnusedAssets() { ++unloadRequests; }
  int unloadUnusedAssetsCount() const { return unloadRequests; }

 private:
  std::map<std::string, PrefabFactory, std::less<>> prefabs;
  std::map<std::string, std::any, std::less<>> data;
  int unloadRequests = 0;
};

class Resources {
 public:
  static GameObject* Instantiate(std::string_view path, Transform* parent = nullptr);
  template <class T>
  static const T* Load(std::string_view path);
  static void UnloadUnusedAssets();
};

}  // namespace ht

#include "platform/engine/engine.h"

template <class T>
const T* ht::Resources::Load(std::string_view path) {
  return Engine::Current().resources().Load<T>(path);
}
