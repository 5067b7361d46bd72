// HubHandler and HubEvent: the building blocks of the client event hub.
//
// A handler is a target object and one of its operations. Two handlers are equal when
// both are the same, so the handler built for unsubscribing matches the one that was
// subscribed. Free functions have no target; a callable can be given an explicit
// identity (target pointer and an operation number) where no member function exists.
//
// A handler list is immutable: subscribe and unsubscribe build a new list and put it in
// place, and a raise walks the list it read at its start without allocating, so
// listeners may subscribe and unsubscribe while it runs. An empty list is stored as no
// list at all. The client is single-threaded, so nothing here is locked.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace ht {

template <class... Args>
class HubHandler {
 public:
  template <class T>
  HubHandler(T* target, void (T::*operation)(Args...))
      : targetKey(target), operationType(typeid(operation)) {
    static_assert(sizeof(operation) <= sizeof(operationKey));
    std::memcpy(operationKey.data(), &operation, sizeof(operation));
    call = [target, operation](Args... args) { (target->*operation)(args...); };
  }
  HubHandler(void (*function)(Args...)) : targetKey(nullptr), operationType(typeid(function)) {
    std::memcpy(operationKey.data(), &function, sizeof(function));
    call = function;
  }
  HubHandler(const void* target, int operationNumber, std::function<void(Args...)> callable)
      : targetKey(target), operationType(typeid(int)), call(std::move(callable)) {
    std::memcpy(operationKey.data(), &operationNumber, sizeof(operationNumber));
  }

  void operator()(Args... args) const { call(args...); }
  friend bool operator==(const HubHandler& a, const HubHandler& b) {
    return a.targetKey == b.targetKey && a.operationType == b.operationType && a.operationKey == b.operationKey;
  }

 private:
  const void* targetKey;
  std::type_index operationType;
  std::array<unsigned char, 2 * sizeof(void*)> operationKey{};
  std::function<void(Args...)> call;
};

template <class Handler>
class HubEvent;

template <class... Args>
class HubEvent<HubHandler<Args...>> {
 public:
  using Handler = HubHandler<Args...>;
  using List = std::vector<Handler>;

  // Appends the handler; the same handler may be subscribed more than once.
  void Subscribe(const Handler& handler) {
    Change([&](const std::shared_ptr<const List>& current) -> std::shared_ptr<const List> {
      auto next = std::make_shared<List>(current ? *current : List{});
      next->push_back(handler);
      return next;
    });
  }
  // Removes the last entry equal to the handler; nothing when there is none.
  void Unsubscribe(const Handler& handler) {
    Change([&](const std::shared_ptr<const List>& current) -> std::shared_ptr<const List> {
      if (!current) return nullptr;
      for (size_t i = current->size(); i-- > 0;) {
        if (!((*current)[i] == handler)) continue;
        if (current->size() == 1) return nullptr;
        auto next = std::make_shared<List>(*current);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        return next;
      }
      return current;
    });
  }
  void Raise(Args... args) const {
    std::shared_ptr<const List> list = handlers;
    if (!list) return;
    for (const Handler& handler : *list) handler(args...);
  }
  bool HasHandlers() const { return handlers != nullptr; }
  size_t Count() const { return handlers ? handlers->size() : 0; }
  void Clear() { handlers = nullptr; }

 private:
  template <class Build>
  void Change(Build build) {
    handlers = build(handlers);
  }
  std::shared_ptr<const List> handlers;
};

}  // namespace ht
