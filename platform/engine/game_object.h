// GameObject: a named node of the object tree with a layer, an own active flag and
// components. New objects go into the scene being built (while a scene or prefab is
// built) or else the active scene.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"

namespace ht {

class Scene;

class GameObject final : public Object {
 public:
  // Use Create; the constructor is public only for make_shared.
  GameObject();
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  static GameObject* Create(std::string name, Scene& scene);

  std::string name;
  int layer = 0;  // 0..31

  Transform& transform() { return ownTransform; }
  const Transform& transform() const { return ownTransform; }
  Scene* scene() const { return ownerScene; }

  bool activeSelf() const { return isActiveSelf; }
  bool activeInHierarchy() const;
  void SetActive(bool value);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), FramePassesOf<T>());
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components)
      if (auto* t = ComponentCast<T>(c.get()); t != nullptr && !c->IsDestroyed()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectInChildren<T>(found, includeInactive, true);
    return found.empty() ? nullptr : found.front();
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectInChildren<T>(found, includeInactive, false);
    return found;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &ownTransform; t != nullptr; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& GetComponents() const { return components; }

  // An active object anywhere by name, or by path from a root ("Root/Child").
  static GameObject* Find(std::string_view nameOrPath);
  // Components of a type in every loaded scene, in tree order.
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return ObjectsOfType<T>(includeInactive);
  }
  // The same list, kept from the last walk while the tree is unchanged (no object
  // created, destroyed, moved, reordered, activated or deactivated, no component added
  // or destroyed, no scene loaded or unloaded): the per-frame readers (the camera brain,
  // the pointer's graphics) ask it every frame of a match whose tree holds thousands of
  // components. Valid until the tree next changes; do not change it while iterating.
  template <class T>
  static const std::vector<T*>& ObjectsOfType(bool includeInactive = false) {
    struct Kept {
      uint64_t stamp = 0;
      std::vector<T*> found;
    };
    thread_local Kept kept[2];
    Kept& k = kept[includeInactive ? 1 : 0];
    if (k.stamp != treeStamp) {
      k.found.clear();
      thread_local std::vector<GameObject*> roots;  // storage kept: rebuilt most frames
      AllRoots(roots);
      for (GameObject* root : roots) root->CollectInChildren<T>(k.found, includeInactive, false);
      k.stamp = treeStamp;
    }
    return k.found;
  }
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  // Keeps a root object (and everything under it) through single scene loads.
  static void DontDestroyOnLoad(GameObject* object);

 protected:
  void DestroyNow() override;

 private:
  friend class Transform;
  friend class Lifecycle;
  friend class Scene;
  friend class SceneSystem;
  void Attach(std::shared_ptr<Component> component, uint8_t framePasses);
  static std::vector<GameObject*> AllRoots();
  static void AllRoots(std::vector<GameObject*>& out);  // cleared first
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components)
      if (auto* t = ComponentCast<T>(c.get()); t != nullptr && !c->IsDestroyed()) {
        out.push_back(t);
        if (firstOnly) return;
      }
    for (const auto& child : ownTransform.children) {
      child->CollectInChildren<T>(out, includeInactive, firstOnly);
      if (firstOnly && !out.empty()) return;
    }
  }

  Transform ownTransform;
  Scene* ownerScene = nullptr;
  bool isActiveSelf = true;
  std::vector<std::shared_ptr<Component>> components;
  // activeInHierarchy as last walked, while no object's activity, parent or life has
  // changed since (every component pass asks it of every component's object).
  mutable uint64_t activeStamp = 0;
  mutable bool activeKept = false;
  static inline uint64_t hierarchyStamp = 1;
  // Bumped by every change of what a walk of the loaded scenes' trees finds: the above,
  // and components added or destroyed, objects created or reordered, scenes loaded,
  // unloaded or engines made and ended (ObjectsOfType's lists).
  static inline uint64_t treeStamp = 1;

 public:
  // Called wherever an object's own activity, its parent or its life changes.
  static void NoteHierarchyChange() {
    ++hierarchyStamp;
    ++treeStamp;
  }
  // Called wherever the tree changes in a way that leaves every object's activity as it was.
  static void NoteTreeChange() { ++treeStamp; }
};

}  // namespace ht
