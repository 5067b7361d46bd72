// What one match keeps from tick to tick to skip work whose answer it
// already has: kept character moves, static-tree walks and cast answers,
// trigger neighbourhoods. None of it is state (each entry is an exact answer
// kept with everything it was worked out from, so a kept entry and a fresh
// one give the same bits), but it belongs to the match: it lives in the
// match's SimulationContext, beside its systems, and goes when the match
// goes. Two matches on one thread, a match moved to another thread, or a
// match made where a destroyed one lay never see each other's entries.
//
//   Memo<T>(frame)  the frame's match's T (made empty on first use); null for
//                   a frame of no match, whose callers then work afresh.
//
// A copied context starts with no memos of its own (a copy is another
// match); one assigned over drops its memos. One match is advanced by one
// thread at a time, so the memos need no lock.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ht {

class MatchMemos {
 public:
  MatchMemos() = default;
  MatchMemos(const MatchMemos&) {}
  MatchMemos& operator=(const MatchMemos& other) {
    if (this != &other) held_.clear();
    return *this;
  }

  // This match's T, made empty the first time it is asked for.
  template <class T>
  T& Get() const {
    const size_t slot = size_t(SlotOf<T>());
    if (slot >= held_.size()) held_.resize(slot + 1);
    std::unique_ptr<Base>& held = held_[slot];
    if (!held) held = std::make_unique<Held<T>>();
    return static_cast<Held<T>&>(*held).value;
  }
  // The kinds of memo made so far.
  size_t Count() const {
    size_t n = 0;
    for (const auto& h : held_) n += h != nullptr;
    return n;
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Held final : Base {
    T value;
  };
  static int NextSlot();
  template <class T>
  static int SlotOf() {
    static const int slot = NextSlot();
    return slot;
  }
  mutable std::vector<std::unique_ptr<Base>> held_;
};

}  // namespace ht
