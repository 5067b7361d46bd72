// A walk over the entities holding all of C..., with their components, for
// the rule passes that visit every character every tick:
//
//   ForEachKept<C...>(f, [&](EntityRef e, C&... components) { ... });
//
// A const C (ForEachKept<const Transform3D, CharacterFields>) is handed out
// as const and only read: the walk notes the others alone as written. A
// Noting<C> is handed out as a Noting<C>, read through it and taken for
// writing only where written (Write(), or Write(part) for one member), so
// that only the stripes a tick writes are noted, not every stripe of every
// walked component (each noted stripe is copied into every kept frame):
//
//   ForEachKept<Noting<CharacterFields>>(f, [&](EntityRef e, Noting<CharacterFields> c) {
//     if (c->isKilled) return;
//     c.Write(c->noFireTimer) += dt;  // notes the stripes of noFireTimer only
//   });
//
// A part the callback writes for (nearly) every entity it visits is better
// named with the component, Noting<C, &C::member...>: the walk notes that
// member's stripes for every entity as it starts (one OR per word of the
// written-stripes bitmap, as for a writable component), and the callback
// writes it through Noted<&C::member>() without noting it again, in place of
// a Write(part) at every visit:
//
//   ForEachKept<Noting<CharacterFields, &CharacterFields::noFireTimer>>(f, [&](EntityRef, auto c) {
//     c.template Noted<&CharacterFields::noFireTimer>() += dt;
//   });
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

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/simengine/frame.h"

namespace ht {

// Where a Noting component lies: the storage, its stripes there, its first
// byte's place in the first of them (kNoOffset: not known, so a part's
// write notes every stripe) and, when its stripes set bits of one word of
// the written-stripes bitmap, those bits (else 0). Kept with the walk's
// entries, which serve only the frame they were taken on.
struct NotingPlace {
  static constexpr uint32_t kNoOffset = ~uint32_t{0};
  FrameStorage* storage = nullptr;
  FrameStorage::Span span;
  uint32_t offset = kNoOffset;
  uint64_t bits = 0;
};

namespace kept_selection_detail {
// Notes a span that sets bits of more than one bitmap word: out of line, so
// that a write through a Noting stays a few instructions where its callback is.
[[gnu::noinline]] inline void NoteSpan(FrameStorage& s, FrameStorage::Span span) { s.Note(span); }

// Whether two members (pointers to members, of any types) are the same one.
template <auto A, auto B>
constexpr bool SameMember() {
  if constexpr (std::is_same_v<decltype(A), decltype(B)>) return A == B;
  else return false;
}
}  // namespace kept_selection_detail

// A component a kept walk hands out to read in place, taken for writing
// only by Write: the whole component (every stripe it lies in noted) or one
// part of it (only the stripes that part lies in). A write through it sees
// what the reads before it saw, and reads after it see the write (the same
// words). Used as a walk's component (ForEachKept<Noting<C>>) and as what
// its callback takes. The members named after T (Parts) are noted by the
// walk for every entity before it visits any (see the top of this file):
// Noted<member>() writes one without noting it.
template <class T, auto... Parts>
class Noting {
 public:
  // Two words, so that handing one to a callback costs no more than a reference.
  Noting(const T* component, const NotingPlace& place) : component_(component), place_(&place) {}

  const T& operator*() const { return *component_; }
  const T* operator->() const { return component_; }
  const T* get() const { return component_; }

  [[gnu::always_inline]] T& Write() const {
    if (place_->bits) [[likely]] place_->storage->NoteBits(place_->span.first >> 6, place_->bits);
    else kept_selection_detail::NoteSpan(*place_->storage, place_->span);
    return const_cast<T&>(*component_);
  }
  // `part` is a member (or a member's member) of this component.
  template <class M>
  [[gnu::always_inline]] M& Write(const M& part) const {
    constexpr uint32_t kStripeBytes = FrameStorage::kStripeWords * 8;
    if (sizeof(M) > kStripeBytes || place_->offset == NotingPlace::kNoOffset) {
      Write();
    } else {
      // A part no longer than a stripe lies in one or two.
      constexpr uint32_t kShift = FrameStorage::kStripeShift + 3;  // bytes to stripes
      const uint32_t at = place_->offset + uint32_t(reinterpret_cast<const char*>(&part) -
                                                   reinterpret_cast<const char*>(component_));
      const uint32_t first = place_->span.first + (at >> kShift);
      const uint32_t last = place_->span.first + ((at + uint32_t(sizeof(M)) - 1) >> kShift);
      place_->storage->NoteBits(first >> 6, uint64_t{1} << (first & 63));
      if (last != first) place_->storage->NoteBits(last >> 6, uint64_t{1} << (last & 63));
    }
    return const_cast<M&>(part);
  }
  // One of Parts, noted as written when the walk began.
  template <auto Part>
  [[gnu::always_inline]] auto& Noted() const {
    static_assert((kept_selection_detail::SameMember<Part, Parts>() || ...), "not a part the walk notes");
    using M = std::remove_cvref_t<decltype(component_->*Part)>;
    return const_cast<M&>(component_->*Part);
  }

