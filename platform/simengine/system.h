// Systems and signals.
//
// A simulation is a fixed list of systems that run every tick in list order.
// Systems keep no state of their own: everything lives in the frame, so a
// rollback restores it. Whether a system is enabled lives in the frame too
// (the global record's enabled bits, indexed by the system's place in the
// list).
//
// A signal is an interface with one handler whose first parameter is the
// frame. Raising it (Frame::Signal) runs, at once, the handler of every
// enabled system implementing the interface, in list order; a signal raised
// inside a handler completes before the outer walk goes on.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ht {

class Frame;

class SystemBase {
 public:
  explicit SystemBase(std::string name) : name_(std::move(name)) {}
  virtual ~SystemBase() = default;
  SystemBase(const SystemBase&) = delete;
  SystemBase& operator=(const SystemBase&) = delete;

  // Once per match, on the first tick, in list order, before the first update.
  virtual void OnInit(Frame&) {}
  // Every tick while enabled.
  virtual void Update(Frame&) {}

  const std::string& Name() const { return name_; }
  int RuntimeIndex() const { return runtimeIndex_; }

 private:
  friend class SystemList;
  std::string name_;
  int runtimeIndex_ = -1;
};

class SystemList;

namespace detail {
int NextSignalSlot();
template <class I>
int SignalSlot() {
  static const int slot = NextSignalSlot();
  return slot;
}
// Every signal interface raised anywhere in the program is known before main (each
// Raise's interface registers itself at start-up), so a list finds the handlers of all
// of them when it is made: a signal first raised in the middle of a match (a first
// death, the first horror) then makes no list of its own there.
using SignalListMaker = void (*)(const SystemList&);
bool RegisterSignal(SignalListMaker make);
const std::vector<SignalListMaker>& RegisteredSignals();
template <class I>
struct SignalRegistration {
  static void Make(const SystemList& list);
  static inline const bool registered = RegisterSignal(&Make);
};
}  // namespace detail

class SystemList {
 public:
  explicit SystemList(std::vector<std::unique_ptr<SystemBase>> systems);

  int Count() const { return int(systems_.size()); }
  SystemBase& At(int index) const { return *systems_[size_t(index)]; }
  // The place of the first system of type S, or -1.
  template <class S>
  int IndexOf() const {
    for (size_t i = 0; i < systems_.size(); ++i)
      if (dynamic_cast<const S*>(systems_[i].get())) return int(i);
    return -1;
  }

  // Systems implementing signal interface I, in list order: (index, handler).
  // Found once per list and interface (every raise of a signal asks), so
  // the common answer is two loads, inline.
  template <class I>
  const std::vector<std::pair<int, I*>>& HandlersOf() const {
    static_cast<void>(&detail::SignalRegistration<I>::registered);
    const size_t slot = size_t(detail::SignalSlot<I>());
    if (slot < handlerCache_.size() && handlerCache_[slot])
      return *static_cast<const std::vector<std::pair<int, I*>>*>(handlerCache_[slot].get());
    return FindHandlers<I>(slot);
  }

 private:
  template <class I>
  [[gnu::noinline]] const std::vector<std::pair<int, I*>>& FindHandlers(size_t slot) const {
    if (slot >= handlerCache_.size()) handlerCache_.resize(slot + 1);
    auto list = std::make_shared<std::vector<std::pair<int, I*>>>();
    for (size_t i = 0; i < systems_.size(); ++i)
      if (auto* h = dynamic_cast<I*>(systems_[i].get())) list->emplace_back(int(i), h);
    handlerCache_[slot] = list;
    return *list;
  }

  template <class I>
  friend struct detail::SignalRegistration;

  std::vector<std::unique_ptr<SystemBase>> systems_;
  mutable std::vector<std::shared_ptr<void>> handlerCache_;
};

template <class I>
void detail::SignalRegistration<I>::Make(const SystemList& list) {
  const size_t slot = size_t(SignalSlot<I>());
  if (slot >= list.handlerCache_.size() || !list.handlerCache_[slot]) list.template FindHandlers<I>(slot);
}

}  // namespace ht

// Frame's templates that need the system list.
#include "platform/simengine/frame.h"

namespace ht {

template <class I, class... P, class... A>
void Frame::Signal(void (I::*handler)(Frame&, P...), A&&... args) {
  if (!context_ || !context_->systems) return;
  for (const auto& [index, system] : context_->systems->template HandlersOf<I>()) {
    if (SystemIsEnabled(index)) (system->*handler)(*this, args...);
  }
}

template <class S>
void Frame::SystemDisable() {
  if (context_ && context_->systems) {
    int i = context_->systems->template IndexOf<S>();
    if (i >= 0) SystemDisable(i);
  }
}

template <class S>
bool Frame::SystemIsEnabled() const {
  if (!context_ || !context_->systems) return false;
  int i = context_->systems->template IndexOf<S>();
  return i >= 0 && SystemIsEnabled(i);
}

}  // namespace ht

#include "platform/simengine/component_signals.h"
