// Signal<Args...>: an engine notification with any number of listeners, each removable
// by the id that Add returned. Listeners run in the order they were added, on a snapshot,
// so a listener may add or remove listeners (itself included) while being called.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ht {

using ListenerId = int64_t;

template <class... Args>
class Signal {
 public:
  ListenerId Add(std::function<void(Args...)> listener) {
    auto next = std::make_shared<List>(*listeners);
    next->push_back({++lastId, std::make_shared<std::function<void(Args...)>>(std::move(listener))});
    listeners = std::move(next);
    return lastId;
  }
  void Remove(ListenerId id) {
    auto next = std::make_shared<List>();
    for (const auto& entry : *listeners)
      if (entry.first != id) next->push_back(entry);
    listeners = std::move(next);
  }
  void Clear() { listeners = std::make_shared<List>(); }
  size_t Count() const { return listeners->size(); }
  void Invoke(Args... args) const {
    auto snapshot = listeners;
    for (const auto& entry : *snapshot) (*entry.second)(args...);
  }

 private:
  using List = std::vector<std::pair<ListenerId, std::shared_ptr<std::function<void(Args...)>>>>;
  std::shared_ptr<List> listeners = std::make_shared<List>();
  ListenerId lastId = 0;
};

}  // namespace ht
