#include "platform/simengine/frame_storage.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

namespace {
// memcpy, but with stores that bypass the caches where the target is
// 16-byte aligned (pages are) and the processor has them.
void StreamWords(uint64_t* to, const uint64_t* from, size_t words) {
  size_t w = 0;
#if defined(__SSE2__)
  if ((reinterpret_cast<uintptr_t>(to) & 15) == 0) {
    for (; w + 8 <= words; w += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + w));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + w + 2));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + w + 4));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + w + 6));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + w), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + w + 2), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + w + 4), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + w + 6), d);
    }
    _mm_sfence();
  }
#endif
  std::memcpy(to + w, from + w, (words - w) * 8);
}

uint64_t Global(FrameStorage::Ref r) {
  return (uint64_t(r >> FrameStorage::kPageShift) << FrameStorage::kPageShift) |
         (r & (FrameStorage::kMaxPageWords - 1));
}
}  // namespace

uint32_t FrameStorage::ClassFor(uint64_t words) {
  if (words <= 2) return words <= 1 ? 0 : 1;
  if (words > kMaxPageWords) return kClasses;
  // 2^(b-1) < words <= 2^b: the halfway class 3 * 2^(b-2) or 2^b.
  const uint32_t b = uint32_t(std::bit_width(words - 1));
  return words <= (uint64_t{3} << (b - 2)) ? 2 * (b - 1) : 2 * b - 1;
}

uint64_t FrameStorage::NewLineage() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void FrameStorage::ResetNotes() {
  lineage_ = NewLineage();
  writeMark_ = 1;
  historyFrom_ = 1;
  copiedFrom_ = 0;
  stripeBase_.resize(size_t(pageCount_));
  uint32_t stripes = 0;
  for (int p = 0; p < pageCount_; ++p) {
    stripeBase_[size_t(p)] = stripes;
    stripes += StripesOf(heads_[size_t(p)].words);
  }
  written_.assign((stripes + 63) / 64, 0);
  // Slots are read only for marks from historyFrom_ on, each written when
  // its mark ends, so what they hold now is never read.
  history_.resize(size_t(kMarksKept) * written_.size());
}

void FrameStorage::BumpMark() const {
  std::copy(written_.begin(), written_.end(), history_.begin() + ptrdiff_t((writeMark_ % kMarksKept) * written_.size()));
  std::fill(written_.begin(), written_.end(), 0);
  if (++writeMark_ == UINT32_MAX) {
    lineage_ = NewLineage();
    writeMark_ = 1;
    historyFrom_ = 1;
  }
  if (writeMark_ - historyFrom_ > kMarksKept) historyFrom_ = writeMark_ - kMarksKept;
}

bool FrameStorage::OrWrittenSince(uint32_t mark, uint64_t* out) const {
  if (mark < historyFrom_ || mark > writeMark_) return false;
  const size_t words = written_.size();
  for (size_t w = 0; w < words; ++w) out[w] |= written_[w];
  for (uint32_t m = mark; m < writeMark_; ++m) {
    const uint64_t* h = history_.data() + size_t(m % kMarksKept) * words;
    for (size_t w = 0; w < words; ++w) out[w] |= h[w];
  }
  return true;
}

bool FrameStorage::WrittenWordsSince(WritePoint since, uint32_t first, uint32_t last, uint64_t* out) const {
  const size_t words = written_.size();
  if (since.lineage != lineage_ || since.mark < historyFrom_ || since.mark > writeMark_ || first > last ||
      last >= words)
    return false;
  const size_t n = last - first + 1;
  std::copy_n(written_.data() + first, n, out);
  for (uint32_t m = since.mark; m < writeMark_; ++m) {
    const uint64_t* h = history_.data() + size_t(m % kMarksKept) * words + first;
    for (size_t w = 0; w < n; ++w) out[w] |= h[w];
  }
  return true;
}

bool FrameStorage::Unwritten(WritePoint since, Span s) const {
  if (since.lineage != lineage_ || since.mark < historyFrom_ || since.mark > writeMark_) return false;
  if (s.first > s.last) return true;
  const size_t words = written_.size();
  const uint32_t firstWord = s.first >> 6, lastWord = s.last >> 6;
  if (lastWord >= words) return false;
  const uint64_t head = ~uint64_t{0} << (s.first & 63);
  const uint64_t tail = ~uint64_t{0} >> (63 - (s.last & 63));
  auto clear = [&](const uint64_t* bits) {
    if (firstWord == lastWord) return (bits[firstWord] & head & tail) == 0;
    if (bits[firstWord] & head || bits[lastWord] & tail) return false;
    for (uint32_t w = firstWord + 1; w < lastWord; ++w)
      if (bits[w]) return false;
    return true;
  };
  if (!clear(written_.data())) return false;
  for (uint32_t m = since.mark; m < writeMark_; ++m)
    if (!clear(history_.data() + size_t(m % kMarksKept) * words)) return false;
  return true;
}

