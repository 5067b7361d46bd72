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


int SimulationContext::NextServiceSlot() {
  static int next = 0;
  return next++;
}

namespace {
// Spare storage of finished selections, for the next ones.
thread_local std::vector<std::vector<EntityRef>> spareSelections;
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
  spareSelections.push_back(std::move(items_));
}

uint64_t LayoutStamp::Next() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Frame::Frame(const SimulationContext* context) { SetContext(context); }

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
  while (int(pools_.size()) < reg.Count()) {
    Pool p;
    p.SetStride(reg.Info(int(pools_.size())).size);
    pools_.push_back(std::move(p));
  }
}

// A map that runs empty starts again at the next holder, so it never spans
// more than the indices the type is on.
void Frame::Pool::SetSlotOf(int32_t index, int32_t slot) {
  if (slotOfEntity.empty()) {
    if (slot < 0) return;
    mapBase = index;
    slotOfEntity.assign(1, slot);
    return;
  }
  if (index < mapBase) {
    if (slot < 0) return;
    slotOfEntity.insert(slotOfEntity.begin(), size_t(mapBase - index), -1);
    mapBase = index;
  } else if (index >= MapEnd()) {
    if (slot < 0) return;
    slotOfEntity.resize(size_t(index - mapBase) + 1, -1);
  }
  slotOfEntity[size_t(index - mapBase)] = slot;
}

// The target keeps chunks it has (their storage is reused, and slots past
// the copied ones are cleared when they are next taken); only slots in use
// are copied.
Frame::Pool& Frame::Pool::operator=(const Pool& o) {
  if (this == &o) return *this;
  if (strideWords != o.strideWords || chunkShift != o.chunkShift) chunks.clear();
  size = o.size;
  strideWords = o.strideWords;
  chunkShift = o.chunkShift;
  count = o.count;
  mapBase = o.mapBase;
  slotOfEntity = o.slotOfEntity;
  freeSlots = o.freeSlots;
  nextSlot = o.nextSlot;
  lowestEntity = o.lowestEntity;
  if (nextSlot > 0) EnsureSlot(nextSlot - 1);
  for (size_t c = 0; c < o.chunks.size(); ++c) {
    const size_t used = UsedIn(c, nextSlot);
    if (used == 0) break;
    std::memcpy(chunks[c].get(), o.chunks[c].get(), used * strideWords * 8);
  }
  return *this;
}

// ---- entities -------------------------------------------------------------------

EntityRef Frame::Create() {
  int32_t index;
  if (!freeEntities_.empty()) {
    index = freeEntities_.back();
    freeEntities_.pop_back();
  } else {
    index = int32_t(entities_.size());
    entities_.push_back({});
  }
  EntitySlot& slot = entities_[size_t(index)];
  slot.version += 1;
  slot.alive = 1;
  ++aliveCount_;
  return {index, slot.version};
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
  EntitySlot& slot = entities_[size_t(e.index)];
  layout_.Renew();
  slot.alive = 0;
  --aliveCount_;
  freeEntities_.push_back(e.index);
}

// ---- components -------------------------------------------------------------------

AddResult Frame::RawAdd(int typeId, EntityRef e, const void* bytes) {
  if (!Exists(e) || typeId < 0) return AddResult::EntityNotFound;
  SyncPoolsWithRegistry();
  if (size_t(typeId) >= pools_.size()) return AddResult::EntityNotFound;
  Pool& p = pools_[size_t(typeId)];
  int32_t slot = p.SlotOf(e.index);
  if (slot >= 0) {
    std::memcpy(p.SlotPtr(slot), bytes, p.size);
    return AddResult::Replaced;
  }
  if (!p.freeSlots.empty()) {
    slot = p.freeSlots.back();
    p.freeSlots.pop_back();
  } else {
    slot = p.nextSlot++;
    p.EnsureSlot(slot);
  }
  p.SetSlotOf(e.index, slot);
  layout_.Renew();
  std::memset(p.SlotPtr(slot), 0, size_t(p.strideWords) * 8);
  std::memcpy(p.SlotPtr(slot), bytes, p.size);
  ++p.count;
  if (p.lowestEntity < 0 || e.index < p.lowestEntity) p.lowestEntity = e.index;
  const auto& info = ComponentRegistry::Instance().Info(typeId);
  if (info.notifyAdded) info.notifyAdded(*this, e, p.SlotPtr(slot));
  return AddResult::Added;
}

