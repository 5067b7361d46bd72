#include "platform/simengine/frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/simengine/command.h"
#include "platform/simengine/event.h"

namespace ht {

EventCollector& Frame::DroppedEvents() {
  // Emptied on every use, so it never grows; an event raised here is kept only
  // until the next one is.
  static thread_local EventCollector dropped;
  dropped.Begin(0, true);
  return dropped;
}


int MatchMemos::NextSlot() {
  static std::atomic<int> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

int SimulationContext::NextServiceSlot() {
  static int next = 0;
  return next++;
}

namespace {
// Spare storage of finished selections, for the next ones.
thread_local std::vector<std::vector<EntityRef>> spareSelections;
}  // namespace

namespace {
// Spare selections a match's room makes at once.
constexpr size_t kSpareSelections = 16;

// At least `count` spare selections, each with room for `room`.
void MakeSpareSelections(size_t count, size_t room) {
  if (spareSelections.capacity() < count) spareSelections.reserve(count);
  for (std::vector<EntityRef>& spare : spareSelections)
    if (spare.capacity() < room) spare.reserve(room);
  while (spareSelections.size() < count) {
    spareSelections.emplace_back();
    spareSelections.back().reserve(room);
  }
}
}  // namespace

EntitySelection::EntitySelection() {
  if (!spareSelections.empty()) {
    items_.swap(spareSelections.back());
    spareSelections.pop_back();
  }
}

EntitySelection::~EntitySelection() {
  if (items_.capacity() == 0) return;
  items_.clear();
  // Room for a few selections held at once (each walk inside another's
  // callback holds one more), not grown one at a time.
  if (spareSelections.size() == spareSelections.capacity())
    spareSelections.reserve(std::max<size_t>(16, 2 * spareSelections.capacity()));
  spareSelections.push_back(std::move(items_));
}

int Frame::SelectionCache::NextKind() {
  static std::atomic<int> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

uint64_t LayoutStamp::Next() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Frame::Frame(const SimulationContext* context) {
  // Records written and hashed as bytes.
  static_assert(std::has_unique_object_representations_v<Pool>);
  static_assert(std::has_unique_object_representations_v<PlayerRecord>);
  SetContext(context);
}

void Frame::swap(Frame& o) noexcept {
  std::swap(context_, o.context_);
  std::swap(global_, o.global_);
  gameGlobals_.swap(o.gameGlobals_);
  std::swap(gameGlobalsSize_, o.gameGlobalsSize_);
  entities_.swap(o.entities_);
  freeEntities_.swap(o.freeEntities_);
  std::swap(aliveCount_, o.aliveCount_);
  pools_.swap(o.pools_);
  heap_.swap(o.heap_);
  std::swap(players_, o.players_);
  // The mirrors name the pages, which go with their content; they are
  // dropped anyway, as a move drops them. Kept selections stay with their
  // frame under a layout no longer current.
  layout_.Renew();
  o.layout_.Renew();
  views_.SwapRoom(o.views_);
  std::swap(input_, o.input_);
  std::swap(events_, o.events_);
  std::swap(watchedChanges_, o.watchedChanges_);
}

bool Frame::PoolUnwritten(int typeId, FrameStorage::WritePoint since) const {
  const FrameStorage& s = Storage();
  if (!s.Unwritten(since, FrameStorage::Span{})) return false;
  if (typeId < 0 || size_t(typeId) >= pools_.size()) return true;
  const Pool& p = pools_[size_t(typeId)];
  for (uint32_t c = 0; c < p.chunkCount; ++c)
    if (!s.Unwritten(since, s.SpanOf(p.chunks[c], uint64_t(p.ChunkSlots(c)) * p.strideWords))) return false;
  return true;
}

void Frame::SetContext(const SimulationContext* c) {
  context_ = c;
  uint32_t size = c ? c->gameGlobalsSize : 0;
  if (size != gameGlobalsSize_) {
    gameGlobalsSize_ = size;
    gameGlobals_.assign((size + 7) / 8, 0);
  }
  SyncPoolsWithRegistry();
}

void Frame::SyncPoolsWithRegistry() {
  const auto& reg = ComponentRegistry::Instance();
  while (int(pools_.size()) < reg.Count()) pools_.push_back(Pool::OfSize(reg.Info(int(pools_.size())).size));
  views_.Resize(uint32_t(pools_.size()));
}

namespace {
// A mirror holds at least `entries`. It takes room for its map to reach
// twice the frame's entities (`entities`, counted from the map's start) when
// first made or grown, and at least twice its map and kFirstMirror: a match
// makes entities as it goes (pickups, projectiles) and the types they take
// widen their maps past the frame's last entity at its start, so a mirror
// sized from its map alone grew again and again through the first match.
// Sized so, a mirror grows once each time the match's entities double.
constexpr size_t kFirstMirror = 64;

template <class Viewed>
void GrowMirror(std::vector<Viewed>& mirror, uint32_t entries, size_t entities) {
  if (mirror.size() >= entries) return;
  if (mirror.capacity() < entries) mirror.reserve(std::max({size_t(entries) * 2, kFirstMirror, entities}));
  mirror.resize(entries);
}
}  // namespace

// Each entry as ViewOfSlot makes it, but chunk by chunk: a chunk's slots lie
// a stride apart from its first word, inside one page, so a slot in the
// chunk of the entry before takes neither the chunk arithmetic nor the
// storage's page tables again (every copy or restore drops the mirrors, and
// a rollback frame makes them all again).
void Frame::RefreshView(int typeId) const {
  const Pool& p = pools_[size_t(typeId)];
  PoolView& v = views_.Entry(typeId);
  v.mapBase = p.mapBase;
  v.mapLen = p.mapLen;
  GrowMirror(v.components, p.mapLen, MirrorReach(p));
  const FrameStorage& s = Storage();
  const int32_t* map = p.mapLen ? reinterpret_cast<const int32_t*>(s.Words(p.map)) : nullptr;
  constexpr FrameStorage::Ref kInPage = FrameStorage::kMaxPageWords - 1;
  constexpr uint32_t kShift = FrameStorage::kStripeShift;
  int32_t chunkFirst = 0, chunkEnd = 0;  // the slots of the chunk found last
  uint64_t* page = nullptr;               // its page's first word
  uint32_t chunkAt = 0;                   // its first word's place in the page
  uint32_t pageStripe = 0;                // the page's first stripe
  Viewed* const out = v.components.data();
  for (uint32_t k = 0; k < p.mapLen; ++k) {
    if (!map[k]) {
      out[k] = Viewed{};
      continue;
    }
    const int32_t slot = map[k] - 1;
    if (slot < chunkFirst || slot >= chunkEnd) {
      const size_t c = p.ChunkOf(slot);
      chunkFirst = int32_t(p.ChunkStart(c));
      chunkEnd = chunkFirst + int32_t(p.ChunkSlots(c));
      const FrameStorage::Ref pageRef = p.chunks[c] & ~kInPage;
      page = const_cast<uint64_t*>(s.Words(pageRef));
      pageStripe = s.SpanOf(pageRef, 1).first;
      chunkAt = p.chunks[c] & kInPage;
    }
    const uint32_t at = chunkAt + uint32_t(slot - chunkFirst) * p.strideWords;
    const FrameStorage::Span span{pageStripe + (at >> kShift), pageStripe + ((at + p.strideWords - 1) >> kShift)};
    out[k] = {page + at, HolderOf(p.mapBase + int32_t(k)), span, FrameStorage::BitsInOneWord(span)};
  }
  views_.MarkInUse(v);
  v.lookLen = p.mapLen;
}

const Frame::Viewed& Frame::LookAfterRefresh(int typeId, int32_t index) const {
  RefreshView(typeId);
  return EntryOf(views_.Entry(typeId), index);
}

void Frame::MirrorSlot(int typeId, int32_t index, int32_t slot) {
  PoolView& v = views_.Entry(typeId);
  if (!views_.InUse(v)) return;
  const Pool& p = pools_[size_t(typeId)];
  if (p.mapLen == 0 || p.mapBase != v.mapBase) {
    views_.Drop(typeId);
    return;
  }
  if (p.mapLen > v.mapLen) {
    // Entries past the old end may hold what an earlier, wider map had.
    GrowMirror(v.components, p.mapLen, MirrorReach(p));
    std::fill(v.components.begin() + v.mapLen, v.components.begin() + p.mapLen, Viewed{});
    v.mapLen = p.mapLen;
    v.lookLen = p.mapLen;
  }
  v.components[size_t(index - p.mapBase)] = slot < 0 ? Viewed{} : ViewOfSlot(p, slot, index);
}

void Frame::RemirrorHolder(int32_t index) {
  for (int t = 0; t < int(pools_.size()); ++t) {
    const int32_t slot = SlotOf(pools_[size_t(t)], index);
    if (slot >= 0) MirrorSlot(t, index, slot);
  }
}


namespace {
// Entity slots a copy may change before their holders are looked at one by
// one; past that every mirror is made again.
constexpr size_t kMaxChangedSlots = 64;
}  // namespace

// A rollback restores the verified frame over the prediction every frame,
// and the two mostly hold the same layout: shots and pick-ups come and go,
// the characters' components stay where they were. Making every mirror, kept
// selection and kept list again after each restore costs more than finding,
// before the copy, what it brings back as it was. A mirror's entries follow
// from its pool's map, the holders' slot records, the pool's chunks and the
// pages they lie in; so when the pages stay where they were:
// - a pool whose record, map and holders are alike keeps its mirror;
// - a pool whose map starts at the same entity and whose chunks the copy
//   keeps (it may bring more) keeps its mirror but for the entries whose map
//   entry or holder differs and those past the old end, made again (a shot
//   made or spent changes a few entries of the transforms' mirror);
// - when every pool is alike the layout is the one this frame had, so the
//   frame keeps its stamp, and with it every list kept for the layout.
Frame& Frame::operator=(const Frame& o) {
  if (this == &o) return *this;
  struct Mend {
    int32_t type;
    uint32_t from, to;  // its entries to make again, in `redo`
  };
  static thread_local std::vector<Mend> mends;
  static thread_local std::vector<uint32_t> redo;
  mends.clear();
  redo.clear();
  const bool comparable = pools_.size() == o.pools_.size() && views_.Count() == pools_.size() &&
                          o.views_.Count() == o.pools_.size();
  // A frame none has looked into since its last change of layout (a kept
  // copy of a predicted tick) holds nothing made for its layout: it is not
  // worth the comparing.
  bool lookedInto = false;
  for (uint32_t t = 0; comparable && views_.MayHoldOneInUse() && t < views_.Count() && !lookedInto; ++t)
    lookedInto = views_.InUse(views_.Entry(int(t)));
  bool same = comparable && lookedInto;
  // The pages this frame's storage uses, where they are and their first
  // stripes: every address a mirror keeps lies in one of them.
  constexpr uint32_t kPages = FrameStorage::kMaxPages;
  const uint64_t* pageAt[kPages];
  uint32_t pageStripe[kPages];
  uint32_t pagesBefore = 0;
  if (same) {
    const FrameStorage& mine = Storage();
    const FrameStorage& theirs = o.Storage();
    for (; pagesBefore < kPages && mine.Holds(FrameStorage::Ref(pagesBefore) << FrameStorage::kPageShift, 0);
         ++pagesBefore) {
      const FrameStorage::Ref first = FrameStorage::Ref(pagesBefore) << FrameStorage::kPageShift;
      pageAt[pagesBefore] = mine.Words(first);
      pageStripe[pagesBefore] = mine.SpanOf(first, 1).first;
    }
    int32_t changed[kMaxChangedSlots];
    size_t changedCount = 0;
    bool manyChanged = false;
    int32_t changedLow = INT32_MAX, changedHigh = -1;
    // A slot held on either side lies below that side's table's end: past
    // the other's, the two maps differ there.
    const size_t n = std::min(entities_.size(), o.entities_.size());
    const EntitySlot* const a = entities_.data();
    const EntitySlot* const b = o.entities_.data();
    for (size_t i = 0; i < n && !manyChanged; i += 32) {
      const size_t m = std::min<size_t>(32, n - i);
      if (std::memcmp(a + i, b + i, m * sizeof(EntitySlot)) == 0) continue;
      for (size_t k = i; k < i + m; ++k) {
        if (std::bit_cast<uint64_t>(a[k]) == std::bit_cast<uint64_t>(b[k])) continue;
        if (changedCount == kMaxChangedSlots) {
          manyChanged = true;
          break;
        }
        changed[changedCount++] = int32_t(k);
        changedLow = std::min(changedLow, int32_t(k));
        changedHigh = int32_t(k);
      }
    }
    if (manyChanged) changedHigh = INT32_MAX;  // the slots past the ones listed were not looked at
    const bool recordsAlike = std::memcmp(pools_.data(), o.pools_.data(), pools_.size() * sizeof(Pool)) == 0;
    // Some record differs: the layout is another, and only the pools whose
    // mirrors are in use are worth looking at (to mend them).
    if (!recordsAlike) same = false;
    for (size_t t = 0; t < pools_.size(); ++t) {
      const bool inUse = views_.InUse(views_.Entry(int(t)));
      if (!same && !inUse) continue;
      const Pool& p = pools_[t];
      const Pool& q = o.pools_[t];
      const bool recordAlike = recordsAlike || std::memcmp(&p, &q, sizeof(Pool)) == 0;
      if (!recordAlike) {
        same = false;
        if (!inUse) continue;
        // Mendable: the map starts where it did, and every chunk this side
        // has is the other's (the slots both maps name lie in those).
        if (p.mapLen == 0 || q.mapLen == 0 || p.mapBase != q.mapBase) continue;
        bool chunksKept = true;
        for (uint32_t c = 0; c < std::min(p.chunkCount, q.chunkCount) && chunksKept; ++c)
          chunksKept = p.chunks[c] == q.chunks[c];
        if (!chunksKept) continue;
      }
      const uint32_t from = uint32_t(redo.size());
      bool mendable = true;
      const uint32_t len = std::min(p.mapLen, q.mapLen);
      const int32_t* const mapA = p.mapLen ? reinterpret_cast<const int32_t*>(mine.Words(p.map)) : nullptr;
      const int32_t* const mapB = q.mapLen ? reinterpret_cast<const int32_t*>(theirs.Words(q.map)) : nullptr;
      if (len != 0 && std::memcmp(mapA, mapB, size_t(len) * 4) != 0) {
        same = false;
        if (!inUse) continue;
        // Two entries at a time: a copy changes few.
        uint32_t k = 0;
        for (; k + 2 <= len; k += 2) {
          uint64_t x, y;
          std::memcpy(&x, mapA + k, 8);
          std::memcpy(&y, mapB + k, 8);
          if (x == y) continue;
          if (mapA[k] != mapB[k]) redo.push_back(k);
          if (mapA[k + 1] != mapB[k + 1]) redo.push_back(k + 1);
        }
        if (k < len && mapA[k] != mapB[k]) redo.push_back(k);
      }
      // The holders that changed: of what either map holds.
      if (mendable && (p.mapLen != 0 || q.mapLen != 0) && changedHigh >= q.mapBase &&
          changedLow < q.mapBase + int32_t(std::max(p.mapLen, q.mapLen))) {
        if (manyChanged) {
          same = false;
          mendable = false;
        }
        for (size_t c = 0; c < changedCount && mendable; ++c) {
          const uint32_t k = uint32_t(changed[c] - q.mapBase);
          const bool heldA = k < p.mapLen && mapA[k] != 0;
          const bool heldB = k < q.mapLen && mapB[k] != 0;
          if (!heldA && !heldB) continue;
          same = false;
          if (!inUse) mendable = false;
          else if (k < len) redo.push_back(k);
        }
      }
      if (!inUse) continue;
      // Past a quarter of the entries, making the mirror afresh costs less.
      if (!mendable || redo.size() - from > std::max<size_t>(q.mapLen / 4, 4)) {
        redo.resize(from);
        continue;
      }
      mends.push_back({int32_t(t), from, uint32_t(redo.size())});
    }
  }

  context_ = o.context_;
  global_ = o.global_;
  gameGlobals_ = o.gameGlobals_;
  gameGlobalsSize_ = o.gameGlobalsSize_;
  entities_ = o.entities_;
  freeEntities_ = o.freeEntities_;
  aliveCount_ = o.aliveCount_;
  pools_ = o.pools_;
  heap_ = o.heap_;
  players_ = o.players_;
  input_ = o.input_;
  events_ = o.events_;
  watchedChanges_ = o.watchedChanges_;

  // A copy keeps the pages it finds of the same size, but may make others.
  bool pagesStay = true;
  for (uint32_t page = 0; page < pagesBefore && pagesStay; ++page) {
    const FrameStorage::Ref first = FrameStorage::Ref(page) << FrameStorage::kPageShift;
    if (!Storage().Holds(first, 0)) break;  // no mirror can name a page the copy does not use
    pagesStay = Storage().Words(first) == pageAt[page] && Storage().SpanOf(first, 1).first == pageStripe[page];
  }
  views_.Resize(o.views_.Count());
  views_.DropAll();
  if (pagesStay) {
    for (const Mend& m : mends) {
      PoolView& v = views_.Entry(m.type);
      const Pool& p = pools_[size_t(m.type)];
      // A pool whose map is empty names no block: nothing of it is read.
      const int32_t* map = p.mapLen ? reinterpret_cast<const int32_t*>(Storage().Words(p.map)) : nullptr;
      auto make = [&](uint32_t k) {
        v.components[k] = map[k] ? ViewOfSlot(p, map[k] - 1, p.mapBase + int32_t(k)) : Viewed{};
      };
      if (v.components.size() < p.mapLen) GrowMirror(v.components, p.mapLen, MirrorReach(p));
      for (uint32_t i = m.from; i < m.to; ++i) make(redo[i]);
      for (uint32_t k = v.mapLen; k < p.mapLen; ++k) make(k);
      v.mapLen = p.mapLen;
      v.lookLen = p.mapLen;
      views_.MarkInUse(v);
    }
  }
  if (!same || !pagesStay) layout_.Renew();
  return *this;
}

bool Frame::EnsureSlot(Pool& p, int32_t slot) {
  while (p.chunkCount <= p.ChunkOf(slot)) {
    if (p.chunkCount == Pool::kMaxChunks) return false;
    const uint64_t words = uint64_t(p.ChunkSlots(p.chunkCount)) * p.strideWords;
    const FrameStorage::Ref r =
        words <= FrameStorage::kMaxPageWords ? Storage().AllocateExact(uint32_t(words)) : FrameStorage::kNoBlock;
    if (r == FrameStorage::kNoBlock) return false;
    p.chunks[p.chunkCount++] = r;
  }
  return true;
}

bool Frame::GrowInts(FrameStorage::Ref& block, uint32_t& cls, uint32_t used, uint32_t needed) {
  const uint64_t words = (uint64_t(needed) + 1) / 2;
  if (block != FrameStorage::kNoBlock && words <= FrameStorage::ClassWords(cls)) return true;
  // At least one class up, so a block that keeps growing moves O(log n) times.
  const uint32_t grown =
      std::max(FrameStorage::ClassFor(words), block == FrameStorage::kNoBlock ? 0 : cls + 1);
  if (grown >= uint32_t(FrameStorage::kClasses)) return false;
  const FrameStorage::Ref r = Storage().Allocate(grown);
  if (r == FrameStorage::kNoBlock) return false;
  if (block != FrameStorage::kNoBlock) {
    std::memcpy(Storage().Write(r, (uint64_t(used) + 1) / 2), Storage().Words(block), size_t(used) * 4);
    Storage().Free(block, cls);
  }
  block = r;
  cls = grown;
  return true;
}

// A map that runs empty starts again at the next holder, so it never spans
// more than the indices the type is on.
bool Frame::SetSlotOf(Pool& p, int32_t index, int32_t slot) {
  if (p.mapLen == 0) {
    if (slot < 0) return true;
    if (!GrowInts(p.map, p.mapClass, 0, 1)) return false;
    p.mapBase = index;
    p.mapLen = 1;
  } else if (index < p.mapBase) {
    if (slot < 0) return true;
    const uint32_t shift = uint32_t(p.mapBase - index);
    if (!GrowInts(p.map, p.mapClass, p.mapLen, p.mapLen + shift)) return false;
    auto* map = reinterpret_cast<int32_t*>(Storage().Write(p.map, (uint64_t(p.mapLen) + shift + 1) / 2));
    std::memmove(map + shift, map, size_t(p.mapLen) * 4);
    std::memset(map, 0, size_t(shift) * 4);
    p.mapLen += shift;
    p.mapBase = index;
  } else if (index >= p.MapEnd()) {
    if (slot < 0) return true;
    const uint32_t len = uint32_t(index - p.mapBase) + 1;
    if (!GrowInts(p.map, p.mapClass, p.mapLen, len)) return false;
    p.mapLen = len;  // the entries between were zero: none
  }
  const uint32_t entry = uint32_t(index - p.mapBase);
  reinterpret_cast<int32_t*>(Storage().Write(p.map + entry / 2, 1))[entry % 2] = slot + 1;
  return true;
}

bool Frame::PushFreeSlot(Pool& p, int32_t slot) {
  if (!GrowInts(p.freeSlots, p.freeClass, p.freeCount, p.freeCount + 1)) return false;
  reinterpret_cast<int32_t*>(Storage().Write(p.freeSlots + p.freeCount / 2, 1))[p.freeCount % 2] = slot;
  ++p.freeCount;
  return true;
}

int32_t Frame::PopFreeSlot(Pool& p) {
  if (p.freeCount == 0) return -1;
  --p.freeCount;
  auto* pair = reinterpret_cast<int32_t*>(Storage().Write(p.freeSlots + p.freeCount / 2, 1));
  const int32_t slot = pair[p.freeCount % 2];
  pair[p.freeCount % 2] = 0;
  return slot;
}

// ---- entities -------------------------------------------------------------------

EntityRef Frame::Create() {
  int32_t index;
  const bool reused = !freeEntities_.empty();
  if (reused) {
    index = freeEntities_.back();
    freeEntities_.pop_back();
  } else {
    index = int32_t(entities_.size());
    entities_.push_back({});
  }
  EntitySlot& slot = entities_.Write(size_t(index));
  // Versions run 1, 2, ... and start again at 1 rather than overflow: a
  // reference of version 0 names nothing, so no live entity may hold it.
  slot.version = slot.version >= 1 && slot.version < INT32_MAX ? slot.version + 1 : 1;
  slot.alive = 1;
  ++aliveCount_;
  // A reused slot may still hold what a removal handler added while its
  // last entity was destroyed: the new entity holds it now.
  if (reused) RemirrorHolder(index);
  return {index, slot.version};
}

void Frame::MakeRoomFor(int entities) {
  if (entities <= 0) return;
  const size_t n = size_t(entities);
  entities_.reserve(n);
  if (freeEntities_.capacity() < n) freeEntities_.reserve(n);
  SyncPoolsWithRegistry();
  for (int t = 0; t < int(pools_.size()); ++t) {
    const Pool& p = pools_[size_t(t)];
    const size_t base = p.mapLen ? size_t(p.mapBase) : 0;
    std::vector<Viewed>& mirror = views_.Entry(t).components;
    const size_t room = std::max({kFirstMirror, n > base ? n - base : 0, 2 * size_t(p.mapLen)});
    if (mirror.capacity() < room) mirror.reserve(room);
  }
  // The first kinds' lists with room for what most kinds hold at most (the
  // characters, the chests; a kind of more takes its room at its first walk,
  // and most are walked from the first tick), and a few spare selections
  // (for walks inside walks and signal handlers' walks) with room for every
  // entity, as a selection that takes one copies any kind's list.
  constexpr size_t kMadeSelection = 64;
  selections_.MakeRoom(std::min(n, kMadeSelection));
  MakeSpareSelections(kSpareSelections, n);
}

EntityRef Frame::EntityAt(int index) const {
  if (index < 0 || size_t(index) >= entities_.size() || !entities_[size_t(index)].alive) return {};
  return {index, entities_[size_t(index)].version};
}

void Frame::Destroy(EntityRef e) {
  if (!Exists(e)) return;
  SyncPoolsWithRegistry();
  for (int t = 0; t < int(pools_.size()); ++t) RawRemove(t, e);
  if (!Exists(e)) return;  // a removal handler destroyed it already
  EntitySlot& slot = entities_.Write(size_t(e.index));
  layout_.Renew();
  slot.alive = 0;
  --aliveCount_;
  // Room for every entity's slot at once (the list grew slot by slot as a
  // match's projectiles and pickups went), twice the room before past that.
  if (freeEntities_.size() == freeEntities_.capacity())
    freeEntities_.reserve(std::max(entities_.size(), 2 * freeEntities_.capacity()));
  freeEntities_.push_back(e.index);
  // What a removal handler added meanwhile stays on the slot, held by no
  // live entity.
  RemirrorHolder(e.index);
}

// ---- components -------------------------------------------------------------------

AddResult Frame::RawAdd(int typeId, EntityRef e, const void* bytes) {
  if (!Exists(e) || typeId < 0) return AddResult::EntityNotFound;
  SyncPoolsWithRegistry();
  if (size_t(typeId) >= pools_.size()) return AddResult::EntityNotFound;
  Pool& p = pools_.Write(size_t(typeId));
  int32_t slot = SlotOf(p, e.index);
  if (slot >= 0) {
    std::memcpy(SlotPtr(p, slot), bytes, p.size);
    return AddResult::Replaced;
  }
  // The storage runs full only past any match's size (frame_storage.h): the
  // component is then not added, and the frame stays as it was.
  const bool reused = p.freeCount > 0;
  slot = reused ? PopFreeSlot(p) : p.nextSlot;
  if ((!reused && !EnsureSlot(p, slot)) || !SetSlotOf(p, e.index, slot)) {
    if (reused) PushFreeSlot(p, slot);
    return AddResult::EntityNotFound;
  }
  if (!reused) ++p.nextSlot;
  MirrorSlot(typeId, e.index, slot);
  layout_.Renew();
  std::memcpy(SlotPtr(p, slot), bytes, p.size);  // the slot's bytes past size stay zero
  ++p.count;
  if (p.lowestEntity < 0 || e.index < p.lowestEntity) p.lowestEntity = e.index;
  const auto& info = ComponentRegistry::Instance().Info(typeId);
  if (info.notifyAdded) info.notifyAdded(*this, e, SlotPtr(pools_[size_t(typeId)], slot));
  return AddResult::Added;
}

// The component leaves the entity first and its slot is recycled last, so
// the handlers of the removal see the entity without it (a nested removal or
// destruction finds nothing to remove) while still reading its values.
bool Frame::RawRemove(int typeId, EntityRef e) {
  if (typeId < 0 || size_t(typeId) >= pools_.size() || !Exists(e)) return false;
  int32_t slot = SlotOf(pools_[size_t(typeId)], e.index);
  if (slot < 0) return false;
  {
    Pool& p = pools_.Write(size_t(typeId));
    SetSlotOf(p, e.index, -1);
    layout_.Renew();
    --p.count;
    if (p.count == 0) {
      std::memset(Storage().Write(p.map, (uint64_t(p.mapLen) + 1) / 2), 0, size_t(p.mapLen) * 4);
      p.mapLen = 0;
      p.mapBase = 0;
    }
    MirrorSlot(typeId, e.index, -1);
    if (p.lowestEntity == e.index) {
      p.lowestEntity = -1;
      for (int32_t i = e.index + 1; i < p.MapEnd(); ++i) {
        if (SlotOf(p, i) >= 0) {
          p.lowestEntity = i;
          break;
        }
      }
    }
  }
  const auto& info = ComponentRegistry::Instance().Info(typeId);
  if (info.notifyRemoved) info.notifyRemoved(*this, e, SlotPtr(pools_[size_t(typeId)], slot));
  if (info.onRemove) info.onRemove(*this, SlotPtr(pools_[size_t(typeId)], slot));
  Pool& p = pools_.Write(size_t(typeId));
  std::memset(SlotPtr(p, slot), 0, size_t(p.strideWords) * 8);
  // A slot that cannot be listed as free (the storage full) is left unused:
  // nothing else names it.
  PushFreeSlot(p, slot);
  return true;
}

int Frame::ComponentCount(int typeId) const {
  if (typeId < 0 || size_t(typeId) >= pools_.size()) return 0;
  return pools_[size_t(typeId)].count;
}

// ---- players ----------------------------------------------------------------------

std::span<const uint8_t> Frame::GetPlayerDataBytes(PlayerRef p) const {
  if (p.Index() < 0 || p.Index() >= kMaxPlayers) return {};
  const PlayerRecord& r = players_[size_t(p.Index())];
  if (r.size == 0) return {};
  return {reinterpret_cast<const uint8_t*>(Storage().Words(r.block)), r.size};
}

void Frame::SetPlayerDataBytes(PlayerRef p, std::span<const uint8_t> bytes) {
  if (p.Index() < 0 || p.Index() >= kMaxPlayers) return;
  PlayerRecord& r = players_[size_t(p.Index())];
  const uint64_t words = (uint64_t(bytes.size()) + 7) / 8;
  if (bytes.empty() && r.block == FrameStorage::kNoBlock) return;
  if (r.block == FrameStorage::kNoBlock || words > FrameStorage::ClassWords(r.blockClass)) {
    const uint32_t cls = FrameStorage::ClassFor(words);
    const FrameStorage::Ref block = Storage().Allocate(cls);
    if (block == FrameStorage::kNoBlock) return;  // the storage is full: the record stays as it was
    Storage().Free(r.block, r.blockClass);
    r.block = block;
    r.blockClass = cls;
  }
  auto* to = reinterpret_cast<uint8_t*>(Storage().Write(r.block, FrameStorage::ClassWords(r.blockClass)));
  if (r.size > bytes.size()) std::memset(to + bytes.size(), 0, r.size - bytes.size());
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
  r.size = uint32_t(bytes.size());
}

const CommandBase* Frame::GetPlayerCommand(PlayerRef p) const {
  if (!input_ || p.Index() < 0 || p.Index() >= kMaxPlayers) return nullptr;
  return input_->decodedCommands[size_t(p.Index())].get();
}

bool Frame::IsPlayerConnectedThisTick(PlayerRef p) const {
  if (!input_ || p.Index() < 0 || p.Index() >= kMaxPlayers) return false;
  return input_->players[size_t(p.Index())].connected;
}

uint8_t Frame::PlayerInputFlags(PlayerRef p) const {
  if (!input_ || p.Index() < 0 || p.Index() >= kMaxPlayers) return 0;
  return input_->players[size_t(p.Index())].flags;
}

// ---- whole state --------------------------------------------------------------------
//
// Layout: a format tag, the global record (map, connection states, delta
// time, navigation mask, random state, tick metadata, the game's block,
// enabled flags, physics settings), the entity table and its free list, the
// storage area (its pages' heads, free lists and used words), the pool
// records in registration order, the tick heap's collection table and the
// player records. The storage and the records are written as they are, so
// a restored frame places and reuses everything exactly as the original
// would; a restore checks every record against the storage before taking it.

namespace {
constexpr uint32_t kFormatTag = 0x48544632;  // "HTF2"

template <class Sink>
void WriteGlobals(Sink& s, const EngineGlobals& g, const std::vector<uint64_t>& game,
                  uint32_t gameSize) {
  s.Write(g.map);
  s.Write(g.connectionStates);
  s.Write(g.deltaTime);
  s.Write(g.navRegionMask);
  s.Write(g.rng);
  s.Write(g.tick);
  s.WriteBytes(game.data(), gameSize);
  s.Write(g.systemsEnabled);
  s.Write(g.physics);
}

struct HashSink {
  StateHasher& h;
  template <class T>
  void Write(const T& v) { h.Add(v); }
  void WriteBytes(const void* d, size_t n) { h.AddBytes(d, n); }
};
}  // namespace


// A frame made before some component types were registered has no records
// of them yet: it writes and hashes them as the empty records it would make.
template <class Sink>
void Frame::WriteBody(Sink& out) const {
  WriteGlobals(out, global_, gameGlobals_, gameGlobalsSize_);
  const uint32_t table[2] = {uint32_t(entities_.size()), uint32_t(freeEntities_.size())};
  out.Write(table[0]);
  out.WriteBytes(entities_.data(), entities_.size() * sizeof(EntitySlot));
  out.Write(table[1]);
  out.WriteBytes(freeEntities_.data(), freeEntities_.size() * sizeof(int32_t));
  const auto& reg = ComponentRegistry::Instance();
  const size_t poolCount = std::max(pools_.size(), size_t(reg.Count()));
  out.Write(uint32_t(poolCount));
  out.WriteBytes(pools_.data(), pools_.size() * sizeof(Pool));
  for (size_t id = pools_.size(); id < poolCount; ++id) out.Write(Pool::OfSize(reg.Info(int(id)).size));
  out.WriteBytes(players_.data(), sizeof players_);
}

void Frame::Serialize(ByteWriter& out) const {
  out.Write(kFormatTag);
  WriteBody(out);
  Storage().Serialize(out);
  heap_.Serialize(out);
}

uint64_t Frame::Checksum() const {
  StateHasher h;
  HashSink s{h};
  WriteBody(s);
  Storage().Hash(h);
  heap_.Hash(h);
  return h.Value();
}

size_t Frame::LiveBytes() const {
  size_t n = 4 + sizeof(AssetRef) + sizeof(BitSet16) + sizeof(FP) + sizeof(uint64_t) + sizeof(RNGSession) +
             sizeof(TickMeta) + gameGlobalsSize_ + sizeof(BitSet1024) + sizeof(PhysicsSettings);
  n += 12 + entities_.size() * sizeof(EntitySlot) + freeEntities_.size() * sizeof(int32_t);
  for (const Pool& p : pools_) n += 16 + size_t(p.count) * (8 + p.size) + size_t(p.freeCount) * 4;
  const TickHeap& heap = heap_;
  n += 4;
  for (uint32_t h = 1; h <= heap.Size(); ++h) {
    const TickHeap::Collection& c = *heap.Get(h);
    n += 16 + size_t(c.keySize + c.valueSize) * c.count;
  }
  for (const PlayerRecord& r : players_) n += 4 + r.size;
  return n;
}

// Every block a pool names must lie in the storage and belong to it alone;
// its map names only live entities and slots below its next fresh one, each
// slot once, and its free stack only slots nothing holds.
bool Frame::CheckPool(const Pool& p, const Pool& shape, uint32_t entityCount, FrameStorage::Claims& claims) const {
  if (p.size != shape.size || p.strideWords != shape.strideWords || p.chunkShift != shape.chunkShift ||
      p.count < 0 || uint32_t(p.count) > entityCount || p.nextSlot < 0 || p.nextSlot > int32_t(entityCount) ||
      p.chunkCount > Pool::kMaxChunks ||
      p.chunkCount != (p.nextSlot == 0 ? 0 : p.ChunkOf(p.nextSlot - 1) + 1) || p.mapBase < 0 ||
      p.mapLen > entityCount || uint32_t(p.mapBase) > entityCount - p.mapLen)
    return false;
  for (uint32_t c = 0; c < p.chunkCount; ++c)
    if (!claims.Claim(p.chunks[c], uint64_t(p.ChunkSlots(c)) * p.strideWords)) return false;
  auto intsBlock = [&](FrameStorage::Ref block, uint32_t cls, uint32_t used) {
    if (block == FrameStorage::kNoBlock) return used == 0;
    return cls < uint32_t(FrameStorage::kClasses) && used <= 2 * FrameStorage::ClassWords(cls) &&
           claims.Claim(block, FrameStorage::ClassWords(cls));
  };
  if (!intsBlock(p.map, p.mapClass, p.mapLen) || !intsBlock(p.freeSlots, p.freeClass, p.freeCount))
    return false;
  // Entries past the used ones are zero: a map widened in place takes them
  // as "no component", and a pushed slot lands on them.
  auto spareIsZero = [&](FrameStorage::Ref block, uint32_t cls, uint32_t used) {
    if (block == FrameStorage::kNoBlock) return true;
    const int32_t* entries = reinterpret_cast<const int32_t*>(Storage().Words(block));
    for (uint64_t k = used; k < 2 * FrameStorage::ClassWords(cls); ++k)
      if (entries[k] != 0) return false;
    return true;
  };
  if (!spareIsZero(p.map, p.mapClass, p.mapLen) || !spareIsZero(p.freeSlots, p.freeClass, p.freeCount))
    return false;
  std::vector<uint8_t> taken(size_t(p.nextSlot), 0);
  int32_t holders = 0, lowest = -1;
  const int32_t* map = p.mapLen ? reinterpret_cast<const int32_t*>(Storage().Words(p.map)) : nullptr;
  for (uint32_t k = 0; k < p.mapLen; ++k) {
    if (map[k] == 0) continue;
    if (map[k] < 0) return false;  // slots are stored plus one, so never below zero
    const int32_t index = p.mapBase + int32_t(k), slot = map[k] - 1;
    if (slot < 0 || slot >= p.nextSlot || !entities_[size_t(index)].alive || taken[size_t(slot)]++) return false;
    if (holders++ == 0) lowest = index;
  }
  if (holders != p.count || lowest != p.lowestEntity) return false;
  const int32_t* stack = p.freeCount ? reinterpret_cast<const int32_t*>(Storage().Words(p.freeSlots)) : nullptr;
  for (uint32_t k = 0; k < p.freeCount; ++k)
    if (stack[k] < 0 || stack[k] >= p.nextSlot || taken[size_t(stack[k])]++) return false;
  return true;
}

bool Frame::HasRoomForNewComponents(std::string& why) const {
  Frame probe = *this;
  probe.SyncPoolsWithRegistry();
  const EntityRef e = probe.Create();
  for (size_t id = 0; id < probe.pools_.size(); ++id) {
    Pool& p = probe.pools_.Write(id);
    if (p.freeCount > 0) continue;  // an add takes a free slot: nothing to allocate
    if (!probe.EnsureSlot(p, p.nextSlot) || !probe.SetSlotOf(p, e.index, p.nextSlot)) {
      why = "no room for another " + ComponentRegistry::Instance().Info(int(id)).name + " component";
      return false;
    }
    ++p.nextSlot;
  }
  return true;
}

bool Frame::Deserialize(ByteReader& in) {
  Frame loaded(context_);
  if (in.Read<uint32_t>() != kFormatTag) {
    in.Fail("frame: not a tick state");
    return false;
  }
  EngineGlobals& g = loaded.global_;
  g.map = in.Read<AssetRef>();
  g.connectionStates = in.Read<BitSet16>();
  g.deltaTime = in.Read<FP>();
  g.navRegionMask = in.Read<uint64_t>();
  g.rng = in.Read<RNGSession>();
  g.tick = in.Read<TickMeta>();
  in.ReadBytes(loaded.gameGlobals_.data(), loaded.gameGlobalsSize_);
  g.systemsEnabled = in.Read<BitSet1024>();
  g.physics = in.Read<PhysicsSettings>();

  uint32_t entityCount = in.Read<uint32_t>();
  if (!in.Ok() || entityCount > in.Remaining() / sizeof(EntitySlot)) {
    in.Fail("frame: bad entity count");
    return false;
  }
  std::vector<EntitySlot> entities(entityCount);
  in.ReadBytes(entities.data(), entityCount * sizeof(EntitySlot));
  loaded.aliveCount_ = 0;
  for (const auto& e : entities) {
    // A live entity of version 0 could not be named, and a negative version
    // is never made: either means a corrupt snapshot.
    if ((e.alive != 0 && e.alive != 1) || e.version < 0 || (e.alive && e.version == 0)) {
      in.Fail("frame: bad entity slot");
      return false;
    }
    loaded.aliveCount_ += e.alive;
  }
  uint32_t freeCount = in.Read<uint32_t>();
  if (!in.Ok() || freeCount > entityCount) {
    in.Fail("frame: bad free list");
    return false;
  }
  loaded.freeEntities_.resize(freeCount);
  in.ReadBytes(loaded.freeEntities_.data(), freeCount * sizeof(int32_t));
  {
    // A slot listed twice would be handed out to two entities.
    std::vector<uint8_t> listed(entityCount, 0);
    for (int32_t idx : loaded.freeEntities_)
      if (idx < 0 || uint32_t(idx) >= entityCount || entities[size_t(idx)].alive ||
          listed[size_t(idx)]++)
        in.Fail("frame: bad free entity");
  }

  uint32_t poolCount = in.Read<uint32_t>();
  if (!in.Ok() || poolCount != loaded.pools_.size()) {
    in.Fail("frame: component types differ from this build's");
    return false;
  }
  std::vector<Pool> pools(poolCount);
  in.ReadBytes(pools.data(), poolCount * sizeof(Pool));
  loaded.entities_.Assign(std::move(entities));
  in.ReadBytes(loaded.players_.data(), sizeof loaded.players_);
  if (!in.Ok() || !loaded.Storage().Deserialize(in)) return false;
  FrameStorage::Claims claims(loaded.Storage());
  if (!loaded.heap_.Deserialize(in, claims)) return false;
  for (uint32_t id = 0; id < poolCount; ++id) {
    if (!loaded.CheckPool(pools[id], loaded.pools_[id], entityCount, claims)) {
      in.Fail("frame: bad component pool");
      return false;
    }
  }
  for (const PlayerRecord& r : loaded.players_) {
    const bool fits = r.block == FrameStorage::kNoBlock
                          ? r.size == 0
                          : r.blockClass < uint32_t(FrameStorage::kClasses) &&
                                (uint64_t(r.size) + 7) / 8 <= FrameStorage::ClassWords(r.blockClass) &&
                                claims.Claim(r.block, FrameStorage::ClassWords(r.blockClass));
    if (!fits) {
      in.Fail("frame: bad player record");
      return false;
    }
  }
  if (!claims.ClaimFreeLists() || !claims.Disjoint()) {
    in.Fail("frame: storage blocks overlap");
    return false;
  }
  if (!in.Ok()) return false;
  loaded.pools_.Assign(std::move(pools));
  loaded.input_ = input_;
  loaded.events_ = events_;
  *this = std::move(loaded);
  return true;
}

}  // namespace ht