bool FrameStorage::HoldsEarlierCopyOf(const FrameStorage& o) const {
  if (copiedFrom_ != o.lineage_ || pageCount_ != o.pageCount_) return false;
  for (int p = 0; p < pageCount_; ++p)
    if (heads_[size_t(p)].words != o.heads_[size_t(p)].words) return false;
  return true;
}

void FrameStorage::CopyAll(const FrameStorage& o) {
  const int oldCount = pageCount_;
  for (int p = 0; p < o.pageCount_; ++p) {
    const uint32_t words = o.heads_[size_t(p)].words;
    uint32_t oldUsed = p < oldCount ? heads_[size_t(p)].used : 0;
    if (size_t(p) >= pages_.size()) {
      pages_.push_back(std::make_unique<uint64_t[]>(words));
      pageWords_.push_back(words);
      oldUsed = 0;
    } else if (pageWords_[size_t(p)] != words) {
      pages_[size_t(p)] = std::make_unique<uint64_t[]>(words);
      pageWords_[size_t(p)] = words;
      pagesStamp_ = NewLineage();
      oldUsed = 0;
    }
    const uint32_t used = o.heads_[size_t(p)].used;
    if (streamed_) StreamWords(pages_[size_t(p)].get(), o.pages_[size_t(p)].get(), used);
    else std::memcpy(pages_[size_t(p)].get(), o.pages_[size_t(p)].get(), size_t(used) * 8);
    if (oldUsed > used)
      std::memset(pages_[size_t(p)].get() + used, 0, size_t(oldUsed - used) * 8);
  }
  // Pages this storage had beyond o's become spare: back to zero.
  for (int p = o.pageCount_; p < oldCount; ++p)
    std::memset(pages_[size_t(p)].get(), 0, size_t(heads_[size_t(p)].used) * 8);
  std::copy(o.heads_.begin(), o.heads_.begin() + o.pageCount_, heads_.begin());
  if (oldCount > o.pageCount_) std::fill(heads_.begin() + o.pageCount_, heads_.begin() + oldCount, PageHead{});
  pageCount_ = o.pageCount_;
  freeHeads_ = o.freeHeads_;
  ResetNotes();
}

namespace {
// The next run of set bits at or after `from` and before `end`: [first,
// stop); false when there is none.
bool NextRun(const uint64_t* bits, uint32_t from, uint32_t end, uint32_t& first, uint32_t& stop) {
  uint32_t s = from;
  while (s < end) {
    const uint64_t w = bits[s >> 6] >> (s & 63);
    if (w != 0) {
      s += uint32_t(std::countr_zero(w));
      break;
    }
    s = (s | 63) + 1;
  }
  if (s >= end) return false;
  first = s;
  while (s < end) {
    const uint64_t clear = ~bits[s >> 6] >> (s & 63);
    if (clear != 0) {
      s += uint32_t(std::countr_zero(clear));
      break;
    }
    s = (s | 63) + 1;
  }
  stop = std::min(s, end);
  return true;
}
}  // namespace

