// A frame's tables of plain records (its entity table and component pool
// records, the tick heap's collection table) in a vector that notes which
// of its stripes were written, so that copying it into a vector that holds
// an earlier copy of the same source moves only the stripes either side
// wrote since: as the frame's storage moves only its written words
// (frame_storage.h), a predicted tick's kept copy moves only the records
// that tick changed.
//
// - Reads go through the const accessors. Every write goes through Write(i)
//   (or push_back, resize, Assign), which stamps the record's stripe with
//   the vector's clock; a reference it returns must not be kept across a
//   copy from or into the vector.
// - The clock goes up at each copy made from or into the vector. A copy
//   records its source's lineage and clock, so the next copy from the same
//   source finds what changed by the stamps alone: the source's stamps past
//   its clock at that copy, the target's own from its clock just after it.
//   No history is kept, so none runs out, however long ago the copy was.
// - The stamps, clocks and lineages are notes, not state: never compared,
//   hashed or written. Content replaced as a whole (a copy into it, an
//   Assign) gets a new lineage, so no copy of the old content is trusted.
//   A move takes the notes with the records.
// - While FrameStorage::CheckedCopies lives (or in the sanitizer build), a
//   copy that moved only noted stripes is compared with its source and made
//   again in full on a difference, which counts as a checked miss.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/simengine/frame_storage.h"

namespace ht {

class NotedRecordsBase {
 public:
  // Copies on this thread that moved only noted stripes, and the bytes they
  // moved (tests, benchmarks).
  static uint64_t StripedCopies() { return stripedCopies_; }
  static uint64_t StripedCopyBytesMoved() { return stripedBytes_; }

 protected:
  static uint64_t NewLineage() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  static inline thread_local uint64_t stripedCopies_ = 0;
  static inline thread_local uint64_t stripedBytes_ = 0;
};

template <class T, size_t kStripeRecords>
class NotedRecords : public NotedRecordsBase {
  static_assert(std::is_trivially_copyable_v<T> && kStripeRecords > 0);

 public:
  NotedRecords() = default;
  NotedRecords(const NotedRecords& o) { *this = o; }
  NotedRecords(NotedRecords&& o) noexcept { *this = std::move(o); }
  NotedRecords& operator=(const NotedRecords& o);
  NotedRecords& operator=(NotedRecords&& o) noexcept;
  // Trades the records and their notes with o (nothing allocated).
  void swap(NotedRecords& o) noexcept {
    items_.swap(o.items_);
    stamps_.swap(o.stamps_);
    std::swap(lineage_, o.lineage_);
    std::swap(clock_, o.clock_);
    std::swap(copiedFrom_, o.copiedFrom_);
    std::swap(copiedAtClock_, o.copiedAtClock_);
    std::swap(ownClockAfterCopy_, o.ownClockAfterCopy_);
  }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T* data() const { return items_.data(); }
  const T& operator[](size_t i) const { return items_[i]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + items_.size(); }

  // Record i for writing: its stripe is noted.
  T& Write(size_t i) {
    stamps_[i / kStripeRecords] = clock_;
    return items_[i];
  }
  void push_back(const T& value) {
    items_.push_back(value);
    Stamp(items_.size() - 1, items_.size());
  }
  void resize(size_t n) {
    const size_t had = items_.size();
    items_.resize(n);
    if (n > had) Stamp(had, n);
  }
  // Room for n records and their stamps (nothing noted).
  void reserve(size_t n) {
    items_.reserve(n);
    stamps_.reserve(StripesFor(n));
  }
  // Replaces the whole content (a restore).
  void Assign(std::vector<T>&& items) {
    items_ = std::move(items);
    stamps_.assign(StripesFor(items_.size()), clock_);
    lineage_ = NewLineage();
    copiedFrom_ = 0;
  }

 private:
  static size_t StripesFor(size_t n) { return (n + kStripeRecords - 1) / kStripeRecords; }
  // Notes records [from, to), the stamps growing to cover them.
  void Stamp(size_t from, size_t to) {
    const size_t stripes = StripesFor(to);
    if (stamps_.size() < stripes) stamps_.resize(stripes, 0);
    for (size_t s = from / kStripeRecords; s < stripes; ++s) stamps_[s] = clock_;
  }
  // Copies the stripes either side wrote since this vector's copy of o
  // (and every stripe reaching past what this vector held); the vectors
  // then hold the same records.
  void CopyNotedStripes(const NotedRecords& o);

