// RecycledBlocks<T>: an allocator for std::allocate_shared whose freed blocks wait in a
// list of their own type for the next object made, instead of going back to the heap.
// The engine's objects that come and go every frame of a match (the short-lived view
// objects of shots and impacts, timed sequences' runs, tweens) then allocate nothing
// once their lists hold as many blocks as were alive at once.
//
// A shared object's block is freed only when its last weak reference goes, so a Ref or
// weak_ptr kept to a destroyed object reads that object as gone for as long as it is
// kept: its block is never handed to a later object meanwhile.
//
// Each type's list is shared by every thread (under a lock), lives as long as the
// program and keeps at most kMaxKept blocks (past that a freed block goes to the heap).
//
// RecycledStorage<C>: the same for a container's storage (a string's or a vector's):
// an object that goes keeps its emptied containers' storage there (Keep) and the next
// one takes it (Take) before it first needs room, so the names, child and component
// lists of objects made and ended every few frames take no heap block once warm.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace ht {

template <class T>
class RecycledBlocks {
 public:
  using value_type = T;
  static constexpr std::size_t kMaxKept = 4096;
  static constexpr std::size_t kFirstRoom = 256;

  RecycledBlocks() noexcept = default;
  template <class U>
  RecycledBlocks(const RecycledBlocks<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n == 1) {
      Bin& bin = TheBin();
      std::lock_guard<std::mutex> hold(bin.lock);
      if (!bin.blocks.empty()) {
        void* block = bin.blocks.back();
        bin.blocks.pop_back();
        return static_cast<T*>(block);
      }
    }
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    else
      return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (n == 1) {
      Bin& bin = TheBin();
      std::lock_guard<std::mutex> hold(bin.lock);
      if (bin.blocks.size() < kMaxKept) {
        try {
          // Room for the blocks of a busy frame at once: the list grown one doubling at a
          // time took a heap block of its own whenever more were freed than ever before.
          if (bin.blocks.capacity() == 0) bin.blocks.reserve(kFirstRoom);
          bin.blocks.push_back(block);
          return;
        } catch (const std::bad_alloc&) {
          // no room to keep it: it goes back to the heap
        }
      }
    }
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      ::operator delete(block, std::align_val_t(alignof(T)));
    else
      ::operator delete(block);
  }

  // Blocks waiting in this type's list (for tests).
  static std::size_t KeptCount() {
    Bin& bin = TheBin();
    std::lock_guard<std::mutex> hold(bin.lock);
    return bin.blocks.size();
  }

  friend bool operator==(const RecycledBlocks&, const RecycledBlocks&) noexcept { return true; }

 private:
  struct Bin {
    std::mutex lock;
    std::vector<void*> blocks;
  };
  // Never destroyed: objects may be released during the program's exit, after every
  // static has gone.
  static Bin& TheBin() {
    static Bin* bin = new Bin;
    return *bin;
  }
};

template <class Container>
class RecycledStorage {
 public:
  static constexpr std::size_t kMaxKept = 4096;

  // An empty container with a kept one's storage, or a new empty one.
  static Container Take() {
    Bin& bin = TheBin();
    std::lock_guard<std::mutex> hold(bin.lock);
    if (bin.kept.empty()) return Container();
    Container taken = std::move(bin.kept.back());
    bin.kept.pop_back();
    return taken;
  }
  // Keeps an emptied container's storage (the caller clears it first, so its elements'
  // destructors do not run under the lock); storage a new container has anyway (a
  // string's own room) is not kept.
  static void Keep(Container&& emptied) noexcept {
    if (!emptied.empty() || emptied.capacity() <= Container().capacity()) return;
    Bin& bin = TheBin();
    std::lock_guard<std::mutex> hold(bin.lock);
    if (bin.kept.size() >= kMaxKept) return;
    try {
      if (bin.kept.capacity() == 0) bin.kept.reserve(kMaxKept);
      bin.kept.push_back(std::move(emptied));
    } catch (const std::bad_alloc&) {
      // no room to keep it: its storage goes back to the heap with it
    }
  }

  // Storage waiting in this type's list (for tests).
  static std::size_t KeptCount() {
    Bin& bin = TheBin();
    std::lock_guard<std::mutex> hold(bin.lock);
    return bin.kept.size();
  }

 private:
  struct Bin {
    std::mutex lock;
    std::vector<Container> kept;
  };
  static Bin& TheBin() {
    static Bin* bin = new Bin;  // never destroyed, as RecycledBlocks' lists
    return *bin;
  }
};

// std::make_shared<T>(args...) in recycled blocks.
template <class T, class... Args>
std::shared_ptr<T> MakeRecycled(Args&&... args) {
  return std::allocate_shared<T>(RecycledBlocks<T>(), std::forward<Args>(args)...);
}

}  // namespace ht
