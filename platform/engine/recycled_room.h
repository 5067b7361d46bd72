// Room made ahead in the recycled lists (recycled_blocks.h): the objects a match makes
// and ends every few frames (its shots' and impacts' views) reach their most alive at
// once only as its fights grow, and each new most would take its blocks from the heap
// in the middle of the match. Made ahead where the match's views are built, the lists
// already hold them.
//
//   KeepRoomFor<T>(n)   the list MakeRecycled<T> (and GameObject::AddComponent<T>) takes
//                       from holds at least n blocks (at most RecycledBlocks' kMaxKept)
//   RoomFor<T>()        blocks waiting there
//   KeepStorageFor<C>(n, room)   RecycledStorage<C> holds at least n containers, each
//                       new one made with room for `room` elements
//
// MakeRecycled<T> takes its block from the list of its shared_ptr's block type (the
// object with its counts), which the standard library names: with a library this
// does not know both do nothing (RoomFor says 0) and objects take their blocks as before.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "platform/engine/recycled_blocks.h"

namespace ht {

namespace recycled_room_detail {
#if defined(__GLIBCXX__)
template <class T>
using SharedBlock = std::_Sp_counted_ptr_inplace<T, RecycledBlocks<T>, __gnu_cxx::__default_lock_policy>;
inline constexpr bool kKnown = true;
#elif defined(_LIBCPP_VERSION)
template <class T>
using SharedBlock = std::__shared_ptr_emplace<T, RecycledBlocks<T>>;
inline constexpr bool kKnown = true;
#else
template <class T>
using SharedBlock = T;
inline constexpr bool kKnown = false;
#endif
}  // namespace recycled_room_detail

template <class T>
std::size_t RoomFor() {
  if constexpr (!recycled_room_detail::kKnown) return 0;
  return RecycledBlocks<recycled_room_detail::SharedBlock<T>>::KeptCount();
}

template <class T>
void KeepRoomFor(std::size_t count) {
  if constexpr (recycled_room_detail::kKnown) {
    using Block = recycled_room_detail::SharedBlock<T>;
    using Blocks = RecycledBlocks<Block>;
    Blocks blocks;
    // Blocks from the heap as RecycledBlocks takes them (so it can give them back).
    for (std::size_t kept = Blocks::KeptCount(), wanted = std::min(count, Blocks::kMaxKept); kept < wanted; ++kept) {
      if constexpr (alignof(Block) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        blocks.deallocate(static_cast<Block*>(::operator new(sizeof(Block), std::align_val_t(alignof(Block)))), 1);
      else
        blocks.deallocate(static_cast<Block*>(::operator new(sizeof(Block))), 1);
    }
  }
}

template <class Container>
void KeepStorageFor(std::size_t count, std::size_t room) {
  using Kept = RecycledStorage<Container>;
  for (std::size_t kept = Kept::KeptCount(), wanted = std::min(count, Kept::kMaxKept); kept < wanted; ++kept) {
    Container made;
    made.reserve(room);
    Kept::Keep(std::move(made));
  }
}

}  // namespace ht
