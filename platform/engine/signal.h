// Signal<Args...>: an engine notification with any number of listeners, each removable
// by the id that Add returned. Listeners run in the order they were added, on a snapshot,
// so a listener may add or remove listeners (itself included), or end the signal's owner,
// while being called.
//
// The listener list is changed in place while no Invoke walks it; a change while one does
// puts a changed copy in place, and the walk goes on over the list it began with (which
// keeps each listener it calls alive). A signal makes no list before its first Add, and a
// list's block and storage are recycled (recycled_blocks.h), so the signals of objects
// made and ended every few frames (a view's onBound, a collider's onTriggerEnter) take no
// heap block once warm, but for a listener too big for std::function's own room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/recycled_blocks.h"

namespace ht {

using ListenerId = int64_t;

template <class... Args>
class Signal {
 public:
  ListenerId Add(std::function<void(Args...)> listener) {
    Writable().entries.push_back({lastId + 1, std::move(listener)});
    return ++lastId;
  }
  void Remove(ListenerId id) {
    if (!listeners) return;
    for (size_t i = 0; i < listeners->entries.size(); ++i) {
      if (listeners->entries[i].id != id) continue;
      Entries& entries = Writable().entries;
      // The listener ends after the list is whole again: what its captures' destructors
      // do to this signal finds a consistent list.
      std::function<void(Args...)> gone = std::move(entries[i].call);
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  void Clear() {
    // The listeners end after the signal holds no list: what they do to it then finds none.
    std::shared_ptr<List> gone = std::move(listeners);
  }
  size_t Count() const { return listeners ? listeners->entries.size() : 0; }
  // Room for `count` listeners made now, for a signal whose listeners come at a time that
  // should take no heap block.
  void Reserve(size_t count) { Writable().entries.reserve(count); }
  void Invoke(Args... args) const {
    if (!listeners) return;
    // Holding the list marks it as walked: a change meanwhile writes a copy.
    const std::shared_ptr<List> walked = listeners;
    for (const Entry& entry : walked->entries) entry.call(args...);
  }

 private:
  struct Entry {
    ListenerId id;
    std::function<void(Args...)> call;
  };
  using Entries = std::vector<Entry>;
  struct List {
    List() : entries(RecycledStorage<Entries>::Take()) {}
    List(const List& other) : List() { entries.insert(entries.end(), other.entries.begin(), other.entries.end()); }
    List& operator=(const List&) = delete;
    ~List() {
      entries.clear();
      RecycledStorage<Entries>::Keep(std::move(entries));
    }
    Entries entries;
  };

  // The list to change: the stored one unless a walk (or a copied signal) shares it.
  List& Writable() {
    if (!listeners)
      listeners = MakeRecycled<List>();
    else if (listeners.use_count() > 1)
      listeners = MakeRecycled<List>(*listeners);
    return *listeners;
  }

  std::shared_ptr<List> listeners;
  ListenerId lastId = 0;
};

}  // namespace ht