// The pages are alike, and every word outside the stripes either side
// wrote since the copy is what it was then on both: those stripes are all
// that can differ. Stripes past both sides' used words are zero on both.
// False (nothing copied) when either side's history does not reach back.
// The runs are short and scattered, so they go by plain memcpy even when
// copies are streamed: fencing non-temporal stores run by run costs more
// than the cache space the few lines take.
bool FrameStorage::CopyNotedStripes(const FrameStorage& o) {
  static thread_local std::vector<uint64_t> changed;
  changed.assign(written_.size(), 0);
  if (!o.OrWrittenSince(copiedAtMark_ + 1, changed.data()) || !OrWrittenSince(ownMarkAfterCopy_, changed.data()))
    return false;
  for (int p = 0; p < pageCount_; ++p) {
    const uint32_t capacity = heads_[size_t(p)].words;
    const uint32_t used = std::max(heads_[size_t(p)].used, o.heads_[size_t(p)].used);
    const uint32_t base = stripeBase_[size_t(p)];
    const uint32_t end = base + ((used + kStripeWords - 1) >> kStripeShift);
    stripedUsed_ += o.heads_[size_t(p)].used;
    uint64_t* const to = pages_[size_t(p)].get();
    const uint64_t* const from = o.pages_[size_t(p)].get();
    uint32_t first = 0, stop = 0;
    for (uint32_t s = base; NextRun(changed.data(), s, end, first, stop); s = stop) {
      const uint32_t at = (first - base) << kStripeShift;
      const uint32_t words = std::min(capacity, (stop - base) << kStripeShift) - at;
      stripedMoved_ += words;
      std::memcpy(to + at, from + at, size_t(words) * 8);
    }
  }
  std::copy(o.heads_.begin(), o.heads_.begin() + o.pageCount_, heads_.begin());
  freeHeads_ = o.freeHeads_;
  // Every other word is what it was: a reader's point taken before the copy
  // still tells them apart, and a copy made of this storage before moves
  // these along with what this storage wrote.
  for (size_t w = 0; w < written_.size(); ++w) written_[w] |= changed[w];
  return true;
}

bool FrameStorage::SameWords(const FrameStorage& o) const {
  if (pageCount_ != o.pageCount_ || freeHeads_ != o.freeHeads_) return false;
  for (int p = 0; p < pageCount_; ++p) {
    const PageHead& a = heads_[size_t(p)];
    const PageHead& b = o.heads_[size_t(p)];
    if (a.words != b.words || a.used != b.used ||
        std::memcmp(pages_[size_t(p)].get(), o.pages_[size_t(p)].get(), size_t(a.words) * 8) != 0)
      return false;
  }
  return true;
}

void FrameStorage::CountCheckedMiss(const char* what) {
  ++checkedMisses_;
  if (kCheckEveryCopy) {
    std::fprintf(stderr, "%s (a write was not noted)\n", what);
    std::abort();
  }
}

FrameStorage& FrameStorage::operator=(const FrameStorage& o) {
  if (this == &o) return *this;
  if (HoldsEarlierCopyOf(o) && CopyNotedStripes(o)) {
    ++stripedCopies_;
    if (checked_ && !SameWords(o)) {
      CountCheckedMiss("frame storage: a copy of written stripes differs from its source");
      CopyAll(o);
    }
  } else {
    CopyAll(o);
  }
  // This storage now holds o as of o's present mark: o's later writes come
  // after it, and so do this storage's own.
  copiedFrom_ = o.lineage_;
  copiedAtMark_ = o.writeMark_;
  o.BumpMark();
  BumpMark();
  ownMarkAfterCopy_ = writeMark_;
  return *this;
}

FrameStorage& FrameStorage::operator=(FrameStorage&& o) noexcept {
  if (this == &o) return *this;
  // Heads past a page count are zero, so only the used ones move.
  std::copy(o.heads_.begin(), o.heads_.begin() + o.pageCount_, heads_.begin());
  if (pageCount_ > o.pageCount_) std::fill(heads_.begin() + o.pageCount_, heads_.begin() + pageCount_, PageHead{});
  std::fill(o.heads_.begin(), o.heads_.begin() + o.pageCount_, PageHead{});
  pageCount_ = o.pageCount_;
  freeHeads_ = o.freeHeads_;
  pages_ = std::move(o.pages_);
  pageWords_ = std::move(o.pageWords_);
  pagesStamp_ = o.pagesStamp_;
  o.pagesStamp_ = NewLineage();
  // The notes go with the content they describe.
  lineage_ = o.lineage_;
  writeMark_ = o.writeMark_;
  historyFrom_ = o.historyFrom_;
  written_.swap(o.written_);
  history_.swap(o.history_);
  stripeBase_.swap(o.stripeBase_);
  copiedFrom_ = o.copiedFrom_;
  copiedAtMark_ = o.copiedAtMark_;
  ownMarkAfterCopy_ = o.ownMarkAfterCopy_;
  o.pageCount_ = 0;
  o.freeHeads_ = MakeEmptyFreeHeads();
  o.pages_.clear();
  o.pageWords_.clear();
  o.ResetNotes();
  return *this;
}