// The component leaves the entity first and its slot is recycled last, so
// the handlers of the removal see the entity without it (a nested removal or
// destruction finds nothing to remove) while still reading its values.
bool Frame::RawRemove(int typeId, EntityRef e) {
  if (typeId < 0 || size_t(typeId) >= pools_.size() || !Exists(e)) return false;
  int32_t slot = pools_[size_t(typeId)].SlotOf(e.index);
  if (slot < 0) return false;
  {
    Pool& p = pools_[size_t(typeId)];
    p.SetSlotOf(e.index, -1);
    layout_.Renew();
    --p.count;
    if (p.count == 0) {
      p.slotOfEntity.clear();
      p.mapBase = 0;
    }
    if (p.lowestEntity == e.index) {
      p.lowestEntity = -1;
      for (int32_t i = e.index + 1; i < p.MapEnd(); ++i) {
        if (p.SlotOf(i) >= 0) {
          p.lowestEntity = i;
          break;
        }
      }
    }
  }
  const auto& info = ComponentRegistry::Instance().Info(typeId);
  if (info.notifyRemoved) info.notifyRemoved(*this, e, pools_[size_t(typeId)].SlotPtr(slot));
  if (info.onRemove) info.onRemove(*this, pools_[size_t(typeId)].SlotPtr(slot));
  Pool& p = pools_[size_t(typeId)];
  std::memset(p.SlotPtr(slot), 0, size_t(p.strideWords) * 8);
  p.freeSlots.push_back(slot);
  return true;
}

int Frame::ComponentCount(int typeId) const {
  if (typeId < 0 || size_t(typeId) >= pools_.size()) return 0;
  return pools_[size_t(typeId)].count;
}

// ---- players ----------------------------------------------------------------------

std::span<const uint8_t> Frame::GetPlayerDataBytes(PlayerRef p) const {
  if (p.Index() < 0 || p.Index() >= kMaxPlayers) return {};
  return playerData_[size_t(p.Index())];
}