  std::vector<T> items_;
  // The clock at each stripe's last write; room for every stripe of items_.
  std::vector<uint64_t> stamps_;
  uint64_t lineage_ = NewLineage();
  mutable uint64_t clock_ = 1;  // a copy from a const source still moves it on
  // As a copy: the lineage it was copied from, that source's clock at the
  // copy, and this vector's own clock just after it.
  uint64_t copiedFrom_ = 0;
  uint64_t copiedAtClock_ = 0;
  uint64_t ownClockAfterCopy_ = 0;
};

template <class T, size_t K>
void NotedRecords<T, K>::CopyNotedStripes(const NotedRecords& o) {
  const size_t had = items_.size();
  const size_t n = o.items_.size();
  items_.resize(n);
  const size_t stripes = StripesFor(n);
  if (stamps_.size() < stripes) stamps_.resize(stripes, 0);
  auto copy = [&](size_t from, size_t to) {
    std::memcpy(items_.data() + from, o.items_.data() + from, (to - from) * sizeof(T));
    stripedBytes_ += (to - from) * sizeof(T);
  };
  // Records from `had` on are new here, whatever their stamps say: every
  // stripe from the first reaching past `had` is copied; the stripes below
  // it only as their stamps say (tested without branching: most are not).
  const size_t fresh = n > had ? had / K : stripes;
  const uint64_t* const theirs = o.stamps_.data();
  const uint64_t* const mine = stamps_.data();
  const uint64_t since = copiedAtClock_, ownSince = ownClockAfterCopy_;
  auto stamped = [&](size_t s) { return (theirs[s] > since) | (mine[s] >= ownSince); };
  bool tail = fresh < stripes;  // the new records are still to copy
  for (size_t s = 0; s < fresh;) {
    if (!stamped(s)) {
      ++s;
      continue;
    }
    const size_t first = s;
    while (s < fresh && stamped(s)) ++s;
    if (s < fresh) {
      copy(first * K, s * K);
    } else {
      copy(first * K, n);  // on into the new records, if any
      tail = false;
    }
  }
  if (tail) copy(fresh * K, n);
  ++stripedCopies_;
}

template <class T, size_t K>
NotedRecords<T, K>& NotedRecords<T, K>::operator=(const NotedRecords& o) {
  if (this == &o) return *this;
  if (copiedFrom_ == o.lineage_) {
    CopyNotedStripes(o);
    if (FrameStorage::ChecksCopies() &&
        (items_.size() != o.items_.size() ||
         (!items_.empty() && std::memcmp(items_.data(), o.items_.data(), items_.size() * sizeof(T)) != 0))) {
      FrameStorage::CountCheckedMiss("a copy of a frame's written records differs from its source");
      items_ = o.items_;
    }
  } else {
    items_ = o.items_;
    // No stamp reaches this copy's clock from here on: every stripe counts
    // as unwritten since it.
    if (stamps_.size() < StripesFor(items_.size())) stamps_.resize(StripesFor(items_.size()), 0);
  }
  lineage_ = NewLineage();
  copiedFrom_ = o.lineage_;
  copiedAtClock_ = o.clock_++;
  ownClockAfterCopy_ = ++clock_;
  return *this;
}

template <class T, size_t K>
NotedRecords<T, K>& NotedRecords<T, K>::operator=(NotedRecords&& o) noexcept {
  if (this == &o) return *this;
  // The room this vector had goes to o (frames are swapped by moves, which
  // must not allocate).
  items_.swap(o.items_);
  stamps_.swap(o.stamps_);
  lineage_ = o.lineage_;
  clock_ = o.clock_;
  copiedFrom_ = o.copiedFrom_;
  copiedAtClock_ = o.copiedAtClock_;
  ownClockAfterCopy_ = o.ownClockAfterCopy_;
  o.items_.clear();
  o.lineage_ = NewLineage();
  o.copiedFrom_ = 0;
  return *this;
}

}  // namespace ht
