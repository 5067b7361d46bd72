// One frame's storage area: every component chunk, entity-to-slot map, free
// slot list, tick-heap collection and player record of a frame lives in it,
// as blocks cut from a few large pages.
//
// Copying a frame copies its pages (the used part of each) and checksumming
// it hashes them, so both cost a few large moves instead of one per
// collection. For that the layout is part of the state: where each block
// sits follows only from the frame's own history (allocation is first fit
// over the pages in order, freed blocks are reused last-freed-first by size
// class), so a copy, a restored snapshot and a frame that went through the
// same ticks all place every block alike.
//
// - A block is named by a Ref: its page in the top 8 bits, its offset in
//   8-byte words in the low 24 bits. kNoBlock names none.
// - Pages never move, so a pointer into a block stays valid until the block
//   is freed or the whole storage is replaced (a copy or a restore into it).
// - Every word that no block holds is zero, and so is every freed block but
//   for its first word (the link to the next free block of its class).
// - Blocks come in two kinds: exact-size ones, never freed (component
//   chunks, which only grow by adding chunks), and blocks of a size class,
//   freed when their owner grows, and reused by the next one of that class.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/simengine/byte_stream.h"

namespace ht {

class FrameStorage {
 public:
  using Ref = uint32_t;
  static constexpr Ref kNoBlock = ~Ref{0};
  static constexpr int kMaxPages = 256;
  static constexpr int kPageShift = 24;
  static constexpr uint32_t kMaxPageWords = uint32_t{1} << kPageShift;
  // All pages together hold at most 64 MB: far beyond a match, and a bound
  // on what a corrupt snapshot can make a restore allocate.
  static constexpr uint64_t kMaxTotalWords = uint64_t{1} << 23;
  static constexpr uint32_t kFirstPageWords = 2048;  // 16 KB
  // Block sizes: 1, 2, 3, 4, 6, 8, 12, 16, ... words (powers of two and
  // the halfway steps), up to a whole page.
  static constexpr int kClasses = 2 * kPageShift;

  FrameStorage() = default;
  FrameStorage(const FrameStorage& o) { *this = o; }
  // A moved-from storage is empty.
  FrameStorage(FrameStorage&& o) noexcept { *this = std::move(o); }
  FrameStorage& operator=(FrameStorage&& o) noexcept;
  // Takes o's state, reusing the pages this storage has where they are of
  // the same size; only the used words of each page are copied.
  FrameStorage& operator=(const FrameStorage& o);

  // A zeroed block of `words` words that is never freed; kNoBlock when the
  // storage is full (pages at their limit).
  Ref AllocateExact(uint32_t words);
  // A zeroed block of ClassWords(sizeClass) words; kNoBlock when the
  // storage is full.
  Ref Allocate(uint32_t sizeClass);
  // Gives a block of a class back; its words go back to zero.
  void Free(Ref block, uint32_t sizeClass);
  // The smallest class whose blocks hold `words` words (kClasses when none).
  static uint32_t ClassFor(uint64_t words);
  static uint64_t ClassWords(uint32_t sizeClass) {
    if (sizeClass == 0) return 1;
    return sizeClass & 1 ? uint64_t{1} << ((sizeClass + 1) / 2) : uint64_t{3} << (sizeClass / 2 - 1);
  }

  uint64_t* Words(Ref r) { return pages_[r >> kPageShift].get() + (r & (kMaxPageWords - 1)); }
  const uint64_t* Words(Ref r) const {
    return pages_[r >> kPageShift].get() + (r & (kMaxPageWords - 1));
  }
  // Whether [r, r + words) lies inside the used part of a page.
  bool Holds(Ref r, uint64_t words) const;

  // While one lives on this thread, copies write their pages with stores
  // that go past the processor's caches: for a copy kept for later (a
  // predicted tick waiting for its input to be confirmed) that the next
  // ticks do not read, so it does not push out of the caches what they do.
  // Only how the words move changes, never what arrives.
  class StreamedCopies {
   public:
    StreamedCopies() : was_(streamed_) { streamed_ = true; }
    ~StreamedCopies() { streamed_ = was_; }
    StreamedCopies(const StreamedCopies&) = delete;
    StreamedCopies& operator=(const StreamedCopies&) = delete;

   private:
    bool was_;
  };

  // The bytes in use: the words of every page up to its last block.
  size_t UsedBytes() const;

  void Serialize(ByteWriter& out) const;
  // Reads a storage written by Serialize; false (and the reader failed) on
  // a malformed one. Its blocks are checked by their owners (Claims).
  bool Deserialize(ByteReader& in);
  void Hash(StateHasher& h) const;

  // The blocks of a restored storage, claimed one by one by their owners:
  // Disjoint() fails on a block outside the used part of its page or
  // overlapping another, so no two owners can write the same words.
  class Claims {
   public:
    explicit Claims(const FrameStorage& s) : storage_(s) {}
    // Claims [r, r + words); false when it lies outside the used pages.
    bool Claim(Ref r, uint64_t words);
    // Claims every block on the free lists; false on a list that leaves the
    // pages or runs longer than they could hold (a loop).
    bool ClaimFreeLists();
    // True when no two claimed blocks overlap (call once, after every claim).
    bool Disjoint();

   private:
    const FrameStorage& storage_;
    std::vector<std::pair<uint64_t, uint64_t>> spans_;  // [start, end) in global words
  };

 private:
  struct PageHead {
    uint32_t words = 0;  // capacity
    uint32_t used = 0;   // words below the first never-used one
  };
  uint64_t* NewPageFor(uint32_t words, int& page);
  static inline thread_local bool streamed_ = false;  // a StreamedCopies lives

  // State: the pages in use and their heads (those past pageCount_ are
  // zero), and the free lists.
  int pageCount_ = 0;
  std::array<PageHead, kMaxPages> heads_{};
  std::array<Ref, kClasses> freeHeads_ = MakeEmptyFreeHeads();
  // Pages made so far (those past pageCount_ are zero, kept for reuse).
  std::vector<std::unique_ptr<uint64_t[]>> pages_;
  std::vector<uint32_t> pageWords_;  // capacity of each made page

  static constexpr std::array<Ref, kClasses> MakeEmptyFreeHeads() {
    std::array<Ref, kClasses> a{};
    for (auto& r : a) r = kNoBlock;
    return a;
  }
};

}  // namespace ht
