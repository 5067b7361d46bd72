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
// - Writes are noted per stripe of kStripeWords words: every writable
//   address comes from Write() (or from a span noted with Note() each time
//   an address kept by the owner is handed out for writing), so the storage
//   knows which stripes changed since a point. A copy into a storage that
//   holds an earlier copy of the same source moves only the stripes either
//   side wrote since (see operator=). The marks are not state: never
//   copied, hashed or written.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/simengine/byte_stream.h"

namespace ht {

// Built with HT_CHECK_STORAGE_COPIES (the sanitizer build), every copy is
// checked as under CheckedCopies, and a miss aborts.
#if defined(HT_CHECK_STORAGE_COPIES)
inline constexpr bool kCheckEveryCopy = true;
#else
inline constexpr bool kCheckEveryCopy = false;
#endif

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
  // the same size; only the used words of each page are copied. When this
  // storage holds an earlier copy of o's content, with the same pages, only
  // the stripes o or this storage wrote since are copied.
  FrameStorage& operator=(const FrameStorage& o);
  // Trades everything with o, the write notes too (each side's copies and
  // history go with its content); allocates nothing and moves no word of a
  // page (a move would also reset the moved-from side's notes, so swapping
  // through three moves does several times the work).
  void swap(FrameStorage& o) noexcept;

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

  // Reading a block's words.
  const uint64_t* Words(Ref r) const {
    return pages_[r >> kPageShift].get() + (r & (kMaxPageWords - 1));
  }
  // Writing [r, r + words): the stripes it covers are noted as written.
  uint64_t* Write(Ref r, uint64_t words) {
    Note(SpanOf(r, words));
    return MutableWords(r);
  }

  // ---- write notes (not state) ----------------------------------------------
  static constexpr uint32_t kStripeShift = 5;
  static constexpr uint32_t kStripeWords = uint32_t{1} << kStripeShift;  // 256 bytes
  // Stripes [first, last] of the storage, counted over its pages in order;
  // first > last for none.
  struct Span {
    uint32_t first = 1;
    uint32_t last = 0;
  };
  // The stripes of [r, r + words) (none for 0 words). Stays right while the
  // storage keeps its pages: an owner may keep it with an address it keeps.
  Span SpanOf(Ref r, uint64_t words) const {
    if (words == 0) return {};
    const uint32_t base = stripeBase_[r >> kPageShift];
    const uint32_t at = r & (kMaxPageWords - 1);
    return {base + (at >> kStripeShift), base + uint32_t((at + words - 1) >> kStripeShift)};
  }
  // Names where the pages lie and how big they are: while it stays, an
  // address in a page in use lies in the same stripes (a page added after
  // the others leaves their stripes as they were). Renewed when a page at
  // some place is made anew (other capacity) and when the pages go to or
  // come from another storage (a move, a swap: it goes with them).
  uint64_t PagesStamp() const { return pagesStamp_; }
  // Stripes gathered as the words of the written-stripes bitmap they set,
  // so that many spans kept by one owner are noted with a few operations.
  class StripeSet {
   public:
    void Clear() { words_.clear(); }
    // Room for `words` bitmap words (a span within one word adds one).
    void Reserve(size_t words) { words_.reserve(words); }
    size_t Room() const { return words_.capacity(); }
    void Add(Span s) {
      for (uint32_t i = s.first; i <= s.last; i = (i | 63) + 1) {
        const uint32_t last = std::min(s.last, i | 63);
        const uint64_t bits = (~uint64_t{0} << (i & 63)) & (~uint64_t{0} >> (63 - (last & 63)));
        if (!words_.empty() && words_.back().first == i >> 6) words_.back().second |= bits;
        else words_.push_back({i >> 6, bits});
      }
    }

   private:
    friend class FrameStorage;
    std::vector<std::pair<uint32_t, uint64_t>> words_;  // (bitmap word, its bits)
  };
  void Note(const StripeSet& set) {
    uint64_t* const bits = written_.data();
    for (const auto& [word, mask] : set.words_) bits[word] |= mask;
  }