void FrameStorage::swap(FrameStorage& o) noexcept {
  // Heads past both page counts are zero on both sides.
  const int heads = std::max(pageCount_, o.pageCount_);
  std::swap_ranges(heads_.begin(), heads_.begin() + heads, o.heads_.begin());
  std::swap(pageCount_, o.pageCount_);
  // Through a copy: std::swap of the arrays trades them entry by entry.
  const std::array<Ref, kClasses> freeHeads = freeHeads_;
  freeHeads_ = o.freeHeads_;
  o.freeHeads_ = freeHeads;
  pages_.swap(o.pages_);
  pageWords_.swap(o.pageWords_);
  std::swap(pagesStamp_, o.pagesStamp_);
  std::swap(lineage_, o.lineage_);
  std::swap(writeMark_, o.writeMark_);
  std::swap(historyFrom_, o.historyFrom_);
  written_.swap(o.written_);
  history_.swap(o.history_);
  stripeBase_.swap(o.stripeBase_);
  std::swap(copiedFrom_, o.copiedFrom_);
  std::swap(copiedAtMark_, o.copiedAtMark_);
  std::swap(ownMarkAfterCopy_, o.ownMarkAfterCopy_);
}

// A new page is twice the last one (the first is kFirstPageWords), or as
// big as the block it is made for.
uint64_t* FrameStorage::NewPageFor(uint32_t words, int& page) {
  if (pageCount_ == kMaxPages) return nullptr;
  uint64_t capacity = pageCount_ == 0 ? kFirstPageWords : uint64_t(heads_[size_t(pageCount_ - 1)].words) * 2;
  capacity = std::max<uint64_t>(capacity, std::bit_ceil(uint64_t(words)));
  capacity = std::min<uint64_t>(capacity, kMaxPageWords);
  uint64_t total = 0;
  for (int p = 0; p < pageCount_; ++p) total += heads_[size_t(p)].words;
  if (words > capacity || total + capacity > kMaxTotalWords) return nullptr;
  page = pageCount_++;
  if (size_t(page) >= pages_.size()) {
    pages_.push_back(std::make_unique<uint64_t[]>(size_t(capacity)));
    pageWords_.push_back(uint32_t(capacity));
  } else if (pageWords_[size_t(page)] != capacity) {
    pages_[size_t(page)] = std::make_unique<uint64_t[]>(size_t(capacity));
    pageWords_[size_t(page)] = uint32_t(capacity);
    pagesStamp_ = NewLineage();
  }
  heads_[size_t(page)] = {uint32_t(capacity), 0};
  // No copy made before has this page, and the history's bitmaps change
  // shape: a copy from or into this storage across it is made in full.
  const uint32_t stripes = page == 0 ? 0 : stripeBase_[size_t(page - 1)] + StripesOf(heads_[size_t(page - 1)].words);
  stripeBase_.push_back(stripes);
  written_.resize((stripes + StripesOf(uint32_t(capacity)) + 63) / 64, 0);
  history_.resize(size_t(kMarksKept) * written_.size(), 0);
  historyFrom_ = writeMark_ + 1;
  return pages_[size_t(page)].get();
}

FrameStorage::Ref FrameStorage::AllocateExact(uint32_t words) {
  if (words == 0) words = 1;
  int page = -1;
  for (int p = 0; p < pageCount_; ++p) {
    if (heads_[size_t(p)].words - heads_[size_t(p)].used >= words) {
      page = p;
      break;
    }
  }
  if (page < 0 && !NewPageFor(words, page)) return kNoBlock;
  PageHead& head = heads_[size_t(page)];
  const Ref r = (Ref(page) << kPageShift) | head.used;
  head.used += words;
  return r;
}

FrameStorage::Ref FrameStorage::Allocate(uint32_t sizeClass) {
  if (sizeClass >= uint32_t(kClasses)) return kNoBlock;
  Ref& head = freeHeads_[sizeClass];
  if (head != kNoBlock) {
    const Ref r = head;
    uint64_t* w = Write(r, 1);
    head = Ref(w[0]);
    w[0] = 0;
    return r;
  }
  return AllocateExact(uint32_t(ClassWords(sizeClass)));
}

void FrameStorage::Free(Ref block, uint32_t sizeClass) {
  if (block == kNoBlock) return;
  uint64_t* w = Write(block, ClassWords(sizeClass));
  std::memset(w, 0, size_t(ClassWords(sizeClass)) * 8);
  w[0] = freeHeads_[sizeClass];
  freeHeads_[sizeClass] = block;
}

bool FrameStorage::Holds(Ref r, uint64_t words) const {
  const uint32_t page = r >> kPageShift;
  return r != kNoBlock && page < uint32_t(pageCount_) &&
         uint64_t(r & (kMaxPageWords - 1)) + words <= heads_[page].used;
}

