// Base of everything that lives in the object tree (objects and their components),
// and Ref<T>, the handle that game code keeps between frames.
//
// Destroying an object runs its hooks at once and detaches it from the tree; its memory
// stays valid until the end of the frame, so code that destroys itself mid-call is safe.
// A Ref to a destroyed object compares equal to nullptr from the moment of destruction,
// which is how scripts test "is it still there?".
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace ht {

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  bool IsDestroyed() const { return destroyed; }
  int64_t InstanceId() const { return instanceId; }

  // Destroys a game object (with its children and components) or a single component.
  // Null and already destroyed objects are ignored.
  static void Destroy(Object* object);

 protected:
  friend class GameObject;
  friend class Component;
  friend class Lifecycle;
  virtual void DestroyNow() = 0;

 private:
  int64_t instanceId;

 protected:
  // Last, so that a derived class's first flags share its word (the component passes
  // read them together).
  bool destroyed = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr(object) {
    if (object != nullptr) {
      weak = object->weak_from_this();
      base = object;
    }
  }

  // The object, or nullptr when it was destroyed (or never set). Objects live on the
  // engine's one thread, so one that has not expired stays alive while it is read: no
  // reference is taken (taking one is two atomic operations, and the per-frame code asks
  // this of its Refs many times a frame).
  T* Get() const {
    if (ptr == nullptr || weak.expired() || base->IsDestroyed()) return nullptr;
    return ptr;
  }
  T* operator->() const {
    T* object = Get();
    if (object == nullptr) throw std::logic_error("use of a destroyed or missing object");
    return object;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& ref, std::nullptr_t) { return ref.Get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

 private:
  std::weak_ptr<Object> weak;
  const Object* base = nullptr;  // the object as an Object (T may be incomplete where a Ref is read)
  T* ptr = nullptr;
};

}  // namespace ht
