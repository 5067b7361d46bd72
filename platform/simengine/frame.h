// The tick state ("frame"): every entity, component, the tick heap, the
// global record and the stored player records of one simulation tick.
//
// A frame is plain data: copying one frame into another, checksumming it and
// serializing it cover the whole state, so rollback, prediction, snapshots
// and replays all work on frames. What lives only for the duration of one
// tick's simulation (the tick's input and commands, the event collector, the
// engine services) is reached through the frame but not owned by it.
//
// Entities and iteration:
// - Entity slots are reused last-freed-first; a reused slot gets a new
//   version, so stale references fail Exists().
// - Every walk over entities (ForEach, Filter) goes by ascending entity
//   index and tests each entity as it reaches it. Destroying entities or
//   removing components during a walk is safe: the walk skips what is gone.
//   Entities created during a walk are visited when their index is above the
//   walk's position.
// - Component pointers stay valid until that component is removed or its
//   entity destroyed; adding other components never moves existing ones.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/simengine/asset_ref.h"
#include "platform/simengine/bit_set.h"
#include "platform/simengine/byte_stream.h"
#include "platform/simengine/component_registry.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/frame_storage.h"
#include "platform/simengine/match_memos.h"
#include "platform/simengine/noted_records.h"
#include "platform/simengine/random.h"
#include "platform/simengine/tick_heap.h"

namespace ht {

class SystemList;
class EventCollector;
class CommandBase;
struct TickInput;

inline constexpr int kMaxPlayers = 16;

enum class AddResult { Added, Replaced, EntityNotFound };

struct TickMeta {
  int32_t number = 0;
  int32_t verified = 0;
};

struct PhysicsSettings {
  FPVector3 gravity{fp::Zero, FP::FromInt(-10), fp::Zero};
};

// The engine's part of the tick-wide global record. The game's part (its
// input array) is a registered block serialized between tick metadata and
// the systems' enabled flags.
struct EngineGlobals {
  AssetRef map;
  BitSet16 connectionStates;  // last connection flag seen per player (verified ticks)
  FP deltaTime;
  uint64_t navRegionMask = ~uint64_t{0};
  RNGSession rng;
  TickMeta tick;
  BitSet1024 systemsEnabled;
  PhysicsSettings physics;
};

// Shared, immutable-during-a-match context of a simulation: its systems,
// the game's global block layout and the engine services (physics scene,
// navigation, assets) that systems reach through the frame.
struct SimulationContext {
  const SystemList* systems = nullptr;
  uint32_t gameGlobalsSize = 0;
  int playerCount = kMaxPlayers;
  const void* gameConfig = nullptr;  // the game's match set-up, read by its systems
  // Engine services by type, found through a per-type slot number (a lookup
  // the rules make many times per tick, so no hashing).
  std::vector<void*> serviceSlots;
  // What this match keeps from tick to tick to skip work (match_memos.h).
  MatchMemos memos;

  template <class T>
  T* Service() const {
    const size_t slot = size_t(ServiceSlot<T>());
    return slot < serviceSlots.size() ? static_cast<T*>(serviceSlots[slot]) : nullptr;
  }
  template <class T>
  void SetService(T* service) {
    const size_t slot = size_t(ServiceSlot<T>());
    if (serviceSlots.size() <= slot) serviceSlots.resize(slot + 1, nullptr);
    serviceSlots[slot] = service;
  }

 private:
  static int NextServiceSlot();
  template <class T>
  static int ServiceSlot() {
    static const int slot = NextServiceSlot();
    return slot;
  }
};

// The entities a Filter found, by ascending index: a snapshot, so the state
// may change while it is walked. Its storage is reused from selection to
// selection, so a warm simulation does not allocate for it.
class EntitySelection {
 public:
  using value_type = EntityRef;
  using iterator = const EntityRef*;
  using const_iterator = const EntityRef*;

  EntitySelection();
  ~EntitySelection();
  EntitySelection(EntitySelection&& o) noexcept : items_(std::move(o.items_)) {}
  EntitySelection& operator=(EntitySelection&& o) noexcept {
    items_.swap(o.items_);
    return *this;
  }
  EntitySelection(const EntitySelection&) = delete;
  EntitySelection& operator=(const EntitySelection&) = delete;