size_t FrameStorage::UsedBytes() const {
  size_t n = 0;
  for (int p = 0; p < pageCount_; ++p) n += size_t(heads_[size_t(p)].used) * 8;
  return n;
}

void FrameStorage::Serialize(ByteWriter& out) const {
  out.Write(uint32_t(pageCount_));
  out.WriteBytes(heads_.data(), size_t(pageCount_) * sizeof(PageHead));
  out.WriteBytes(freeHeads_.data(), sizeof freeHeads_);
  for (int p = 0; p < pageCount_; ++p)
    out.WriteBytes(pages_[size_t(p)].get(), size_t(heads_[size_t(p)].used) * 8);
}

bool FrameStorage::Deserialize(ByteReader& in) {
  const uint32_t count = in.Read<uint32_t>();
  if (!in.Ok() || count > uint32_t(kMaxPages)) {
    in.Fail("frame storage: bad page count");
    return false;
  }
  FrameStorage loaded;
  loaded.pageCount_ = int(count);
  in.ReadBytes(loaded.heads_.data(), count * sizeof(PageHead));
  in.ReadBytes(loaded.freeHeads_.data(), sizeof loaded.freeHeads_);
  uint64_t total = 0, used = 0;
  for (uint32_t p = 0; p < count && in.Ok(); ++p) {
    const PageHead& h = loaded.heads_[p];
    total += h.words;
    used += h.used;
    if (h.words < kFirstPageWords || h.words > kMaxPageWords || !std::has_single_bit(h.words) ||
        h.used > h.words || total > kMaxTotalWords || used * 8 > in.Remaining()) {
      in.Fail("frame storage: bad page");
      return false;
    }
    // Each page the storage makes is at least twice the one before (NewPageFor), so a
    // run's storage has a dozen pages at most. Many small pages would leave a restored
    // storage unable to take any larger block while it looks far from full.
    if (p > 0 && h.words < 2 * uint64_t(loaded.heads_[p - 1].words)) {
      in.Fail("frame storage: page " + std::to_string(p) + " is smaller than twice the page before it");
      return false;
    }
  }
  if (!in.Ok()) return false;
  for (uint32_t p = 0; p < count; ++p) {
    const PageHead& h = loaded.heads_[p];
    loaded.pages_.push_back(std::make_unique<uint64_t[]>(h.words));
    loaded.pageWords_.push_back(h.words);
    in.ReadBytes(loaded.pages_.back().get(), size_t(h.used) * 8);
  }
  if (!in.Ok()) return false;
  loaded.ResetNotes();
  *this = std::move(loaded);
  return true;
}

void FrameStorage::Hash(StateHasher& h) const {
  h.Add(uint32_t(pageCount_));
  h.AddBytes(heads_.data(), size_t(pageCount_) * sizeof(PageHead));
  h.AddBytes(freeHeads_.data(), sizeof freeHeads_);
  for (int p = 0; p < pageCount_; ++p)
    h.AddBytes(pages_[size_t(p)].get(), size_t(heads_[size_t(p)].used) * 8);
}

bool FrameStorage::Claims::Claim(Ref r, uint64_t words) {
  if (!storage_.Holds(r, words)) return false;
  spans_.push_back({Global(r), Global(r) + words});
  return true;
}

bool FrameStorage::Claims::ClaimFreeLists() {
  const uint64_t usedWords = storage_.UsedBytes() / 8;
  for (uint32_t c = 0; c < uint32_t(kClasses); ++c) {
    const uint64_t words = ClassWords(c);
    uint64_t steps = 0;
    for (Ref r = storage_.freeHeads_[c]; r != kNoBlock;) {
      if (++steps * words > usedWords || !Claim(r, words)) return false;
      // A free block is handed out as zeroed: only its link may be set.
      const uint64_t* w = storage_.Words(r);
      for (uint64_t k = 1; k < words; ++k)
        if (w[k] != 0) return false;
      const uint64_t next = storage_.Words(r)[0];
      if (next > kNoBlock) return false;
      r = Ref(next);
    }
  }
  return true;
}

bool FrameStorage::Claims::Disjoint() {
  std::sort(spans_.begin(), spans_.end());
  for (size_t i = 1; i < spans_.size(); ++i)
    if (spans_[i].first < spans_[i - 1].second) return false;
  return true;
}

}  // namespace ht