  // A span's bits in the written-stripes bitmap when it lies in one of its
  // words (word span.first / 64), else 0; an owner keeping the span may keep
  // these too and note them with NoteBits, one OR.
  static uint64_t BitsInOneWord(Span s) {
    if (s.first > s.last || (s.first >> 6) != (s.last >> 6)) return 0;
    return (~uint64_t{0} << (s.first & 63)) & (~uint64_t{0} >> (63 - (s.last & 63)));
  }
  void NoteBits(uint32_t word, uint64_t bits) { written_.data()[word] |= bits; }

  // ---- reading the write notes ----------------------------------------------
  // A point in this storage's writes, for a reader that keeps what it read
  // in some words from one look to the next: Unwritten(point, span) is true
  // only when no stripe of the span can have been written since the point.
  // The notes count by mark (a copy from or into the storage starts the
  // next), so a write under the mark the point was taken in counts even when
  // it came before the point. A copy into the storage that moves only the
  // stripes either side wrote (a rollback's restore) counts those stripes as
  // written, so a point taken before it holds for the rest; content replaced
  // as a whole (a full copy into the storage, a restore, a move of other
  // content into it) and a point older than the notes reach back count as
  // written.
  struct WritePoint {
    uint64_t lineage = 0;
    uint32_t mark = 0;
  };
  WritePoint Point() const { return {lineage_, writeMark_}; }
  bool Unwritten(WritePoint since, Span s) const;
  // Starts the next mark, as a copy does, so that a point taken now holds
  // for the writes before it: for a reader that looks again on a storage
  // no copy went from or into since its last point (a pass over the bitmap;
  // copies from or into the storage older than the notes reach back are
  // then made in full). A write is noted when its address is handed out, so
  // no address handed out before the new mark may be written after it (as
  // for a copy).
  void StartMark() { BumpMark(); }
  // For a reader asking of many spans at once: words [first, last] of the
  // bitmap of the stripes written since the point (word w into out[w -
  // first]; a span's bits there are BitsInOneWord's); false when the notes
  // cannot tell.
  bool WrittenWordsSince(WritePoint since, uint32_t first, uint32_t last, uint64_t* out) const;

  // Notes the stripes as written (an address kept by its owner is being
  // handed out for writing): a few bit operations, whatever the span.
  void Note(Span s) {
    if (s.first > s.last) return;
    uint64_t* const bits = written_.data();
    uint32_t w = s.first >> 6;
    const uint32_t lastWord = s.last >> 6;
    const uint64_t head = ~uint64_t{0} << (s.first & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - (s.last & 63));
    if (w == lastWord) {
      bits[w] |= head & tail;
      return;
    }
    bits[w] |= head;
    while (++w < lastWord) bits[w] = ~uint64_t{0};
    bits[lastWord] |= tail;
  }

  // While one lives on this thread, every copy that moves only written
  // stripes is compared word for word with its source afterwards; a copy
  // that differs counts as a miss (CheckedCopyMisses) and is made again in
  // full. For tests and the sanitizer build (where a miss also aborts):
  // a miss means some write did not pass Write() or Note().
  class CheckedCopies {
   public:
    CheckedCopies() : was_(checked_) { checked_ = true; }
    ~CheckedCopies() { checked_ = was_; }
    CheckedCopies(const CheckedCopies&) = delete;
    CheckedCopies& operator=(const CheckedCopies&) = delete;

