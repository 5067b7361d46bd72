// Signals the engine raises when a component of type T is added to an
// entity (newly, not when replaced) or removed from it (also when its entity
// is destroyed). A removed component is still readable during the signal.
#pragma once

#include "platform/simengine/entity.h"

namespace ht {

class Frame;

template <class T>
struct ISignalOnComponentAdded {
  virtual ~ISignalOnComponentAdded() = default;
  virtual void OnAdded(Frame& f, EntityRef entity, T* component) = 0;
};

template <class T>
struct ISignalOnComponentRemoved {
  virtual ~ISignalOnComponentRemoved() = default;
  virtual void OnRemoved(Frame& f, EntityRef entity, T* component) = 0;
};

template <class T>
void NotifyComponentAdded(Frame& f, EntityRef e, void* component) {
  f.Signal(&ISignalOnComponentAdded<T>::OnAdded, e, static_cast<T*>(component));
}

template <class T>
void NotifyComponentRemoved(Frame& f, EntityRef e, void* component) {
  f.Signal(&ISignalOnComponentRemoved<T>::OnRemoved, e, static_cast<T*>(component));
}

}  // namespace ht
