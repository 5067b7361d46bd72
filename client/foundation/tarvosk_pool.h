// TarvoskPool::Pool<T>: reusable copies of one template object for screens that show
// many short-lived items. The pool only counts and hands out objects; showing, hiding
// and placing them is the caller's work.
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

namespace ht::TarvoskPool {

// What a pooled object offers: make a new copy of itself, and destroy itself.
template <class T>
class IPooleableObject {
 public:
  virtual ~IPooleableObject() = default;
  virtual T* Generate() = 0;
  virtual void DestroyObject() = 0;
};

template <class T>
class Pool {
 public:
  // The template is never handed out.
  explicit Pool(T* t) : baseObject(t) {}

  // The oldest available object; without one, a new copy when createIfNoAvailable,
  // else nullptr and nothing changes.
  T* Take(bool createIfNoAvailable) {
    T* object = nullptr;
    if (!availableObjects.empty()) {
      object = availableObjects.front();
      availableObjects.pop_front();
    } else if (createIfNoAvailable) {
      object = baseObject->Generate();
    } else {
      return nullptr;
    }
    usedObjects.push_back(object);
    return object;
  }

  // Back to the end of the queue; false (nothing changes) when m is not in use.
  bool Release(T* m) {
    auto it = std::find(usedObjects.begin(), usedObjects.end(), m);
    if (it == usedObjects.end()) return false;
    availableObjects.push_back(m);
    usedObjects.erase(it);
    return true;
  }

  void SetSize(int size) { ResizePool(size); }

  // Grows the available queue up to size - used; shrinks by destroying available
  // objects only, so the pool stays above size while more are in use.
  void ResizePool(int size) {
    if (GetSize() < size) {
      while (AvailableObjects() < size - UsedObjects()) availableObjects.push_back(baseObject->Generate());
      return;
    }
    while (GetSize() > size && !availableObjects.empty()) {
      T* object = availableObjects.front();
      availableObjects.pop_front();
      object->DestroyObject();
    }
  }

  int GetSize() const { return AvailableObjects() + UsedObjects(); }
  int AvailableObjects() const { return static_cast<int>(availableObjects.size()); }
  int UsedObjects() const { return static_cast<int>(usedObjects.size()); }
  std::vector<T*>& GetUsedObjects() { return usedObjects; }

 private:
  std::deque<T*> availableObjects;
  std::vector<T*> usedObjects;
  T* baseObject;
};

}  // namespace ht::TarvoskPool