  const EntityRef* begin() const { return items_.data(); }
  const EntityRef* end() const { return items_.data() + items_.size(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const EntityRef& operator[](size_t i) const { return items_[i]; }
  operator std::vector<EntityRef>() const { return items_; }
  friend bool operator==(const EntitySelection& a, const std::vector<EntityRef>& b) {
    return a.items_ == b;
  }

 private:
  friend class Frame;
  std::vector<EntityRef> items_;
};

// A number that changes whenever which entities hold which components may
// have changed: a component added or removed, an entity destroyed, or the
// whole frame replaced (copied, moved, restored). Lists derived from that
// layout (the physics' entity colliders) are kept while it holds; they still
// read the components' values live. Never part of the state: a copy gets a
// number of its own (but for a copy assignment that brings back the very
// layout its target had, which keeps the target's: see Frame::operator=),
// and no two layouts share one in a process.
class LayoutStamp {
 public:
  LayoutStamp() : value_(Next()) {}
  LayoutStamp(const LayoutStamp&) : value_(Next()) {}
  LayoutStamp(LayoutStamp&& o) noexcept : value_(Next()) { o.Renew(); }
  LayoutStamp& operator=(const LayoutStamp&) {
    Renew();
    return *this;
  }
  LayoutStamp& operator=(LayoutStamp&& o) noexcept {
    Renew();
    o.Renew();
    return *this;
  }
  void Renew() { value_ = Next(); }
  uint64_t Value() const { return value_; }

 private:
  static uint64_t Next();
  uint64_t value_;
};

class Frame {
 public:
  explicit Frame(const SimulationContext* context = nullptr);
  Frame(const Frame&) = default;
  Frame(Frame&&) = default;
  Frame& operator=(Frame&&) = default;
  // Takes o's whole state. When the copy brings back the layout this frame
  // already had (every pool record, entity-to-slot map and holder alike, in
  // pages that stay where they were, as a rollback's restore over the
  // prediction usually does), the layout stamp is kept, and with it every
  // list kept for it; each pool's mirror is kept when that pool's record,
  // map and holders are alike, so only the others are made again.
  Frame& operator=(const Frame& o);

  // Trades the whole state with o, and with it what each side's storage
  // and records noted (so a frame that held an earlier copy of a source
  // still moves only what changed when copied from it again); both layouts
  // change (their mirrors and kept selections start afresh). Allocates
  // nothing and moves no stored word: std::swap's three moves each copied
  // the tables' heads and reset the moved-from side's notes.
  void swap(Frame& o) noexcept;
  friend void swap(Frame& a, Frame& b) noexcept { a.swap(b); }

  // ---- tick ---------------------------------------------------------------
  int32_t Number() const { return global_.tick.number; }
  bool IsVerified() const { return global_.tick.verified != 0; }
  bool IsPredicted() const { return !IsVerified(); }
  FP DeltaTime() const { return global_.deltaTime; }
  RNGSession& RNG() { return global_.rng; }
  EngineGlobals& Global() { return global_; }
  const EngineGlobals& Global() const { return global_; }
  const SimulationContext* Context() const { return context_; }
  void SetContext(const SimulationContext* c);
  int PlayerCount() const { return context_ ? context_->playerCount : kMaxPlayers; }

  // The game's global block (e.g. its input array). T must match the size
  // the simulation registered.
  template <class T>
  T& GameGlobals() {
    static_assert(PlainStateData<T>);
    return *std::launder(reinterpret_cast<T*>(gameGlobals_.data()));
  }

  // ---- systems and signals --------------------------------------------------
  bool SystemIsEnabled(int runtimeIndex) const { return global_.systemsEnabled.IsSet(runtimeIndex); }
  void SystemEnable(int runtimeIndex) { global_.systemsEnabled.Set(runtimeIndex); }
  void SystemDisable(int runtimeIndex) { global_.systemsEnabled.Clear(runtimeIndex); }
  template <class S>
  void SystemDisable();
  template <class S>
  bool SystemIsEnabled() const;

  // Runs, at once and in system-list order, the handler of every enabled
  // system that implements the signal interface I.
  template <class I, class... P, class... A>
  void Signal(void (I::*handler)(Frame&, P...), A&&... args);

  // ---- entities -------------------------------------------------------------
  EntityRef Create();
  void Destroy(EntityRef e);
  // A live slot's version is at least 1 (Create starts it there, a restore
  // refuses others) and its flag exactly 1, so one 8-byte comparison with
  // {e.version, 1} answers it, and a reference of version 0 matches none.
  bool Exists(EntityRef e) const {
    if (uint32_t(e.index) >= entities_.size()) return false;
    return std::bit_cast<uint64_t>(entities_[size_t(e.index)]) == std::bit_cast<uint64_t>(EntitySlot{e.version, 1});
  }
  int EntityCount() const { return aliveCount_; }
  int EntityCapacity() const { return int(entities_.size()); }
  // Room, made at once, for `entities` entities: the entity table and its
  // free list, every component type's mirror reaching that far, and the
  // lists of the first kinds of selection. For a caller that knows how many
  // a match will hold (Simulation::Advance, at the end of a match's first
  // tick), so that the entities a match makes as it goes and the types and
  // selections it first looks at late take no room then. Changes nothing
  // the frame holds or answers.
  void MakeRoomFor(int entities);
  // The live entity in a slot, or none.
  EntityRef EntityAt(int index) const;

  // ---- components -----------------------------------------------------------
  // Changes whenever the component layout may have (see LayoutStamp).
  uint64_t Layout() const { return layout_.Value(); }
  template <class T>
  AddResult Add(EntityRef e, const T& value = T{});
  template <class T>
  AddResult Set(EntityRef e, const T& value) { return Add<T>(e, value); }
  template <class T>
  bool Has(EntityRef e) const { return HasComponent(ComponentTypeId<T>::value, e); }
  // A writable look-up notes the component's storage as written (see
  // frame_storage.h): reading through a const frame does not.
  template <class T>
  T* Get(EntityRef e) {
    return static_cast<T*>(RawGet(ComponentTypeId<T>::value, e));
  }
  template <class T>
  const T* Get(EntityRef e) const {
    return static_cast<const T*>(RawGet(ComponentTypeId<T>::value, e));
  }
  template <class T>
  bool TryGet(EntityRef e, T& out) const {
    const T* p = Get<T>(e);
    if (p) out = *p;
    return p != nullptr;
  }
  template <class T>
  bool Remove(EntityRef e) {
    return RawRemove(ComponentTypeId<T>::value, e);
  }
  int ComponentCount(int typeId) const;
  template <class T>
  int ComponentCount() const { return ComponentCount(ComponentTypeId<T>::value); }
  bool HasComponent(int typeId, EntityRef e) const {
    return uint32_t(typeId) < views_.Count() && HeldBy(Look(typeId, e.index), e);
  }
  // The look-up every rule makes many times a tick: one entry of the type's
  // mirror (below) answers whether the live entity holds one, and where.
  void* RawGet(int typeId, EntityRef e) {
    if (uint32_t(typeId) >= views_.Count()) return nullptr;
    const Viewed& v = Look(typeId, e.index);
    if (!HeldBy(v, e)) return nullptr;
    NoteViewed(v);
    return v.component;
  }
  const void* RawGet(int typeId, EntityRef e) const {
    if (uint32_t(typeId) >= views_.Count()) return nullptr;
    const Viewed& v = Look(typeId, e.index);
    return HeldBy(v, e) ? v.component : nullptr;
  }
  // For a walk that keeps components' addresses from call to call
  // (kept_selection.h): the component (null for none) and the stripes of the
  // storage it lies in, which the keeper notes as written (NoteWritten) each
  // time it hands the component out for writing, as Get does on each call;
  // taking it notes nothing. The span stays right while the address does.
  template <class T>
  T* GetKeepingSpan(EntityRef e, FrameStorage::Span& span) {
    span = {};
    const int typeId = ComponentTypeId<T>::value;
    if (uint32_t(typeId) >= views_.Count()) return nullptr;
    const Viewed& v = Look(typeId, e.index);
    if (!HeldBy(v, e)) return nullptr;
    span = v.span;
    return static_cast<T*>(v.component);
  }
  void NoteWritten(const FrameStorage::StripeSet& set) { Storage().Note(set); }
  // The storage's write notes, read (frame_storage.h), for a reader that
  // keeps what it read from one look to the next: a point now, and whether
  // no stripe of a span (GetKeepingSpan, ListSpan), or of any component of
  // a type, can have been written since one. Adding or removing a
  // component changes the layout instead (Layout()).
  FrameStorage::WritePoint WritePoint() const { return Storage().Point(); }
  bool Unwritten(FrameStorage::WritePoint since, FrameStorage::Span s) const {
    return Storage().Unwritten(since, s);
  }
  bool WrittenWordsSince(FrameStorage::WritePoint since, uint32_t first, uint32_t last, uint64_t* out) const {
    return Storage().WrittenWordsSince(since, first, last, out);
  }
  uint64_t StoragePagesStamp() const { return Storage().PagesStamp(); }
  void StartWriteMark() { Storage().StartMark(); }
  template <class T>
  bool ComponentsUnwritten(FrameStorage::WritePoint since) const {
    return PoolUnwritten(ComponentTypeId<T>::value, since);
  }
  bool PoolUnwritten(int typeId, FrameStorage::WritePoint since) const;
  // For a reader that keeps components' addresses across changes of layout
  // (entity_colliders.h): whether each item's entity holds its T exactly at
  // the item's address (null: holds none), as Get answers for each, with the
  // type's mirror found once for all of them.
  template <class T, class Item>
  bool HoldAt(std::span<const Item> items, EntityRef Item::*entity, const T* Item::*at) const {
    const int typeId = ComponentTypeId<T>::value;
    if (uint32_t(typeId) >= views_.Count())
      return std::all_of(items.begin(), items.end(), [&](const Item& item) { return !(item.*at); });
    const PoolView& v = View(typeId);
    const Viewed* const entries = v.components.data();
    const uint32_t base = uint32_t(v.mapBase), len = v.mapLen;
    for (const Item& item : items) {
      const EntityRef e = item.*entity;
      const uint32_t k = uint32_t(e.index) - base;
      const void* held = k < len && HeldBy(entries[k], e) ? entries[k].component : nullptr;
      if (held != item.*at) return false;
    }
    return true;
  }
  AddResult RawAdd(int typeId, EntityRef e, const void* bytes);
  bool RawRemove(int typeId, EntityRef e);

  // Singletons: at most one per type, held by an entity of their own.
  template <class T>
  T* GetSingleton() {
    const int typeId = ComponentTypeId<T>::value;
    if (uint32_t(typeId) >= views_.Count()) return nullptr;
    const int32_t holder = pools_[size_t(typeId)].lowestEntity;
    return holder < 0 ? nullptr : static_cast<T*>(Noted(&Look(typeId, holder)));
  }
  template <class T>
  const T* GetSingleton() const {
    return static_cast<const T*>(RawSingleton(ComponentTypeId<T>::value));
  }
  template <class T>
  bool HasSingleton() const { return SingletonEntity<T>().IsValid(); }
  // Returns the existing singleton, or creates it with `value`.
  template <class T>
  T& GetOrAddSingleton(const T& value = T{});
  template <class T>
  EntityRef SingletonEntity() const;

  // Calls fn(EntityRef, C&...) for every entity that has all of C, by
  // ascending entity index. A const C is handed out as const, so only the
  // others are noted as written.
  template <class... C, class Fn>
  void ForEach(Fn&& fn);
  // The entities that have all of C, by ascending index (a copy: safe to
  // change the state while walking it).
  template <class... C>
  EntitySelection Filter() const;

  // ---- tick heap ------------------------------------------------------------
  TickHeap& Heap() { return heap_; }
  template <class T>
  ListHandle<T> AllocateList(uint32_t capacity = 4) {
    return {heap_.Allocate(0, sizeof(T), capacity)};
  }
  template <class K, class V>
  DictHandle<K, V> AllocateDictionary(uint32_t capacity = 4) {
    return {heap_.Allocate(sizeof(K), sizeof(V), capacity)};
  }
  template <class T>
  FrameList<T> ResolveList(ListHandle<T> h) { return FrameList<T>(heap_, h); }
  template <class K, class V>
  FrameDictionary<K, V> ResolveDictionary(DictHandle<K, V> h) {
    return FrameDictionary<K, V>(heap_, h);
  }
  // A list's elements, only to read (nothing is noted as written); empty
  // for an invalid handle.
  template <class T>
  std::span<const T> ReadList(ListHandle<T> h) const {
    const TickHeap::Collection* c = heap_.Get(h.handle);
    if (!c || c->valueSize != sizeof(T) || c->keySize != 0 || c->count == 0) return {};
    return {reinterpret_cast<const T*>(heap_.Values(*c)), c->count};
  }

  // The stripes of a list's block (none for an invalid handle), for
  // Unwritten.
  template <class T>
  FrameStorage::Span ListSpan(ListHandle<T> h) const {
    const TickHeap::Collection* c = heap_.Get(h.handle);
    if (!c || c->block == FrameStorage::kNoBlock) return {};
    return Storage().SpanOf(c->block, FrameStorage::ClassWords(c->blockClass));
  }

  // A dictionary's entries in their order, only to read, into `out`, replacing
  // what it held (nothing for an invalid handle): a reader that keeps its vector
  // from frame to frame reads without allocating once it has room.
  template <class K, class V>
  void ReadDictionaryInto(DictHandle<K, V> h, std::vector<std::pair<K, V>>& out) const {
    out.clear();
    const TickHeap::Collection* c = heap_.Get(h.handle);
    if (!c || c->keySize != sizeof(K) || c->valueSize != sizeof(V)) return;
    out.reserve(c->count);
    for (uint32_t i = 0; i < c->count; ++i)
      out.emplace_back(*detail::At<K>(heap_.Keys(*c), i),
                       *detail::At<V>(heap_.Values(*c), i));
  }

  // The value of the first entry whose key equals `key`, only to read, or
  // null (also for an invalid handle): a look-up that copies nothing.
  template <class K, class V>
  const V* FindInDictionary(DictHandle<K, V> h, const K& key) const {
    const TickHeap::Collection* c = heap_.Get(h.handle);
    if (!c || c->keySize != sizeof(K) || c->valueSize != sizeof(V)) return nullptr;
    for (uint32_t i = 0; i < c->count; ++i)
      if (*detail::At<K>(heap_.Keys(*c), i) == key) return detail::At<V>(heap_.Values(*c), i);
    return nullptr;
  }

  // ---- players --------------------------------------------------------------
  // The stored player record bytes (empty when none arrived yet).
  std::span<const uint8_t> GetPlayerDataBytes(PlayerRef p) const;
  void SetPlayerDataBytes(PlayerRef p, std::span<const uint8_t> bytes);
  // This tick's command of a player, or null (only during a tick).
  const CommandBase* GetPlayerCommand(PlayerRef p) const;
  // Whether the player's client is connected in this tick.
  bool IsPlayerConnectedThisTick(PlayerRef p) const;
  // The engine's input flags of the player in this tick (command.h), 0 outside a tick.
  uint8_t PlayerInputFlags(PlayerRef p) const;

  // ---- per-tick transient, set by the simulation while it runs a tick -------
  // Outside a tick (a tool or test changing a frame between ticks) there is no tick
  // to deliver events in: they go to a collector that drops them, instead of to the
  // last tick's collector, which no longer exists.
  EventCollector& Events() const { return events_ ? *events_ : DroppedEvents(); }
  void BeginTick(const TickInput* input, EventCollector* events) {
    input_ = input;
    events_ = events;
  }
  void EndTick() {
    input_ = nullptr;
    events_ = nullptr;
  }
  const TickInput* CurrentInput() const { return input_; }

  // A count the rules raise where they make a change that a look kept for
  // the rest of one pass must not miss, though it may come from any system's
  // handler run inside the pass (a character put down by a hit): the look
  // compares the count it was taken at with the count now. Only ever compared
  // for a change within one pass on this frame, so any value will do and it
  // is not state: never hashed, written or restored.
  uint64_t WatchedChanges() const { return watchedChanges_; }
  void NoteWatchedChange() { ++watchedChanges_; }

  // ---- whole state ----------------------------------------------------------
  // The checksum covers the frame's storage area as laid out (frame_storage.h):
  // frames that went through the same history, and their copies and
  // restored snapshots, agree.
  uint64_t Checksum() const;
  // The bytes of the state in use: each component with the entity and slot
  // it is on, the heap elements, the entity table, the global record and
  // the player records (the yardstick of what copying a frame must move).
  size_t LiveBytes() const;
  void Serialize(ByteWriter& out) const;
  // Restores a serialized state; on malformed bytes returns false and leaves
  // this frame unchanged.
  bool Deserialize(ByteReader& in);
  // Whether a new entity could take one component of every type, tried on a
  // copy through the adds' own road (a free slot, or a new chunk and a wider
  // entity map from the storage): false, naming the first type refused, for a
  // state whose pools or storage are full. No run gets there (the storage's
  // bound is far beyond a match), so a tool loading a state from outside
  // refuses such a one rather than play a match whose adds are refused.
  bool HasRoomForNewComponents(std::string& why) const;
  std::vector<uint8_t> Serialize() const {
    ByteWriter w;
    Serialize(w);
    return std::move(w.Bytes());
  }

 private:
  struct EntitySlot {
    int32_t version = 0;
    int32_t alive = 0;
  };

  // One component type's storage, all of it in the frame's storage area
  // (frame_storage.h), so this record is plain data copied with the frame.
  // Components live in chunks that never move (so pointers stay valid);
  // the first takes at least 64 bytes (one slot of a bigger type) and the
  // later ones grow (see ChunkOf), so a type's storage is at most about 1.5
  // times what it holds and a singleton takes one small chunk.
  // The entity-to-slot map (slot + 1 per entity, 0 for none) covers only
  // the span of entity indices the type has been on since it was last
  // empty; freed slots are kept on a stack, reused last-freed-first.
  struct Pool {
    static constexpr size_t kFirstChunkBytes = 64;
    // The chunks hold at most 8,190 times the first chunk's slots (8,190
    // components of a type of 64 bytes or more, more of smaller ones); an
    // add past that fails.
    static constexpr uint32_t kMaxChunks = 24;
    uint32_t size = 0;
    uint32_t strideWords = 0;
    uint32_t chunkShift = 0;  // the first chunk holds 2^chunkShift slots
    int32_t count = 0;
    int32_t nextSlot = 0;
    int32_t lowestEntity = -1;  // lowest entity index holding one (kept for singletons)
    int32_t mapBase = 0;        // entity index of the map's first entry
    uint32_t mapLen = 0;        // entries of the map in use
    FrameStorage::Ref map = FrameStorage::kNoBlock;
    uint32_t mapClass = 0;      // the map's block holds 2^(mapClass + 1) entries
    FrameStorage::Ref freeSlots = FrameStorage::kNoBlock;
    uint32_t freeClass = 0;     // the stack's block holds 2^(freeClass + 1) slots
    uint32_t freeCount = 0;
    uint32_t chunkCount = 0;
    FrameStorage::Ref chunks[kMaxChunks] = {};

    static Pool OfSize(uint32_t bytes) {
      Pool p;
      p.size = bytes;
      p.strideWords = std::max<uint32_t>(1, (bytes + 7) / 8);
      while ((size_t{2} << p.chunkShift) * p.strideWords * 8 <= kFirstChunkBytes) ++p.chunkShift;
      return p;
    }
    // Chunks come in pairs of equal size, each pair twice the last: 1, 1, 2,
    // 2, 4, 4, ... times the first chunk's slots, so a type's capacity is at
    // most about 1.5 times what it has held (the storage copies and hashes
    // every slot of a chunk). With s = slot / first + 2, chunk 2j covers s
    // in [2^(j+1), 3 * 2^j) and chunk 2j + 1 covers [3 * 2^j, 2^(j+2)).
    size_t ChunkOf(int32_t slot) const {
      const uint32_t s = (uint32_t(slot) >> chunkShift) + 2;
      const uint32_t j = uint32_t(std::bit_width(s)) - 2;
      return 2 * j + ((s >> j) & 1);
    }
    size_t ChunkStart(size_t chunk) const {
      return (((size_t{2} + (chunk & 1)) << (chunk / 2)) - 2) << chunkShift;
    }
    size_t ChunkSlots(size_t chunk) const { return size_t{1} << (chunk / 2 + chunkShift); }
    // One past the last entity index the map covers.
    int32_t MapEnd() const { return mapBase + int32_t(mapLen); }
  };

  // Each pool's components by entity, as addresses in this frame's
  // storage: a mirror of its entity-to-slot map, worked out on the first
  // look-up after it was dropped, so a look-up is one table read instead of
  // a map entry, the chunk arithmetic and the storage's page table. Not
  // state: it names this frame's storage only, so a copy, move or restore
  // drops every mirror; an add or removal updates the entry it changes,
  // and one that rebases or empties the map drops the mirror.
  // Each entry also keeps its holder's slot record as the entity table has
  // it (none: zero), so that comparing it with {version, alive} of the
  // reference answers "is the entity alive and does it hold one" at once,
  // without reading the entity table; an entity's creation and destruction
  // update the entries of what its slot still holds (normally nothing, as
  // destruction removes its components first). And the bits the component's
  // stripes set in the written-stripes bitmap, when they fall in one word,
  // so handing it out for writing is one OR.
  struct Viewed {
    void* component = nullptr;
    uint64_t holder = 0;      // the holder's EntitySlot as 8 bytes, 0 for none
    FrameStorage::Span span;  // the storage it lies in
    uint64_t noteBits = 0;    // span's bits in bitmap word span.first / 64; 0: more words
  };
  // A look-up reads an entry straight when the entity's index lies within
  // lookLen of mapBase: lookLen is mapLen while the view is in use and 0
  // while it is stale, so whether the view must be made again is asked only
  // of an index outside it (most look-ups find their entry at once).
  struct PoolView {
    uint64_t generation = 0;  // in use while equal to the cache's
    int32_t mapBase = 0;
    uint32_t lookLen = 0;     // mapLen while in use, else 0
    uint32_t mapLen = 0;
    std::vector<Viewed> components;  // by entity index - mapBase; null for none
  };
  class ViewCache {
   public:
    ViewCache() = default;
    // A copy names another storage: the target's views start stale; its
    // entries keep their room, so a copy into a frame allocates only when
    // the source knows more types.
    ViewCache(const ViewCache& o) : entries_(o.entries_.size()), count_(o.count_) {}
    ViewCache& operator=(const ViewCache& o) {
      Resize(o.count_);
      DropAll();
      return *this;
    }
    // A move hands the entries' room over with the frame (swapping frames
    // moves three times and must not allocate), stale on both sides; the
    // moved-from frame answers none until its types are known again.
    ViewCache(ViewCache&& o) noexcept
        : entries_(std::move(o.entries_)), count_(o.count_), generation_(o.generation_ + 1) {
      o.entries_.clear();
      o.count_ = 0;
      if (o.madeInUse_) CloseLooks();
      o.madeInUse_ = false;
    }
    ViewCache& operator=(ViewCache&& o) noexcept {
      if (this == &o) return *this;
      // Past every generation either side's entries were made in.
      const uint64_t next = std::max(generation_, o.generation_) + 1;
      const bool mine = madeInUse_, theirs = o.madeInUse_;
      entries_.swap(o.entries_);
      count_ = o.count_;
      o.count_ = 0;
      generation_ = o.generation_ = next;
      if (theirs) CloseLooks();
      if (mine) o.CloseLooks();
      madeInUse_ = o.madeInUse_ = false;
      return *this;
    }
    uint32_t Count() const { return count_; }
    void Resize(uint32_t count) {
      if (entries_.size() < count) entries_.resize(count);
      count_ = count;
    }
    // Generations only grow, so no entry made before can match again.
    void DropAll() {
      ++generation_;
      if (madeInUse_) CloseLooks();
      madeInUse_ = false;
    }
    // Trades the entries' room with o, every entry stale on both sides.
    void SwapRoom(ViewCache& o) noexcept {
      const uint64_t next = std::max(generation_, o.generation_) + 1;
      const bool mine = madeInUse_, theirs = o.madeInUse_;
      entries_.swap(o.entries_);
      std::swap(count_, o.count_);
      generation_ = o.generation_ = next;
      if (theirs) CloseLooks();
      if (mine) o.CloseLooks();
      madeInUse_ = o.madeInUse_ = false;
    }
    // Puts an entry (made for the present layout) in use.
    void MarkInUse(PoolView& v) {
      v.generation = generation_;
      madeInUse_ = true;
    }
    // Whether an entry may be in use: false when none was put in use since
    // all were made stale (a kept copy of a predicted tick, never looked
    // into), so none is and none's look is open.
    bool MayHoldOneInUse() const { return madeInUse_; }
    void Drop(int typeId) {
      entries_[size_t(typeId)].generation = 0;
      entries_[size_t(typeId)].lookLen = 0;
    }
    PoolView& Entry(int typeId) { return entries_[size_t(typeId)]; }
    bool InUse(const PoolView& v) const { return v.generation == generation_; }
    uint64_t Generation() const { return generation_; }

   private:
    // Every entry stale: none is read straight.
    void CloseLooks() {
      for (PoolView& v : entries_) v.lookLen = 0;
    }
    std::vector<PoolView> entries_;
    uint32_t count_ = 0;
    uint64_t generation_ = 1;
    // An entry was put in use since all were last made stale: only then can
    // one be in use or have its look open (the walks over every entry to
    // find one or close them are skipped otherwise).
    bool madeInUse_ = false;
  };
  const PoolView& View(int typeId) const {
    PoolView& v = views_.Entry(typeId);
    if (!views_.InUse(v)) RefreshView(typeId);
    return v;
  }
  void RefreshView(int typeId) const;
  // The mirror entry of entity `index` of type typeId (< views_.Count()),
  // an empty one outside the map; the view is made first when stale.
  const Viewed& Look(int typeId, int32_t index) const {
    const PoolView& v = views_.Entry(typeId);
    const uint32_t k = uint32_t(index) - uint32_t(v.mapBase);
    if (k < v.lookLen) [[likely]] return v.components.data()[k];
    if (views_.InUse(v)) return NoneViewed();
    return LookAfterRefresh(typeId, index);
  }
  const Viewed& LookAfterRefresh(int typeId, int32_t index) const;
  static const Viewed& NoneViewed() {
    static constexpr Viewed kNone{};
    return kNone;
  }
  // Keeps an in-use view equal to the map after entity `index`'s entry
  // changed.
  void MirrorSlot(int typeId, int32_t index, int32_t slot);
  // The mirror entry of an entity index, an empty one outside the map.
  static const Viewed& EntryOf(const PoolView& v, int32_t index) {
    const uint32_t k = uint32_t(index) - uint32_t(v.mapBase);
    return k < v.mapLen ? v.components.data()[k] : NoneViewed();
  }
  // Whether the entry's component is held by the live entity `e` (a live
  // slot's record is {version >= 1, 1}, so a reference of version 0, a dead
  // holder and an empty entry all differ).
  static bool HeldBy(const Viewed& v, EntityRef e) {
    return v.holder == std::bit_cast<uint64_t>(EntitySlot{e.version, 1});
  }
  uint64_t HolderOf(int32_t index) const { return std::bit_cast<uint64_t>(entities_[size_t(index)]); }
  // A mirrored component handed out for writing: its stripes noted.
  void NoteViewed(const Viewed& v) {
    if (v.noteBits) Storage().NoteBits(v.span.first >> 6, v.noteBits);
    else Storage().Note(v.span);
  }
  void* Noted(const Viewed* v) {
    if (!v->component) return nullptr;
    NoteViewed(*v);
    return v->component;
  }
  // Brings the mirror entries of what slot `index` holds up to its record
  // after a creation or destruction changed it.
  void RemirrorHolder(int32_t index);
  // The singleton of a type (held by its only, hence lowest, holder).
  const void* RawSingleton(int typeId) const {
    if (uint32_t(typeId) >= views_.Count()) return nullptr;
    const int32_t holder = pools_[size_t(typeId)].lowestEntity;
    return holder < 0 ? nullptr : Look(typeId, holder).component;
  }

  // The last selection each kind of Filter made, with the layout it was
  // made in: while no component was added or removed and no entity
  // destroyed, the same Filter finds the same entities, so it copies them
  // instead of walking the maps again. Not state: a copy of the frame gets
  // a layout stamp no entry holds (unless it keeps its own layout), so it
  // starts afresh; its entries keep their room.
  struct CachedSelection {
    uint64_t layout = 0;  // stamps start at 1
    std::vector<EntityRef> items;
  };
  static constexpr size_t kFirstSelection = 16;  // the least room a kept list takes
  class SelectionCache {
   public:
    static constexpr size_t kFirstKinds = 64;
    SelectionCache() = default;
    SelectionCache(const SelectionCache&) {}
    SelectionCache& operator=(const SelectionCache&) { return *this; }
    CachedSelection& Entry(int kind) {
      if (entries_.size() <= size_t(kind)) {
        // Room for the kinds of a match at once (a kind first walked in the
        // middle of a match widened the list by one).
        if (entries_.capacity() <= size_t(kind)) entries_.reserve(std::max(kFirstKinds, 2 * (size_t(kind) + 1)));
        entries_.resize(size_t(kind) + 1);
      }
      return entries_[size_t(kind)];
    }
    // The first kFirstKinds kinds made at once, each list with room for
    // `each` (a kind first walked late in a match took its room then).
    void MakeRoom(size_t each) {
      if (entries_.capacity() < kFirstKinds) entries_.reserve(kFirstKinds);
      if (entries_.size() < kFirstKinds) entries_.resize(kFirstKinds);
      for (CachedSelection& c : entries_)
        if (c.items.capacity() < each) c.items.reserve(each);
    }
    template <class... C>
    static int Kind() {
      static const int kind = NextKind();
      return kind;
    }

   private:
    static int NextKind();
    std::vector<CachedSelection> entries_;
  };

  // Pool storage: reading and changing the map, the free stack and slots.
  const FrameStorage& Storage() const { return heap_.Storage(); }
  FrameStorage& Storage() { return heap_.Storage(); }
  int32_t SlotOf(const Pool& p, int32_t index) const {
    const uint32_t k = uint32_t(index) - uint32_t(p.mapBase);
    return k < p.mapLen ? reinterpret_cast<const int32_t*>(Storage().Words(p.map))[k] - 1 : -1;
  }
  FrameStorage::Ref SlotRef(const Pool& p, int32_t slot) const {
    const size_t c = p.ChunkOf(slot);
    return p.chunks[c] + FrameStorage::Ref((size_t(slot) - p.ChunkStart(c)) * p.strideWords);
  }
  // A slot's words for writing (noted as written).
  void* SlotPtr(const Pool& p, int32_t slot) { return Storage().Write(SlotRef(p, slot), p.strideWords); }
  const void* SlotPtr(const Pool& p, int32_t slot) const { return Storage().Words(SlotRef(p, slot)); }
  // The entries a mirror of p makes room for: up to twice the frame's
  // entities, from the map's start (GrowMirror in frame.cpp).
  size_t MirrorReach(const Pool& p) const { return size_t(std::max(2 * EntityCapacity() - p.mapBase, 0)); }
  // A slot as the mirror keeps it: its address, its holder's record and the
  // stripes it lies in.
  Viewed ViewOfSlot(const Pool& p, int32_t slot, int32_t holder) const {
    const FrameStorage::Ref r = SlotRef(p, slot);
    const FrameStorage::Span span = Storage().SpanOf(r, p.strideWords);
    return {const_cast<uint64_t*>(Storage().Words(r)), HolderOf(holder), span, FrameStorage::BitsInOneWord(span)};
  }
  // Makes the chunks up to the one holding `slot` (zeroed); false when the
  // storage is full.
  bool EnsureSlot(Pool& p, int32_t slot);
  // Records the slot of entity `index` (-1: none), widening the map to it;
  // false when the storage is full.
  bool SetSlotOf(Pool& p, int32_t index, int32_t slot);
  // Grows a block of 32-bit entries to hold `needed`, keeping the `used`
  // first ones.
  bool GrowInts(FrameStorage::Ref& block, uint32_t& cls, uint32_t used, uint32_t needed);
  bool PushFreeSlot(Pool& p, int32_t slot);
  int32_t PopFreeSlot(Pool& p);

  void SyncPoolsWithRegistry();
  template <class... C>
  int RarestPool() const;
  // The records of the state (all but the storage and the heap's table).
  template <class Sink>
  void WriteBody(Sink& out) const;
  bool CheckPool(const Pool& p, const Pool& shape, uint32_t entityCount, FrameStorage::Claims& claims) const;

  const SimulationContext* context_ = nullptr;
  EngineGlobals global_;
  std::vector<uint64_t> gameGlobals_;
  uint32_t gameGlobalsSize_ = 0;
  // The entity table and the pool records note their writes, so a copy into
  // a frame that holds an earlier copy moves only what changed since
  // (noted_records.h): write them through Write().
  NotedRecords<EntitySlot, 32> entities_;
  std::vector<int32_t> freeEntities_;
  int32_t aliveCount_ = 0;
  NotedRecords<Pool, 1> pools_;
  TickHeap heap_;
  // The stored player records, each in a block of the storage.
  struct PlayerRecord {
    uint32_t size = 0;
    FrameStorage::Ref block = FrameStorage::kNoBlock;
    uint32_t blockClass = 0;
  };
  std::array<PlayerRecord, kMaxPlayers> players_{};
  LayoutStamp layout_;
  mutable ViewCache views_;
  mutable SelectionCache selections_;

  const TickInput* input_ = nullptr;
  EventCollector* events_ = nullptr;
  uint64_t watchedChanges_ = 0;
  static EventCollector& DroppedEvents();
};

// ---- templates ---------------------------------------------------------------

template <class T>
AddResult Frame::Add(EntityRef e, const T& value) {
  static_assert(PlainStateData<T>);
  return RawAdd(ComponentTypeId<T>::value, e, &value);
}

template <class T>
EntityRef Frame::SingletonEntity() const {
  int id = ComponentTypeId<T>::value;
  if (id < 0 || size_t(id) >= pools_.size() || pools_[size_t(id)].count == 0) return {};
  const Pool& p = pools_[size_t(id)];
  if (p.lowestEntity >= 0) return EntityRef{p.lowestEntity, entities_[size_t(p.lowestEntity)].version};
  return {};
}

template <class T>
T& Frame::GetOrAddSingleton(const T& value) {
  if (T* existing = GetSingleton<T>()) return *existing;
  EntityRef e = Create();
  Add<T>(e, value);
  return *Get<T>(e);
}

// Walks go by ascending index over the span of entities that hold the
// rarest of the wanted components (its pool's lowest holder up to the end of
// its index), not over every entity; each step re-reads the span, so
// entities created during the walk are still visited.
template <class... C>
int Frame::RarestPool() const {
  const int ids[] = {ComponentTypeId<std::remove_const_t<C>>::value...};
  int rarest = -1;
  for (int id : ids) {
    if (id < 0 || size_t(id) >= pools_.size() || pools_[size_t(id)].count == 0) return -1;
    if (rarest < 0 || pools_[size_t(id)].count < pools_[size_t(rarest)].count) rarest = id;
  }
  return rarest;
}

// Each step looks the entity's components up through the mirrors directly: an
// entity on a map is alive (destruction removes its components first), and
// every wanted type has a pool (RarestPool found them all), so Get's checks
// would only repeat what is known. Between two calls of fn nothing changes
// the walked type's mirror, so the scan to the next holder reads it
// straight; a call that added or removed a component or destroyed an entity
// (the layout changed) may have moved, rebased or emptied it, so the walk
// then fetches it again and goes on from the next index.
template <class... C, class Fn>
void Frame::ForEach(Fn&& fn) {
  const int rarest = RarestPool<C...>();
  if (rarest < 0) return;
  int32_t i = std::max(0, pools_[size_t(rarest)].lowestEntity);
  while (true) {
    const PoolView& walked = View(rarest);
    const Viewed* const components = walked.components.data();
    const int32_t base = walked.mapBase;
    const int32_t end = base + int32_t(walked.mapLen);
    const uint64_t layout = layout_.Value();
    if (i < base) i = base;  // the map holds none below its base
    bool changed = false;
    for (; i < end; ++i) {
      const Viewed* const own = components + (i - base);
      if (!own->component) continue;
      const Viewed* found[] = {(ComponentTypeId<std::remove_const_t<C>>::value == rarest
                                    ? own
                                    : &Look(ComponentTypeId<std::remove_const_t<C>>::value, i))...};
      if (!std::all_of(std::begin(found), std::end(found), [](const Viewed* v) { return v->component; })) continue;
      [&]<size_t... I>(std::index_sequence<I...>) {
        // The writable ones are handed out for writing.
        (void(std::is_const_v<C> || (Storage().Note(found[I]->span), true)), ...);
        fn(EntityRef{i, entities_[size_t(i)].version}, *static_cast<C*>(found[I]->component)...);
      }(std::index_sequence_for<C...>{});
      if (layout_.Value() != layout) {
        changed = true;
        ++i;
        break;
      }
    }
    if (!changed) return;
  }
}

// The selection is read straight off the rarest type's mirror: its holders
// in index order, the other types tested by index.
template <class... C>
EntitySelection Frame::Filter() const {
  EntitySelection out;
  CachedSelection& cached = selections_.Entry(SelectionCache::Kind<C...>());
  // The selection takes the room of the kept list when it has less (a
  // spare of a smaller kind): its list then grows no more often than the
  // kept one.
  if (cached.layout == layout_.Value()) {
    if (out.items_.capacity() < cached.items.size()) out.items_.reserve(cached.items.capacity());
    out.items_.assign(cached.items.begin(), cached.items.end());
    return out;
  }
  cached.items.clear();
  cached.layout = layout_.Value();
  // Room for twice the rarest type's holders at once, and at least
  // kFirstSelection, made at the first walk though it finds none: a first
  // walk grew the list holder by holder, and a kind of a few (projectiles
  // in flight) is first met and grows in the middle of a match. (Still
  // twice the room before, as pushing would, when there are more.)
  if (cached.items.capacity() == 0) cached.items.reserve(kFirstSelection);
  const int rarest = RarestPool<C...>();
  if (rarest < 0) return out;
  const size_t holders = size_t(std::max(pools_[size_t(rarest)].count, 0));
  if (cached.items.capacity() < holders) cached.items.reserve(std::max(2 * holders, 2 * cached.items.capacity()));
  const PoolView& walked = View(rarest);
  const Viewed* components = walked.components.data();
  const int32_t base = walked.mapBase;
  const uint32_t len = walked.mapLen;
  const uint32_t first = uint32_t(pools_[size_t(rarest)].lowestEntity - base);
  for (uint32_t k = first; k < len; ++k) {
    if (!components[k].component) continue;
    const int32_t i = base + int32_t(k);
    if constexpr (sizeof...(C) > 1) {
      if (!((ComponentTypeId<C>::value == rarest || Look(ComponentTypeId<C>::value, i).component) && ...))
        continue;
    }
    cached.items.push_back(EntityRef{i, entities_[size_t(i)].version});
  }
  if (out.items_.capacity() < cached.items.size()) out.items_.reserve(cached.items.capacity());
  out.items_.assign(cached.items.begin(), cached.items.end());
  return out;
}

// The memo T of the match `f` belongs to (made empty on first use), or null
// for a frame of no match: its caller then works the answer out afresh.
template <class T>
T* Memo(const Frame& f) {
  const SimulationContext* c = f.Context();
  return c ? &c->memos.Get<T>() : nullptr;
}

}  // namespace ht

#include "platform/simengine/system.h"