 private:
  const T* component_;
  const NotingPlace* place_;
};

namespace kept_selection_detail {

inline constexpr uint32_t kNoOffset = NotingPlace::kNoOffset;
// The least room a kept walk's first fill takes.
inline constexpr size_t kFirstEntries = 16;

// The component type a walk's C names, and how it is handed out.
template <class C>
struct Walked {
  using Type = std::remove_const_t<C>;
  using Pointer = C*;
  static constexpr bool kNoted = !std::is_const_v<C>;  // noted as written when a walk starts
  static constexpr bool kNoting = false;
  static constexpr bool kSpanned = kNoted;             // its span kept
  static constexpr bool kParts = false;                // parts noted when a walk starts
};
template <class T, auto... Parts>
struct Walked<Noting<T, Parts...>> {
  using Type = T;
  using Pointer = const T*;
  static constexpr bool kNoted = false;
  static constexpr bool kNoting = true;
  static constexpr bool kSpanned = true;
  static constexpr bool kParts = sizeof...(Parts) > 0;
  // The stripes Parts lie in, of the component at `p` whose place is
  // `place`, gathered in `written` (every stripe of it when where it starts
  // in its stripe is not known).
  static void AddParts(const T* p, const NotingPlace& place, FrameStorage::StripeSet& written) {
    if constexpr (sizeof...(Parts) > 0) {
      if (place.offset == NotingPlace::kNoOffset) {
        written.Add(place.span);
        return;
      }
      constexpr uint32_t kShift = FrameStorage::kStripeShift + 3;  // bytes to stripes
      auto add = [&](const auto& part) {
        const uint32_t at = place.offset + uint32_t(reinterpret_cast<const char*>(&part) -
                                                    reinterpret_cast<const char*>(p));
        written.Add({place.span.first + (at >> kShift),
                     place.span.first + ((at + uint32_t(sizeof(part)) - 1) >> kShift)});
      };
      (add(p->*Parts), ...);
    }
  }
};
template <class C>
using TypeOf = typename Walked<C>::Type;
template <class C>
using PointerOf = typename Walked<C>::Pointer;

// Where the component at `p`, lying in `span`, starts in its first stripe
// (bytes), found from the storage's pages in use; kNoOffset when no page
// holds it.
inline uint32_t OffsetInStripe(const FrameStorage& s, const void* p, FrameStorage::Span span) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  for (uint32_t page = 0; page < uint32_t(FrameStorage::kMaxPages); ++page) {
    const FrameStorage::Ref start = FrameStorage::Ref(page) << FrameStorage::kPageShift;
    if (!s.Holds(start, 1)) break;
    const uintptr_t base = reinterpret_cast<uintptr_t>(s.Words(start));
    if (at < base || (at - base) / 8 >= FrameStorage::kMaxPageWords) continue;
    const FrameStorage::Ref r = start | FrameStorage::Ref((at - base) / 8);
    if (!s.Holds(r, 1) || s.SpanOf(r, 1).first != span.first) continue;
    return uint32_t((at - base) & (FrameStorage::kStripeWords * 8 - 1));
  }
  return kNoOffset;
}

// How the walk hands a component out: a reference, or a Noting.
template <class C>
decltype(auto) HandOut(PointerOf<C> p, const NotingPlace* place) {
  if constexpr (Walked<C>::kNoting) return C(p, *place);
  else return static_cast<C&>(*p);
}

template <class... C>
struct Kept {
  // What a walk reads of each entity it visits. The rest of what is kept of
  // it lies apart (Where, at the same place in `wheres`), read only to tell
  // whether the selection still holds and when a Noting one is written: the
  // walks run over every character a dozen times a tick, each time with
  // their entries pushed out of the caches by the rest of the tick, and a
  // line of entries holds more of them that way.
  struct Entry {
    EntityRef entity;
    std::tuple<PointerOf<C>...> components;
  };
  struct Where {
    // The stripes each writable or Noting one lies in (none for a const
    // one): a copy into the frame may put a component at its old address in
    // a page whose stripes are counted otherwise.
    std::array<FrameStorage::Span, sizeof...(C)> spans;
    // Where each Noting one lies, in the order of C.
    std::array<NotingPlace, ((Walked<C>::kNoting ? 1 : 0) + ... + 0)> places;
  };
  // The place of component I of an entry (null for one not Noting).
  template <size_t I>
  static NotingPlace* PlaceOf(Where& entry) {
    if constexpr (Walked<std::tuple_element_t<I, std::tuple<C...>>>::kNoting) {
      constexpr size_t at = [] {
        constexpr bool noting[] = {Walked<C>::kNoting...};
        size_t n = 0;
        for (size_t i = 0; i < I; ++i) n += noting[i] ? 1 : 0;
        return n;
      }();
      return &entry.places[at];
    } else {
      return nullptr;
    }
  }
  template <size_t I>
  static const NotingPlace* PlaceOf(const Where& entry) {
    return PlaceOf<I>(const_cast<Where&>(entry));
  }
  uint64_t layout = 0;  // layout stamps start at 1
  // The frame it was taken on (or last kept for): to choose which
  // selection to take afresh (the stamp alone says whether one serves a
  // walk), and the one whose storage its Noting places name.
  const Frame* frame = nullptr;
  int readers = 0;      // walks reading `entries` now
  std::vector<Entry> entries;
  std::vector<Where> wheres;  // one for each entry, at its place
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

// A component looked up for the walk: a const one is only read, a writable
// one noted as written, a Noting one kept with its span.
template <class C>
PointerOf<C> Find(Frame& f, EntityRef e, FrameStorage::Span& span) {
  if constexpr (Walked<C>::kNoted) return f.Get<C>(e);
  else if constexpr (Walked<C>::kSpanned) return f.GetKeepingSpan<TypeOf<C>>(e, span);
  else return std::as_const(f).template Get<TypeOf<C>>(e);
}

// A component kept for later walks, with the stripes a writable or Noting
// one lies in (a writable one's gathered in `written`).
template <class C>
PointerOf<C> Keep(Frame& f, EntityRef e, FrameStorage::StripeSet& written, FrameStorage::Span& span,
                  NotingPlace* place) {
  if constexpr (Walked<C>::kSpanned) {
    PointerOf<C> p = f.GetKeepingSpan<TypeOf<C>>(e, span);
    if constexpr (Walked<C>::kNoted) {
      written.Add(span);
    } else if (p) {
      place->storage = &f.Heap().Storage();
      place->span = span;
      place->offset = OffsetInStripe(*place->storage, p, span);
      place->bits = FrameStorage::BitsInOneWord(span);
      Walked<C>::AddParts(p, *place, written);
    }
    return p;
  } else {
    return std::as_const(f).template Get<TypeOf<C>>(e);
  }
}

// Whether e holds its C at `kept`, in the stripes `span` (a writable or
// Noting one).
template <class C>
bool HeldAt(Frame& f, EntityRef e, const TypeOf<C>* kept, const FrameStorage::Span& span) {
  if constexpr (Walked<C>::kSpanned) {
    FrameStorage::Span now;
    return f.GetKeepingSpan<TypeOf<C>>(e, now) == kept && now.first == span.first && now.last == span.last;
  } else {
    return std::as_const(f).template Get<TypeOf<C>>(e) == kept;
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
  if (!((size_t(f.ComponentCount<TypeOf<C>>()) == n) || ...)) return false;
  for (size_t k = 0; k < n; ++k) {
    const typename Kept<C...>::Entry& entry = kept.entries[k];
    const typename Kept<C...>::Where& where = kept.wheres[k];
    const bool same = [&]<size_t... I>(std::index_sequence<I...>) {
      return (HeldAt<C>(f, entry.entity, std::get<I>(entry.components), where.spans[I]) && ...);
    }(std::index_sequence_for<C...>{});
    if (!same) return false;
  }
  return true;
}

// The entry of e as kept now, added to `kept`, its writable components'
// stripes noted in `written`.
template <class... C>
void Take(Frame& f, EntityRef e, Kept<C...>& kept) {
  typename Kept<C...>::Entry& entry = kept.entries.emplace_back();
  typename Kept<C...>::Where& where = kept.wheres.emplace_back();
  entry.entity = e;
  [&]<size_t... I>(std::index_sequence<I...>) {
    entry.components = std::tuple<PointerOf<C>...>{
        Keep<C>(f, e, kept.written, where.spans[I], Kept<C...>::template PlaceOf<I>(where))...};
  }(std::index_sequence_for<C...>{});
}

// Calls fn with e's components when e still holds every C (a Noting one's
// part noted as its whole: where it starts in its stripe is not worked out
// for one visit; so are the parts it names, before the call).
template <class... C, class Fn>
void VisitLooked(Frame& f, EntityRef e, Fn& fn) {
  std::array<NotingPlace, sizeof...(C)> places{};
  for (NotingPlace& place : places) place.storage = &f.Heap().Storage();
  [&]<size_t... I>(std::index_sequence<I...>) {
    const std::tuple<PointerOf<C>...> found{Find<C>(f, e, places[I].span)...};
    if (((std::get<I>(found) != nullptr) && ...)) {
      ((Walked<C>::kParts ? places[I].storage->Note(places[I].span) : void()), ...);
      fn(e, HandOut<C>(std::get<I>(found), &places[I])...);
    }
  }(std::index_sequence_for<C...>{});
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
      for (EntityRef e : f.Filter<kept_selection_detail::TypeOf<C>...>()) kept_selection_detail::VisitLooked<C...>(f, e, fn);
      return;
    }
  }
  pair.last = at;
  Kept& kept = pair.kept[at];
  if (kept.layout != layout) {
    kept.layout = 0;  // until the entries are complete
    // A first walk takes its room even when it finds none (an empty list
    // is still held until a holder comes, in the middle of a match).
    if (kept.entries.capacity() == 0 || !kept_selection_detail::StillHeld(f, kept)) {
      kept.entries.clear();
      kept.wheres.clear();
      kept.written.Clear();
      // Room for twice them all at once (a first fill grew the list entry by
      // entry, and a kind of a few, the projectiles in flight, grows through
      // a match), at least for kFirstEntries and made at the first walk
      // though it finds none (a kind first met in the middle of a match),
      // else twice the room before, as pushing would; the written stripes'
      // list the same, a word an entry for each component a walk writes or
      // notes.
      const EntitySelection selection = f.Filter<kept_selection_detail::TypeOf<C>...>();
      if (kept.entries.capacity() < std::max<size_t>(selection.size(), 1)) {
        kept.entries.reserve(std::max({kept_selection_detail::kFirstEntries, 2 * selection.size(), 2 * kept.entries.capacity()}));
        kept.wheres.reserve(kept.entries.capacity());
      }
      constexpr size_t kWritten =
          ((kept_selection_detail::Walked<C>::kNoted || kept_selection_detail::Walked<C>::kParts ? 1 : 0) + ...);
      if (kept.written.Room() < kWritten * kept.entries.capacity())
        kept.written.Reserve(kWritten * kept.entries.capacity());
      for (EntityRef e : selection) kept_selection_detail::Take<C...>(f, e, kept);
    } else if (kept.frame != &f) {
      // The same pages, now another frame's (frames swapped or moved): the
      // Noting places name that frame's storage from here on.
      for (typename Kept::Where& where : kept.wheres)
        for (NotingPlace& place : where.places) place.storage = &f.Heap().Storage();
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
  const typename Kept::Where* where = kept.wheres.data();
  for (; entry != end; ++entry, ++where) {
    const EntityRef e = entry->entity;
    [&]<size_t... I>(std::index_sequence<I...>) {
      fn(e, kept_selection_detail::HandOut<C>(std::get<I>(entry->components), Kept::template PlaceOf<I>(*where))...);
    }(std::index_sequence_for<C...>{});
    if (f.Layout() != layout) {
      ++entry;
      break;
    }
  }
  // The callback changed the layout: the rest may have lost a component.
  for (; entry != end; ++entry) kept_selection_detail::VisitLooked<C...>(f, entry->entity, fn);
}

}  // namespace ht