void Frame::SetPlayerDataBytes(PlayerRef p, std::span<const uint8_t> bytes) {
  if (p.Index() < 0 || p.Index() >= kMaxPlayers) return;
  playerData_[size_t(p.Index())].assign(bytes.begin(), bytes.end());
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
// enabled flags, physics settings), the entity table, each component pool
// in registration order (count, then entity index and bytes by ascending
// entity index, then the pool's slot bookkeeping), the tick heap and the
// player records. Slot bookkeeping is part of the state so that a restored
// frame reuses slots exactly as the original would.

namespace {
constexpr uint32_t kFormatTag = 0x48544631;  // "HTF1"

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

void Frame::SerializeBody(ByteWriter& out) const {
  WriteGlobals(out, global_, gameGlobals_, gameGlobalsSize_);
  out.Write(uint32_t(entities_.size()));
  out.WriteBytes(entities_.data(), entities_.size() * sizeof(EntitySlot));
  out.Write(uint32_t(freeEntities_.size()));
  out.WriteBytes(freeEntities_.data(), freeEntities_.size() * sizeof(int32_t));
  out.Write(uint32_t(pools_.size()));
  for (const Pool& p : pools_) {
    out.Write(p.size);
    out.Write(p.count);
    for (int32_t i = p.mapBase; i < p.MapEnd(); ++i) {
      const int32_t slot = p.SlotOf(i);
      if (slot < 0) continue;
      out.Write(i);
      out.Write(slot);
      out.WriteBytes(p.SlotPtr(slot), p.size);
    }
    out.Write(p.nextSlot);
    out.Write(uint32_t(p.freeSlots.size()));
    out.WriteBytes(p.freeSlots.data(), p.freeSlots.size() * sizeof(int32_t));
  }
  heap_.Serialize(out);
  for (const auto& d : playerData_) {
    out.Write(uint32_t(d.size()));
    out.WriteBytes(d.data(), d.size());
  }
}

void Frame::Serialize(ByteWriter& out) const {
  out.Write(kFormatTag);
  SerializeBody(out);
}

// The hash takes each pool's state in bulk rather than component by
// component: one record of its count, lowest holder and the span up to its
// last holder, which slot each entity of that span holds, and the bytes of
// every slot below its next fresh one, free slots being zero. A copied or
// restored frame has the same slots, so the same hash, however wide its map
// has grown before.
void Frame::HashBody(StateHasher& h) const {
  HashSink s{h};
  WriteGlobals(s, global_, gameGlobals_, gameGlobalsSize_);
  struct {
    uint32_t entities, free;
  } table{uint32_t(entities_.size()), uint32_t(freeEntities_.size())};
  h.Add(table);
  h.AddBytes(entities_.data(), entities_.size() * sizeof(EntitySlot));
  h.AddBytes(freeEntities_.data(), freeEntities_.size() * sizeof(int32_t));
  for (const Pool& p : pools_) {
    if (p.count == 0) {
      h.Add(int32_t(0));
      continue;
    }
    int32_t last = p.MapEnd() - 1;
    while (p.SlotOf(last) < 0) --last;
    struct {
      int32_t count, lowest, span;
    } head{p.count, p.lowestEntity, last + 1 - p.lowestEntity};
    h.Add(head);
    h.AddBytes(p.slotOfEntity.data() + (p.lowestEntity - p.mapBase), size_t(head.span) * sizeof(int32_t));
    for (size_t c = 0; c < p.chunks.size(); ++c) {
      const size_t used = p.UsedIn(c, p.nextSlot);
      if (used == 0) break;
      h.AddBytes(p.chunks[c].get(), used * p.strideWords * 8);
    }
  }
  heap_.Hash(h);
  for (const auto& d : playerData_) {
    h.Add(uint32_t(d.size()));
    h.AddBytes(d.data(), d.size());
  }
}

uint64_t Frame::Checksum() const {
  StateHasher h;
  HashBody(h);
  return h.Value();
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
  loaded.entities_.resize(entityCount);
  in.ReadBytes(loaded.entities_.data(), entityCount * sizeof(EntitySlot));
  loaded.aliveCount_ = 0;
  for (const auto& e : loaded.entities_) {
    if (e.alive != 0 && e.alive != 1) in.Fail("frame: bad entity slot");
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
      if (idx < 0 || uint32_t(idx) >= entityCount || loaded.entities_[size_t(idx)].alive ||
          listed[size_t(idx)]++)
        in.Fail("frame: bad free entity");
  }

  uint32_t poolCount = in.Read<uint32_t>();
  if (!in.Ok() || poolCount != loaded.pools_.size()) {
    in.Fail("frame: component types differ from this build's");
    return false;
  }
  for (Pool& p : loaded.pools_) {
    uint32_t size = in.Read<uint32_t>();
    int32_t count = in.Read<int32_t>();
    if (!in.Ok() || size != p.size || count < 0 || uint32_t(count) > entityCount) {
      in.Fail("frame: bad component pool");
      return false;
    }
    std::vector<int32_t> placed;  // the slots the components occupy
    for (int32_t k = 0; k < count && in.Ok(); ++k) {
      int32_t index = in.Read<int32_t>();
      int32_t slot = in.Read<int32_t>();
      if (!in.Ok() || index < 0 || uint32_t(index) >= entityCount ||
          !loaded.entities_[size_t(index)].alive || slot < 0 || slot >= int32_t(entityCount) ||
          (p.SlotOf(index) >= 0)) {
        in.Fail("frame: bad component entry");
        return false;
      }
      p.EnsureSlot(slot);
      p.SetSlotOf(index, slot);
      if (p.lowestEntity < 0 || index < p.lowestEntity) p.lowestEntity = index;
      in.ReadBytes(p.SlotPtr(slot), p.size);
      placed.push_back(slot);
    }
    p.count = count;
    p.nextSlot = in.Read<int32_t>();
    uint32_t freeSlots = in.Read<uint32_t>();
    if (!in.Ok() || p.nextSlot < 0 || p.nextSlot > int32_t(entityCount) + 1 ||
        freeSlots > uint32_t(p.nextSlot)) {
      in.Fail("frame: bad pool slots");
      return false;
    }
    p.freeSlots.resize(freeSlots);
    in.ReadBytes(p.freeSlots.data(), freeSlots * sizeof(int32_t));
    if (p.nextSlot > 0) p.EnsureSlot(p.nextSlot - 1);
    // Every slot below nextSlot is either a component's or free, never both
    // and never twice, or a later add would overwrite a live component.
    std::vector<uint8_t> taken(size_t(p.nextSlot), 0);
    for (int32_t slot : placed)
      if (slot >= p.nextSlot || taken[size_t(slot)]++) in.Fail("frame: bad component slot");
    for (int32_t slot : p.freeSlots)
      if (slot < 0 || slot >= p.nextSlot || taken[size_t(slot)]++) in.Fail("frame: bad free slot");
  }
  if (!loaded.heap_.Deserialize(in)) return false;
  for (auto& d : loaded.playerData_) {
    uint32_t n = in.Read<uint32_t>();
    if (!in.Ok() || n > in.Remaining()) {
      in.Fail("frame: bad player record");
      return false;
    }
    d.resize(n);
    in.ReadBytes(d.data(), n);
  }
  if (!in.Ok()) return false;
  loaded.input_ = input_;
  loaded.events_ = events_;
  *this = std::move(loaded);
  return true;
}

}  // namespace ht
