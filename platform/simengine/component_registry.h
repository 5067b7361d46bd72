// Process-wide registry of component types.
//
// Component types are registered once per process, before the first
// simulation: the engine's own types first, then the game's. The
// registration order is the order in which a tick state stores, checksums
// and serializes its component pools, so every client must register the same
// types in the same order (the engine's and the game's registration
// functions fix it; registering a type twice changes nothing).
//
// A component is plain state data: trivially copyable, no padding (so its
// bytes are its value), at most 8-byte aligned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/tick_heap.h"

namespace ht {

class Frame;
struct EntityRef;

// Raise the component-added and component-removed signals of component_signals.h.
template <class T>
void NotifyComponentAdded(Frame& f, EntityRef e, void* component);
template <class T>
void NotifyComponentRemoved(Frame& f, EntityRef e, void* component);

enum class ComponentFlags : uint32_t { None = 0, Singleton = 1 };

struct ComponentTypeInfo {
  std::string name;
  uint32_t size = 0;
  bool singleton = false;
  // Runs on the component's bytes just before it is removed (clears handles).
  void (*onRemove)(Frame&, void* component) = nullptr;
  // Signal the systems that react to the type being added or removed.
  void (*notifyAdded)(Frame&, EntityRef, void*) = nullptr;
  void (*notifyRemoved)(Frame&, EntityRef, void*) = nullptr;
  // The component as a JSON object, for diagnostics (set by the game).
  std::string (*print)(const void* component) = nullptr;
};

template <class T>
struct ComponentTypeId {
  static inline int value = -1;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  template <class T>
  int Register(const std::string& name, ComponentFlags flags = ComponentFlags::None,
               void (*onRemove)(Frame&, void*) = nullptr) {
    static_assert(PlainStateData<T>, "components must be trivially copyable without padding");
    static_assert(alignof(T) <= 8);
    if (ComponentTypeId<T>::value >= 0) return ComponentTypeId<T>::value;
    ComponentTypeInfo info;
    info.name = name;
    info.size = uint32_t(sizeof(T));
    info.singleton = flags == ComponentFlags::Singleton;
    info.onRemove = onRemove;
    info.notifyAdded = &NotifyComponentAdded<T>;
    info.notifyRemoved = &NotifyComponentRemoved<T>;
    types_.push_back(info);
    ComponentTypeId<T>::value = int(types_.size()) - 1;
    return ComponentTypeId<T>::value;
  }
  template <class T>
  static int IdOf() {
    return ComponentTypeId<T>::value;
  }
  template <class T>
  static bool IsRegistered() {
    return ComponentTypeId<T>::value >= 0;
  }
  int Count() const { return int(types_.size()); }
  void SetPrinter(int id, std::string (*print)(const void*)) {
    if (id >= 0 && id < Count()) types_[size_t(id)].print = print;
  }
  const ComponentTypeInfo& Info(int id) const { return types_[size_t(id)]; }
  // -1 when no type has that name.
  int FindByName(const std::string& name) const;

 private:
  std::vector<ComponentTypeInfo> types_;
};

}  // namespace ht
