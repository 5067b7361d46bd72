// Component: the behaviour attached to a GameObject, with the engine's hooks.
//
// Hook order for one component:
//   Awake       once, when it first exists in an active hierarchy (for a loaded scene or
//               an instantiated prefab: after the whole scene/prefab exists)
//   OnEnable    each time it becomes enabled in an active hierarchy
//   Start       once, before its first FixedUpdate/Update, and only once the whole
//               scene (or prefab) it came with exists
//   FixedUpdate / Update / LateUpdate   while enabled in an active hierarchy
//   OnDisable   each time it stops being enabled in an active hierarchy (also on destroy)
//   OnDestroy   once, if Awake ran
// Timed sequences started on a component stop when its object leaves the active
// hierarchy or it is destroyed (not when only the component is disabled).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "platform/engine/object.h"
#include "platform/engine/sequence.h"

namespace ht {

class GameObject;
class Transform;

class Component : public Object {
 public:
  ~Component() override { ++released; }
  // How many components have been freed so far (on the engine's thread): while it is
  // unchanged no list of components holds a newly expired one.
  static uint64_t ReleasedCount() { return released; }

  GameObject* gameObject() const { return owner; }
  Transform& transform() const;
  bool enabled() const { return isEnabled; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const { return !destroyed && isEnabled && ownerActive; }

  // Lower runs earlier among FixedUpdate/Update/LateUpdate; equal orders run in the
  // order the components were created.
  virtual int ExecutionOrder() const { return 0; }

  // Leaves the per-frame passes (FixedUpdate, Update, LateUpdate) out for this component
  // until it resumes them, keeping its place among the others: for one whose hooks have
  // nothing to do for a while (an idle pooled effect), asked every frame otherwise. Being
  // enabled again resumes them too. One resumed during a pass is called later in that
  // pass when its place is still to come; one paused during a pass may still be. Both do
  // nothing before the component is on its object.
  void PauseFramePasses() {
    if (!framePassesPaused) SetFramePassesPaused(true);
  }
  void ResumeFramePasses() {  // inline: an emitting effect resumes at every emission
    if (framePassesPaused) SetFramePassesPaused(false);
  }

  // Timed sequences owned by this component.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(const SequenceHandle& handle);
  void StopAllSequences();

  // Delayed calls by name: an operation must be defined before it can be invoked.
  void DefineOperation(std::string name, std::function<void()> operation);
  void Invoke(std::string_view operationName, float delaySeconds);  // game time
  void CancelInvoke();
  void CancelInvoke(std::string_view operationName);
  bool IsInvoking(std::string_view operationName) const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool hasFocus) { (void)hasFocus; }
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationQuit() {}

 protected:
  void DestroyNow() override;

 private:
  void SetFramePassesPaused(bool paused);
  friend class GameObject;
  friend class Engine;
  friend class Lifecycle;
  friend class SequenceScheduler;
  // First, next to Object's destroyed flag: what the passes read of every component.
  bool isEnabled = true;
  bool awoken = false;
  bool started = false;
  bool enableCalled = false;  // OnEnable ran and OnDisable has not yet
  // owner->activeInHierarchy(), kept by the owner (false while it has none): the passes
  // ask isActiveAndEnabled of every component they walk, and this saves each a read of
  // its object.
  bool ownerActive = false;
  bool framePassesPaused = false;  // its entries in the passes' lists are paused
  // The engine's per-frame lists hold only the started components that may be called
  // (see Lifecycle): paused by the lifecycle (a pause asked during a pass may wait for
  // its end), set aside by a pass that found it inactive, disabled or destroyed (until
  // it is enabled or activated again), and in its passes' lists now.
  bool passesPaused = false;
  bool passesSetAside = false;
  bool inPassLists = false;
  uint8_t passBits = 0;  // the FramePass hooks of its class, as registered
  GameObject* owner = nullptr;
  // Its place in the lifecycle's lists, which are kept by execution order as registered,
  // then by registration: 0 until registered.
  uint64_t registration = 0;
  int registeredOrder = 0;
  static inline uint64_t released = 0;
  std::map<std::string, std::function<void()>, std::less<>> operations;
};

// dynamic_cast<T*>(component), with each concrete class's answer kept per thread as the
// distance from its Component to its T (or that it has none): a failed dynamic_cast walks
// the class's bases comparing their type names and a successful one walks them too, and
// the per-frame searches of objects' components (GetComponent, the tree walks, the
// drawing order's graphics) ask it of every component they pass. The answer and the
// distance depend on the object's dynamic class alone (no component class has a virtual
// base, whose place could differ while a derived part is being built or destroyed). A
// table indexed by the class answers most asks with one or two compares (each class has
// two places, the one it was last seen in first); a class that finds both taken by
// others (a walk of the whole tree meets most of the client's few hundred component
// classes) is found in the map behind it and takes the first.
template <class T>
T* ComponentCast(Component* component) {
  if (component == nullptr) return nullptr;
  constexpr ptrdiff_t kNone = PTRDIFF_MIN;
  struct Slot {
    const std::type_info* type;  // null: empty
    ptrdiff_t offset;
  };
  thread_local std::array<Slot, 512> slots;  // zero: empty
  thread_local std::unordered_map<const std::type_info*, ptrdiff_t> offsets;
  const std::type_info* type = &typeid(*component);
  const size_t at = size_t((reinterpret_cast<uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 55);
  Slot* slot = &slots[at];
  if (slot->type != type) {
    Slot& other = slots[at ^ 1];
    if (other.type == type) {
      std::swap(*slot, other);
    } else {
      auto it = offsets.find(type);
      if (it == offsets.end()) {
        T* t = dynamic_cast<T*>(component);
        const ptrdiff_t offset =
            t == nullptr ? kNone : reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(component);
        it = offsets.emplace(type, offset).first;
      }
      other = *slot;
      *slot = {type, it->second};
    }
  }
  if (slot->offset == kNone) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + slot->offset);
}

// Which of the per-frame hooks a component class has of its own (or from a base between
// it and Component): the engine's passes skip a component whose hook is Component's
// empty one. A hook the engine cannot name from outside (declared private, overloaded)
// counts as its own.
enum FramePass : uint8_t { kFixedUpdatePass = 1, kUpdatePass = 2, kLateUpdatePass = 4, kEveryPass = 0xff };

template <class T>
constexpr uint8_t FramePassesOf() {
  uint8_t passes = 0;
  if constexpr (!requires { &T::FixedUpdate; }) passes |= kFixedUpdatePass;
  else if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) passes |= kFixedUpdatePass;
  if constexpr (!requires { &T::Update; }) passes |= kUpdatePass;
  else if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) passes |= kUpdatePass;
  if constexpr (!requires { &T::LateUpdate; }) passes |= kLateUpdatePass;
  else if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) passes |= kLateUpdatePass;
  return passes;
}

}  // namespace ht
