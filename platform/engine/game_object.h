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
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/transform.h"

namespace ht {

class Scene;

class GameObject final : public Object {
 public:
  // Use Create; the constructor is public only for make_shared.
  GameObject();
  // Keeps its name's, components' and children's storage for the objects made after it.
  ~GameObject() override;
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  static GameObject* Create(std::string name, Scene& scene);

  std::string name;
  int layer = 0;  // 0..31

  Transform& transform() { return ownTransform; }
  const Transform& transform() const { return ownTransform; }
  Scene* scene() const { return ownerScene; }

  bool activeSelf() const { return isActiveSelf; }
  bool activeInHierarchy() const { return activeInTree; }
  void SetActive(bool value);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    // Recycled: the components of the views of every shot, impact and pick-up come and go.
    auto component = MakeRecycled<T>(std::forward<Args>(args)...);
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
    // The first in tree order, found without a list of the rest: views look their parts
    // up this way as they are made, in the middle of a match too.
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : ownTransform.children)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectInChildren<T>(found, includeInactive);
    return found;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &ownTransform; t != nullptr; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& GetComponents() const { return components; }
  // Counts the changes of that list (a component attached or taken out): a reader of the
  // list every frame may keep what it found in it while the count stands.
  uint32_t componentChanges() const { return componentsChanged; }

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
  // components. After a change only the roots whose trees changed are walked again
  // (most frames of a match make or end an object somewhere); the others' parts of the
  // list are kept. Valid until the tree next changes; do not change it while iterating.
  template <class T>
  static const std::vector<T*>& ObjectsOfType(bool includeInactive = false) {
    struct Part {
      const GameObject* root;
      uint64_t stamp;
      size_t begin, end;
    };
    struct Kept {
      uint64_t stamp = 0, partStamp = 0;
      std::vector<T*> found, next;
      std::vector<Part> parts, nextParts;
    };
    thread_local Kept kept[2];
    Kept& k = kept[includeInactive ? 1 : 0];
    if (k.stamp != treeStamp) {
      if (k.partStamp != everyPartStamp) k.parts.clear();
      k.partStamp = everyPartStamp;
      thread_local std::vector<GameObject*> roots;  // storage kept: rebuilt most frames
      AllRoots(roots);
      k.next.clear();
      k.nextParts.clear();
      size_t hint = 0;  // roots keep their order: the next part is most likely the root's
      for (GameObject* root : roots) {
        const Part* part = FindPart(k.parts, hint, root);
        const size_t begin = k.next.size();
        if (part != nullptr && part->stamp == root->subtreeStamp)
          k.next.insert(k.next.end(), k.found.begin() + ptrdiff_t(part->begin), k.found.begin() + ptrdiff_t(part->end));
        else
          root->CollectInChildren<T>(k.next, includeInactive);
        k.nextParts.push_back({root, root->subtreeStamp, begin, k.next.size()});
      }
      std::swap(k.found, k.next);
      std::swap(k.parts, k.nextParts);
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
  // The part of a kept list that `root` made, looked for from `hint` on and then from the
  // start; the hint moves past it.
  template <class Part>
  static const Part* FindPart(const std::vector<Part>& parts, size_t& hint, const GameObject* root) {
    for (size_t n = 0; n < parts.size(); ++n) {
      const size_t i = (hint + n) % parts.size();
      if (parts[i].root == root) {
        hint = i + 1;
        return &parts[i];
      }
    }
    return nullptr;
  }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components)
      if (auto* t = ComponentCast<T>(c.get()); t != nullptr && !c->IsDestroyed()) out.push_back(t);
    for (const auto& child : ownTransform.children) child->CollectInChildren<T>(out, includeInactive);
  }

  Transform ownTransform;
  Scene* ownerScene = nullptr;
  bool isActiveSelf = true;
  uint32_t componentsChanged = 0;
  std::vector<std::shared_ptr<Component>> components;
  // activeInHierarchy: own activity, not destroyed, and the parent's (if any) likewise.
  // Kept up to date for the object and everything under it wherever one of those
  // changes (RefreshActive), with its components' copies: every component pass and tree
  // walk asks it of every object it passes.
  bool activeInTree = true;
  bool madeInBatch = false;  // made in the open creation batch, whose end wakes it
  void RefreshActive();
  // Bumped by every change of what a walk of the loaded scenes' trees finds: an object's
  // activity, parent or life changing, components added or destroyed, objects created
  // or reordered, scenes loaded, unloaded or engines made and ended (ObjectsOfType's lists).
  static inline uint64_t treeStamp = 1;
  // A root's own: a new number from one counter at every change within its tree, so a
  // root made later (even at a freed one's address) never shows a kept stamp. A change
  // whose root cannot be told (under a destroyed object, whose parent may be gone) makes
  // every kept part stale instead.
  static inline uint64_t lastSubtreeStamp = 0;
  static inline uint64_t everyPartStamp = 0;
  uint64_t subtreeStamp = ++lastSubtreeStamp;
  // The root of the tree `within` is in, or null when a destroyed object is on the way.
  static GameObject* TreeRootOf(GameObject& within) {
    GameObject* o = &within;
    while (!o->destroyed && o->ownTransform.parentTransform != nullptr) o = o->ownTransform.parentTransform->owner;
    return o->destroyed ? nullptr : o;
  }
  // The same for an object being destroyed: its parent is live until its children are
  // gone, and a root is its own.
  static GameObject* TreeRootOfDying(GameObject& object) {
    Transform* parent = object.ownTransform.parentTransform;
    return parent != nullptr ? TreeRootOf(*parent->owner) : &object;
  }
  static void NoteSubtreeChange(GameObject* root) {
    if (root != nullptr)
      root->subtreeStamp = ++lastSubtreeStamp;
    else
      ++everyPartStamp;
  }

 public:
  // Called wherever an object's own activity, its parent or its life changes, with the
  // (live) object whose tree changed, or none when only the list of roots changed.
  static void NoteHierarchyChange() { ++treeStamp; }
  static void NoteHierarchyChange(GameObject& within) {
    NoteHierarchyChange();
    NoteSubtreeChange(TreeRootOf(within));
  }
  // Called wherever the tree changes in a way that leaves every object's activity as it was.
  static void NoteTreeChange() { ++treeStamp; }
  static void NoteTreeChange(GameObject& within) {
    NoteTreeChange();
    NoteSubtreeChange(TreeRootOf(within));
  }
};

inline void Transform::LinkAt(size_t index) {
  Transform* const at = index < children.size() ? &children[index]->ownTransform : nullptr;
  (index == 0 ? firstChild : children[index - 1]->ownTransform.nextSibling) = at;
}

}  // namespace ht
