// A walk over the entities holding all of C..., with their components, for
// the rule passes that visit every character every tick:
//
//   ForEachKept<C...>(f, [&](EntityRef e, C&... components) { ... });
//
// A const C (ForEachKept<const Transform3D, CharacterFields>) is handed out
// as const and only read: the walk notes the others alone as written.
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
// kept address is still the component's own. Not state: a walk on a stamp
// neither of its two kept selections holds (a rollback's copy, a changed
// layout) takes the selection afresh in place of the one last taken on the
// same frame (whose layout is gone), else of the one used less lately, and
// one whose callback changed the layout looks the rest of its entities up.
// Two are kept because a predicted session takes turns between two frames
// each frame (the verified tick, then the prediction): with one, the
// verified frame's walks retook their selections every tick though its
// layout seldom changes from one tick to the next. A walk nested in
// another's callback never retakes the entries an outer one is reading: when
// both selections are being read, it walks a Filter of its own.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/simengine/frame.h"

namespace ht {

namespace kept_selection_detail {

template <class... C>
struct Kept {
  struct Entry {
    EntityRef entity;
    std::tuple<C*...> components;
    // The stripes each writable one lies in (none for a const one): a copy
    // into the frame may put a component at its old address in a page
    // whose stripes are counted otherwise.
    std::array<FrameStorage::Span, sizeof...(C)> spans;
  };
  uint64_t layout = 0;  // layout stamps start at 1
  // The frame it was taken on: only to choose which selection to take
  // afresh (the stamp alone says whether one serves a walk).
  const Frame* frame = nullptr;
  int readers = 0;      // walks reading `entries` now
  std::vector<Entry> entries;
  // Where the writable components lie in the frame's storage: noted as
  // written once a walk (the frame knows which of its stripes changed only
  // from such notes, and uses them only when it is next copied, between
  // ticks, so noting before the visits is as good as at each).
  FrameStorage::StripeSet written;
};

// The two selections of one kind of walk; `last` is the one a walk used last.
template <class... C>
struct KeptPair {
  Kept<C...> kept[2];
  int last = 0;
};

template <class... C>
KeptPair<C...>& KeptOf() {
  static thread_local KeptPair<C...> pair;
  return pair;
}

// A component looked up for the walk: a const one is only read.
template <class T>
T* Find(Frame& f, EntityRef e) {
  if constexpr (std::is_const_v<T>) return std::as_const(f).template Get<std::remove_const_t<T>>(e);
  else return f.Get<T>(e);
}

// A component kept for later walks, with the stripes a writable one lies in.
template <class T>
T* Keep(Frame& f, EntityRef e, FrameStorage::StripeSet& written, FrameStorage::Span& span) {
  if constexpr (std::is_const_v<T>) {
    return std::as_const(f).template Get<std::remove_const_t<T>>(e);
  } else {
    T* p = f.GetKeepingSpan<T>(e, span);
    written.Add(span);
    return p;
  }
}

// Whether e holds a T at `kept`, in the stripes `span` (a writable one).
template <class T>
bool HeldAt(Frame& f, EntityRef e, const T* kept, const FrameStorage::Span& span) {
  if constexpr (std::is_const_v<T>) {
    return std::as_const(f).template Get<std::remove_const_t<T>>(e) == kept;
  } else {
    FrameStorage::Span now;
    return f.GetKeepingSpan<T>(e, now) == kept && now.first == span.first && now.last == span.last;
  }
}

// Whether the selection Filter<C...> would take now is `kept`'s, each
// component where it was kept. It is when each kept entity still holds
// every C at its kept address and some C has no holder beside them (its
// count, which counts every entry of its map, is the number kept): then no
// other entity holds all of C, and the order by index is the one kept. A
// layout often changes by what the walk does not look at (a projectile
// made or spent), and a rollback's copy puts the same layout in the same
// storage: the walk then keeps its selection instead of taking it afresh.
template <class... C>
bool StillHeld(Frame& f, const Kept<C...>& kept) {
  const size_t n = kept.entries.size();
  if (!((size_t(f.ComponentCount<std::remove_const_t<C>>()) == n) || ...)) return false;
  for (const typename Kept<C...>::Entry& entry : kept.entries) {
    const bool same = [&]<size_t... I>(std::index_sequence<I...>) {
      return (HeldAt<C>(f, entry.entity, std::get<I>(entry.components), entry.spans[I]) && ...);
    }(std::index_sequence_for<C...>{});
    if (!same) return false;
  }
  return true;
}

// The entry of e as kept now, its writable components' stripes noted in `written`.
template <class... C>
typename Kept<C...>::Entry Take(Frame& f, EntityRef e, FrameStorage::StripeSet& written) {
  typename Kept<C...>::Entry entry{e, {}, {}};
  [&]<size_t... I>(std::index_sequence<I...>) {
    entry.components = std::tuple<C*...>{Keep<C>(f, e, written, entry.spans[I])...};
  }(std::index_sequence_for<C...>{});
  return entry;
}

// Calls fn(e, C&...) when e still holds every C.
template <class... C, class Fn>
void VisitLooked(Frame& f, EntityRef e, Fn& fn) {
  const std::tuple<C*...> found{Find<C>(f, e)...};
  std::apply([&](C*... p) {
    if (((p != nullptr) && ...)) fn(e, *p...);
  }, found);
}

}  // namespace kept_selection_detail

template <class... C, class Fn>
void ForEachKept(Frame& f, Fn&& fn) {
  using Kept = kept_selection_detail::Kept<C...>;
  kept_selection_detail::KeptPair<C...>& pair = kept_selection_detail::KeptOf<C...>();
  const uint64_t layout = f.Layout();
  int at = pair.kept[0].layout == layout ? 0 : pair.kept[1].layout == layout ? 1 : -1;
  if (at < 0) {
    // Taken in place of one kept for this frame (a layout it no longer
    // has), else of the one used less lately; never of one a walk reads.
    auto free = [&](int i) { return pair.kept[i].readers == 0; };
    const int older = pair.last ^ 1;
    if (pair.kept[older].frame == &f && free(older)) at = older;
    else if (pair.kept[pair.last].frame == &f && free(pair.last)) at = pair.last;
    else at = free(older) ? older : free(pair.last) ? pair.last : -1;
    if (at < 0) {
      for (EntityRef e : f.Filter<std::remove_const_t<C>...>()) kept_selection_detail::VisitLooked<C...>(f, e, fn);
      return;
    }
  }
  pair.last = at;
  Kept& kept = pair.kept[at];
  if (kept.layout != layout) {
    kept.layout = 0;  // until the entries are complete
    if (!kept_selection_detail::StillHeld(f, kept)) {
      kept.entries.clear();
      kept.written.Clear();
      for (EntityRef e : f.Filter<std::remove_const_t<C>...>())
        kept.entries.push_back(kept_selection_detail::Take<C...>(f, e, kept.written));
    }
    kept.layout = layout;
    kept.frame = &f;
  }
  f.NoteWritten(kept.written);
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
