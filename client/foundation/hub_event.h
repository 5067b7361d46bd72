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
  // What a raise reads of a handler, kept by the event apart from the rest (a raise walks
  // every handler of a busy event, such as the per-frame update's, each frame): 32 bytes,
  // two to a cache line.
  struct Call {
    void (*invoke)(const Call&, Args...) = nullptr;
    const void* target = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> key{};  // the operation; a callable's address
    void operator()(Args... args) const { invoke(*this, args...); }
  };

  template <class T>
  HubHandler(T* target, void (T::*operation)(Args...))
      : targetKey(target), operationType(typeid(operation)) {
    static_assert(sizeof(operation) <= sizeof(operationKey));
    std::memcpy(operationKey.data(), &operation, sizeof(operation));
    invoke = [](const Call& c, Args... args) {
      void (T::*op)(Args...);
      std::memcpy(&op, c.key.data(), sizeof(op));
      (static_cast<T*>(const_cast<void*>(c.target))->*op)(args...);
    };
  }
  HubHandler(void (*function)(Args...)) : targetKey(nullptr), operationType(typeid(function)) {
    std::memcpy(operationKey.data(), &function, sizeof(function));
    invoke = [](const Call& c, Args... args) {
      void (*f)(Args...);
      std::memcpy(&f, c.key.data(), sizeof(f));
      f(args...);
    };
  }
  HubHandler(const void* target, int operationNumber, std::function<void(Args...)> callable)
      : targetKey(target), operationType(typeid(int)), call(std::move(callable)) {
    std::memcpy(operationKey.data(), &operationNumber, sizeof(operationNumber));
    invoke = &InvokeCallable;
  }

  void operator()(Args... args) const { CallOf()(args...); }
  // The call, valid while this handler stays where it is (a callable's is read in place).
  Call CallOf() const {
    Call c{invoke, targetKey, operationKey};
    if (invoke == &InvokeCallable) {
      const std::function<void(Args...)>* f = &call;
      std::memcpy(c.key.data(), &f, sizeof(f));
    }
    return c;
  }
  friend bool operator==(const HubHandler& a, const HubHandler& b) {
    return a.targetKey == b.targetKey && a.operationType == b.operationType && a.operationKey == b.operationKey;
  }

 private:
  static void InvokeCallable(const Call& c, Args... args) {
    const std::function<void(Args...)>* f;
    std::memcpy(&f, c.key.data(), sizeof(f));
    (*f)(args...);
  }
  const void* targetKey;
  std::type_index operationType;
  std::array<unsigned char, 2 * sizeof(void*)> operationKey{};
  void (*invoke)(const Call&, Args...) = nullptr;
  std::function<void(Args...)> call;  // only a callable with an explicit identity
};

template <class Handler>
class HubEvent;

template <class... Args>
class HubEvent<HubHandler<Args...>> {
 public:
  using Handler = HubHandler<Args...>;
  // The handlers, and beside them (same order) what a raise calls of each: a raise reads
  // only the calls. A callable's call reads it in place, so the calls are made again at
  // every change of the list (a copy's from its own handlers).
  struct List {
    std::vector<Handler> handlers;
    std::vector<typename Handler::Call> calls;
    List() = default;
    List(const List& o) : handlers(o.handlers) { MakeCalls(); }
    List& operator=(const List& o) {
      handlers = o.handlers;
      MakeCalls();
      return *this;
    }
    void MakeCalls() {
      if (calls.capacity() < handlers.capacity()) calls.reserve(handlers.capacity());
      calls.clear();
      for (const Handler& h : handlers) calls.push_back(h.CallOf());
    }
    void Reserve(size_t room) {
      handlers.reserve(room);
      calls.reserve(room);
    }
    size_t Capacity() const { return handlers.capacity(); }
  };

  // Appends the handler; the same handler may be subscribed more than once.
  void Subscribe(const Handler& handler) {
    List& list = Writable();
    list.handlers.push_back(handler);
    list.MakeCalls();
    KeepSpareRoom();
  }
  // Removes the last entry equal to the handler; nothing when there is none.
  void Unsubscribe(const Handler& handler) {
    if (!handlers) return;
    for (size_t i = handlers->handlers.size(); i-- > 0;) {
      if (!(handlers->handlers[i] == handler)) continue;
      List& list = Writable();
      list.handlers.erase(list.handlers.begin() + static_cast<std::ptrdiff_t>(i));
      list.MakeCalls();
      return;
    }
  }
  void Raise(Args... args) const {
    if (!handlers || handlers->calls.empty()) return;
    // Holding the list marks it as walked: a change meanwhile writes a copy.
    std::shared_ptr<List> list = handlers;
    for (const typename Handler::Call& call : list->calls) call(args...);
    list.reset();
    KeepSpareRoom();  // the list may have grown while the spare was walked
  }
  bool HasHandlers() const { return handlers && !handlers->handlers.empty(); }
  size_t Count() const { return handlers ? handlers->handlers.size() : 0; }
  void Clear() {
    if (handlers && handlers.use_count() == 1) {
      handlers->handlers.clear();
      handlers->calls.clear();
    } else {
      handlers = nullptr;
    }
  }

 private:
  // The list to change: the stored one unless a raise walks it.
  List& Writable() {
    if (!handlers) {
      handlers = std::make_shared<List>();
    } else if (handlers.use_count() > 1) {
      if (spare && spare.use_count() == 1) {
        if (spare->Capacity() < handlers->Capacity()) spare->Reserve(handlers->Capacity());
        *spare = *handlers;
      } else {
        spare = std::make_shared<List>(*handlers);
      }
      std::swap(handlers, spare);  // the spare is now the list the raise walks
    } else if (spare && spare.use_count() == 1 && !spare->handlers.empty()) {
      spare->handlers.clear();  // an old list's handlers go when no raise can walk them
      spare->calls.clear();
    }
    return *handlers;
  }
  // As long as the stored list, while no raise holds it.
  void KeepSpareRoom() const {
    if (!spare) spare = std::make_shared<List>();
    if (spare.use_count() == 1 && handlers && spare->Capacity() < handlers->Capacity())
      spare->Reserve(handlers->Capacity());
  }
  std::shared_ptr<List> handlers;
  mutable std::shared_ptr<List> spare;  // room for the copy a change during a raise writes
};

}  // namespace ht
