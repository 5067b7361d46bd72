// Transform: an object's place in the tree and in space. Every GameObject has exactly one.
// Placement is kept local to the parent; world values are derived (scale composes per
// axis, which is exact for the uniform scales the client uses) and kept: each transform
// keeps its world placement from its first read after a change to it or to one above
// it, so a read walks up only as far as the first transform that did not move. After a
// turn of its own alone (what IK does to a bone) only its world rotation is composed
// anew: its world position and scale do not depend on it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace ht {

class GameObject;
class Transform;

// A transform's world placement, as one walk up the tree composes it.
struct WorldPlacement {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
  // The placement of `child` (whose parent this placement is): the values
  // position(), rotation() and lossyScale() give, without walking up again.
  WorldPlacement Child(const Transform& child) const;
  // The world point of a local one and back, as TransformPoint and InverseTransformPoint
  // give them for the transform placed here.
  Vector3 Point(Vector3 local) const;
  Vector3 InversePoint(Vector3 world) const;
};

class Transform {
 public:
  GameObject* gameObject() const { return owner; }
  Transform* parent() const { return parentTransform; }
  Transform& root();
  int childCount() const { return static_cast<int>(children.size()); }
  // Room for that many children: an object that gains a few for a moment (a pick-up's
  // model flying to a character) then keeps them without growing its list mid-match.
  void ReserveChildren(size_t count) { children.reserve(count); }
  Transform* GetChild(int index) const;  // nullptr when out of range
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);

  // A descendant by path of child names ("Canvas/Panel/Button"), inactive ones included;
  // the first child of each name wins. nullptr when a step is missing.
  Transform* Find(std::string_view path) const;
  // Any descendant (depth first, inactive included) with this exact name.
  Transform* FindDeep(std::string_view name) const;
  bool IsChildOf(const Transform& other) const;  // true for itself too

  // Moves under a new parent (nullptr: a root of the object's scene). With
  // worldPositionStays the world placement is kept, otherwise the local one.
  void SetParent(Transform* newParent, bool worldPositionStays = true);

  // The placement relative to the parent. A change marks the world placement of this
  // transform and of its descendants to be composed anew at their next read; a set of
  // the value held, bit for bit (a pose put back every frame), is no change and keeps
  // them (-0 over +0, or another NaN, is a change: the bits are what is composed).
  Vector3 localPosition() const { return ownPosition; }
  Quaternion localRotation() const { return ownRotation; }
  Vector3 localScale() const { return ownScale; }
  void SetLocalPosition(Vector3 value) {
    if (Holds(value, ownPosition)) return;
    ownPosition = value;
    Moved();
  }
  void SetLocalRotation(Quaternion value) {
    if (Holds(value, ownRotation)) return;
    ownRotation = value;
    Turned();
  }
  void SetLocalScale(Vector3 value) {
    if (Holds(value, ownScale)) return;
    ownScale = value;
    Moved();
  }

  Vector3 position() const { return placement().position; }
  void SetPosition(Vector3 world);
  Quaternion rotation() const { return placement().rotation; }
  void SetRotation(Quaternion world);
  Vector3 lossyScale() const { return placement().scale; }
  // Turns the object so its forward (+z) points at a world position, its up as near
  // `worldUp` as that allows.
  void LookAt(Vector3 worldPosition, Vector3 worldUp = {0, 1, 0});
  Vector3 TransformPoint(Vector3 local) const { return placement().Point(local); }
  Vector3 InverseTransformPoint(Vector3 world) const { return placement().InversePoint(world); }
  // Position, rotation and scale in the world.
  WorldPlacement world() const { return placement(); }
  // The world placement as kept: composed from the parent's (WorldPlacement::Child) at
  // the first read after this transform or one above it moved, then read as it is.
  const WorldPlacement& placement() const { return staleness != kFresh ? ComposeWorld() : worldKept; }
  // The parent's world placement as the parent keeps it (the world's origin for a root).
  const WorldPlacement& parentWorld() const { return parentTransform != nullptr ? parentTransform->placement() : kOrigin; }
  // SetRotation and SetPosition for a caller that holds the parent's world placement.
  void SetRotationUnder(const WorldPlacement& parentPlacement, Quaternion world);
  void SetPositionUnder(const WorldPlacement& parentPlacement, Vector3 world);

 private:
  friend class GameObject;
  friend class Lifecycle;
  friend struct WorldPlacement;  // composes from the local fields as one
  static constexpr WorldPlacement kOrigin{Vector3{}, Quaternion::Identity(), Vector3::One()};
  template <typename T>
  static bool Holds(const T& value, const T& held) {
    return std::memcmp(&value, &held, sizeof(T)) == 0;
  }
  // How much of the kept world placement is to be composed anew at the next read. Below
  // a transform that is stale in any way every transform is kStale or kStaleForGood (one is
  // composed only from its parent's fresh placement), so kRotationStale tells that
  // nothing above has moved since the last composition, nor this one's own position or
  // scale: the kept world position and scale are what a composition would give again.
  // kStaleForGood is a destroyed object's, for good: it has left its parent's children, so
  // a move above it would not mark it, and its reads compose afresh every time. Kept
  // here, not read from the object, so a composition touches no memory but the
  // transform's and its parent's. Each state's bits hold the one before's, so a mark
  // ORs kStale in and leaves kStaleForGood as it is.
  enum Staleness : uint8_t { kFresh = 0, kRotationStale = 1, kStale = 3, kStaleForGood = 7 };
  void Moved() {
    if (staleness >= kStale) return;
    const bool wasFresh = staleness == kFresh;
    staleness = kStale;
    if (wasFresh) MarkBelowStale();
  }
  void Turned() {
    if (staleness != kFresh) return;
    staleness = kRotationStale;
    MarkBelowStale();
  }
  // This transform's kept world placement and its descendants' are all stale.
  void MarkStale() {
    staleness = kStale;
    MarkBelowStale();
  }
  // Its descendants' are all stale: the walk stops on each branch at the first one that
  // was already stale (below it all are).
  void MarkBelowStale();
  const WorldPlacement& ComposeWorld() const;

  // The children in their order are also linked through the transforms themselves
  // (firstChild, nextSibling): the mark walk, which runs down whole rigs every frame,
  // then reads only one line of each child, never the list's storage. Every change of
  // `children` at an index sets the links there with LinkAt: the link into the child at
  // `index` (none past the last) from the one before it (or from firstChild).
  inline void LinkAt(size_t index);

  Transform* parentTransform = nullptr;
  // What the mark walk reads of a child, together (17 bytes).
  Transform* firstChild = nullptr;
  Transform* nextSibling = nullptr;
  mutable Staleness staleness = kStale;
  // Laid out as a WorldPlacement's fields are.
  Vector3 ownPosition;
  Quaternion ownRotation;
  Vector3 ownScale = Vector3::One();
  mutable WorldPlacement worldKept;
  GameObject* owner = nullptr;
  std::vector<std::shared_ptr<GameObject>> children;
};

}  // namespace ht