   private:
    bool was_;
  };
  static uint64_t CheckedCopyMisses() { return checkedMisses_; }
  // For the frame's other copiers of noted writes (noted_records.h):
  // whether copies on this thread are checked now, and a miss one found
  // (counted; in the sanitizer build it aborts, saying `what`).
  static bool ChecksCopies() { return checked_; }
  static void CountCheckedMiss(const char* what);
  // Copies on this thread that moved only written stripes, and the words
  // those moved against the words their sources used (tests, benchmarks).
  static uint64_t StripedCopies() { return stripedCopies_; }
  static uint64_t StripedCopyWordsMoved() { return stripedMoved_; }
  static uint64_t StripedCopyWordsUsed() { return stripedUsed_; }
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
  uint64_t* MutableWords(Ref r) { return pages_[r >> kPageShift].get() + (r & (kMaxPageWords - 1)); }
  // Puts the write notes in step with the pages: one mark per stripe of
  // every page in use, all of them cleared; the storage's content then
  // counts as new (no copy of it is known any more).
  void ResetNotes();
  // Whether this storage holds a copy of o that only stripes either side
  // noted since differ from, with the same pages.
  bool HoldsEarlierCopyOf(const FrameStorage& o) const;
  // Copies them, and notes them as written under the present mark.
  bool CopyNotedStripes(const FrameStorage& o);
  void CopyAll(const FrameStorage& o);
  // Whether this storage's words and heads are o's (checked copies).
  bool SameWords(const FrameStorage& o) const;
  // The next write mark: the stripes written under the present one go to
  // the history. Past the last mark the notes start again under a new
  // lineage (so no copy of the old content is trusted).
  void BumpMark() const;
  // ORs into `out` the stripes written under marks `mark` and later; false
  // when the history no longer reaches back that far.
  bool OrWrittenSince(uint32_t mark, uint64_t* out) const;
  static uint64_t NewLineage();
  static uint32_t StripesOf(uint32_t pageWords) { return (pageWords + kStripeWords - 1) >> kStripeShift; }
  static inline thread_local bool streamed_ = false;  // a StreamedCopies lives
  static inline thread_local bool checked_ = kCheckEveryCopy;  // a CheckedCopies lives
  static inline thread_local uint64_t checkedMisses_ = 0;
  static inline thread_local uint64_t stripedCopies_ = 0;
  static inline thread_local uint64_t stripedMoved_ = 0;
  static inline thread_local uint64_t stripedUsed_ = 0;

  // State: the pages in use and their heads (those past pageCount_ are
  // zero), and the free lists.
  int pageCount_ = 0;
  std::array<PageHead, kMaxPages> heads_{};
  std::array<Ref, kClasses> freeHeads_ = MakeEmptyFreeHeads();
  // Pages made so far (those past pageCount_ are zero, kept for reuse).
  std::vector<std::unique_ptr<uint64_t[]>> pages_;
  std::vector<uint32_t> pageWords_;  // capacity of each made page

  // Write notes (not state). lineage_ names this storage's content: it is
  // renewed whenever the content is replaced as a whole (a full copy into
  // it, a restore) and moves with the content; a copy of noted stripes
  // notes what it moved instead. writeMark_ goes up at each copy
  // made from or into this storage; written_ is the bitmap of the stripes
  // written under the present mark, history_ that of each of the last
  // kMarksKept marks (mark m in slot m % kMarksKept), valid for the marks
  // from historyFrom_ on. A copy older than that, or one across a change of
  // pages, is made in full.
  static constexpr uint32_t kMarksKept = 32;
  mutable uint64_t lineage_ = NewLineage();
  mutable uint32_t writeMark_ = 1;
  mutable uint32_t historyFrom_ = 1;
  mutable std::vector<uint64_t> written_;
  mutable std::vector<uint64_t> history_;
  std::vector<uint32_t> stripeBase_;  // first stripe of each page in use
  uint64_t pagesStamp_ = NewLineage();  // see PagesStamp()
  // As a copy: the lineage it was copied from, that source's mark at the
  // copy, and this storage's own mark just after it.
  uint64_t copiedFrom_ = 0;
  uint32_t copiedAtMark_ = 0;
  uint32_t ownMarkAfterCopy_ = 0;

  static constexpr std::array<Ref, kClasses> MakeEmptyFreeHeads() {
    std::array<Ref, kClasses> a{};
    for (auto& r : a) r = kNoBlock;
    return a;
  }
};

}  // namespace ht
