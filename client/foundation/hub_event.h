// HubHandler and HubEvent: the building blocks of the client event hub.
//
// A handler is a target object and one of its operations. Two handlers are equal when
// both are the same, so the handler built for unsubscribing matches the one that was
// subscribed. Free functions have no target; a callable can be given an explicit
// identity (target pointer and an operation number) where no member function exists.
// A member or free function handler is called through a plain function pointer, so
// building one (every subscribe and unsubscribe does) allocates nothing.
//
// A raise calls the handlers subscribed when it began. Subscribe and unsubscribe change
// the list in place while no raise walks it, so components that come and go every frame
// allocate nothing once the list has grown; a change while a raise walks the list puts
// a changed copy in place and the raise walks on the list it read. The copy is written
// into a spare list that grows with the list while no raise holds it, so that change
// (a component that unsubscribes while the event it listens to is raised) allocates
// nothing either. The client is single-threaded, so nothing here is locked.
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
    invoke = [](const HubHandler& h, Args... args) {
      void (T::*op)(Args...);
      std::memcpy(&op, h.operationKey.data(), sizeof(op));
      (static_cast<T*>(const_cast<void*>(h.targetKey))->*op)(args...);
    };
  }
  HubHandler(void (*function)(Args...)) : targetKey(nullptr), operationType(typeid(function)) {
    std::memcpy(operationKey.data(), &function, sizeof(function));
    invoke = [](const HubHandler& h, Args... args) {
      void (*f)(Args...);
      std::memcpy(&f, h.operationKey.data(), sizeof(f));
      f(args...);
    };
  }
  HubHandler(const void* target, int operationNumber, std::function<void(Args...)> callable)
      : targetKey(target), operationType(typeid(int)), call(std::move(callable)) {
    std::memcpy(operationKey.data(), &operationNumber, sizeof(operationNumber));
    invoke = [](const HubHandler& h, Args... args) { h.call(args...); };
  }

  void operator()(Args... args) const { invoke(*this, args...); }
  friend bool operator==(const HubHandler& a, const HubHandler& b) {
    return a.targetKey == b.targetKey && a.operationType == b.operationType && a.operationKey == b.operationKey;
  }

 private:
  const void* targetKey;
  std::type_index operationType;
  std::array<unsigned char, 2 * sizeof(void*)> operationKey{};
  void (*invoke)(const HubHandler&, Args...) = nullptr;
  std::function<void(Args...)> call;  // only a callable with an explicit identity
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
    Writable().push_back(handler);
    KeepSpareRoom();
  }
  // Removes the last entry equal to the handler; nothing when there is none.
  void Unsubscribe(const Handler& handler) {
    if (!handlers) return;
    for (size_t i = handlers->size(); i-- > 0;) {
      if (!((*handlers)[i] == handler)) continue;
      List& list = Writable();
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  void Raise(Args... args) const {
    if (!handlers || handlers->empty()) return;
    // Holding the list marks it as walked: a change meanwhile writes a copy.
    std::shared_ptr<List> list = handlers;
    for (const Handler& handler : *list) handler(args...);
    list.reset();
    KeepSpareRoom();  // the list may have grown while the spare was walked
  }
  bool HasHandlers() const { return handlers && !handlers->empty(); }
  size_t Count() const { return handlers ? handlers->size() : 0; }
  void Clear() {
    if (handlers && handlers.use_count() == 1)
      handlers->clear();
    else
      handlers = nullptr;
  }

 private:
  // The list to change: the stored one unless a raise walks it.
  List& Writable() {
    if (!handlers) {
      handlers = std::make_shared<List>();
    } else if (handlers.use_count() > 1) {
      if (spare && spare.use_count() == 1) {
        if (spare->capacity() < handlers->capacity()) spare->reserve(handlers->capacity());
        *spare = *handlers;
      } else {
        spare = std::make_shared<List>(*handlers);
      }
      std::swap(handlers, spare);  // the spare is now the list the raise walks
    } else if (spare && spare.use_count() == 1 && !spare->empty()) {
      spare->clear();  // an old list's handlers go when no raise can walk them
    }
    return *handlers;
  }
  // As long as the stored list, while no raise holds it.
  void KeepSpareRoom() const {
    if (!spare) spare = std::make_shared<List>();
    if (spare.use_count() == 1 && handlers && spare->capacity() < handlers->capacity())
      spare->reserve(handlers->capacity());
  }
  std::shared_ptr<List> handlers;
  mutable std::shared_ptr<List> spare;  // room for the copy a change during a raise writes
};

}  // namespace ht
