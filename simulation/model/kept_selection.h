// A walk over the entities holding all of C..., with their components, for
// the rule passes that visit every character every tick:
//
//   ForEachKept<C...>(f, [&](EntityRef e, C&... components) { ... });
//
// does exactly what
//
//   for (EntityRef e : f.Filter<C...>())
//     if (every C of e is still there) fn(e, *f.Get<C>(e)...);
//
// does (the selection as it stood when the walk began, by ascending index;
// an entity that lost one of C or was destroyed during the walk is skipped,
// one that gained them is not visited), without copying the selection or
// looking each component up.
//
// The selection and the components' addresses are kept per thread, with the
// frame's layout stamp they were taken at. A stamp names one layout of one
// frame in the process (a copy, move or restore gets a new one), and while it
// holds no component was added or removed and no entity destroyed, so every
// kept address is still the component's own. Not state: a walk on any other
// stamp (another frame, a rollback, a copy) takes the selection afresh, and
// one whose callback changed the layout looks the rest of its entities up.
// A walk nested in another's callback never retakes the entries the outer
// one is reading: on another stamp it walks a Filter of its own.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/simengine/frame.h"

namespace ht {

namespace kept_selection_detail {

template <class... C>
struct Kept {
  struct Entry {
    EntityRef entity;
    std::tuple<C*...> components;
  };
  uint64_t layout = 0;  // layout stamps start at 1
  int readers = 0;      // walks reading `entries` now
  std::vector<Entry> entries;
};

template <class... C>
Kept<C...>& KeptOf() {
  static thread_local Kept<C...> kept;
  return kept;
}

// Calls fn(e, C&...) when e still holds every C.
template <class... C, class Fn>
void VisitLooked(Frame& f, EntityRef e, Fn& fn) {
  const std::tuple<C*...> found{f.Get<C>(e)...};
  std::apply([&](C*... p) {
    if (((p != nullptr) && ...)) fn(e, *p...);
  }, found);
}

}  // namespace kept_selection_detail

template <class... C, class Fn>
void ForEachKept(Frame& f, Fn&& fn) {
  using Kept = kept_selection_detail::Kept<C...>;
  Kept& kept = kept_selection_detail::KeptOf<C...>();
  const uint64_t layout = f.Layout();
  if (kept.layout != layout) {
    if (kept.readers > 0) {
      for (EntityRef e : f.Filter<C...>()) kept_selection_detail::VisitLooked<C...>(f, e, fn);
      return;
    }
    kept.entries.clear();
    kept.layout = 0;  // until the entries are complete
    for (EntityRef e : f.Filter<C...>()) kept.entries.push_back({e, {f.Get<C>(e)...}});
    kept.layout = layout;
  }
  struct Reading {
    int& readers;
    explicit Reading(int& r) : readers(r) { ++readers; }
    ~Reading() { --readers; }
  } reading(kept.readers);
  const typename Kept::Entry* entry = kept.entries.data();
  const typename Kept::Entry* const end = entry + kept.entries.size();
  for (; entry != end; ++entry) {
    const EntityRef e = entry->entity;
    std::apply([&](C*... p) { fn(e, *p...); }, entry->components);
    if (f.Layout() != layout) {
      ++entry;
      break;
    }
  }
  // The callback changed the layout: the rest may have lost a component.
  for (; entry != end; ++entry) kept_selection_detail::VisitLooked<C...>(f, entry->entity, fn);
}

}  // namespace ht
