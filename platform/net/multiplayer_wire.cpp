/*
 * Turns messages into bytes and back, and gives disconnect causes and property values their text
 * form. WireWriter appends each field to one buffer and returns itself, so calls chain; WireReader
 * walks a span with a position and a failure flag that is never cleared. Apart from property
 * values, fields carry no type mark, so Options, Actor, Room and Player must read in exactly the
 * order their writing twins write. Composite readers may return partly filled values after a
 * failure, which makes Ok() the test of whether a result can be used.
 */
#include "platform/net/multiplayer_wire.h"

namespace ht {

const char* ToString(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
    case DisconnectCause::ServerTimeout: return "ServerTimeout";
    case DisconnectCause::ClientTimeout: return "ClientTimeout";
    case DisconnectCause::DisconnectByServerReasonUnknown: return "DisconnectByServerReasonUnknown";
    case DisconnectCause::CustomAuthenticationFailed: return "CustomAuthenticationFailed";
    case DisconnectCause::AuthenticationTicketExpired: return "AuthenticationTicketExpired";
    case DisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case DisconnectCause::DisconnectByOperationLimit: return "DisconnectByOperationLimit";
  }
  // Reached by a number without a named cause, such as 7 cast to the enum.
  return "Unknown";
}

namespace mp {

// Leaves out untouched when the value is text.
bool PropertyValue::AsInteger(int64_t& out) const {
  if (auto* b = std::get_if<bool>(&value)) out = *b ? 1 : 0;
  else if (auto* u = std::get_if<uint8_t>(&value)) out = *u;
  else if (auto* i = std::get_if<int32_t>(&value)) out = *i;
  else return false;
  return true;
}

std::string PropertyValue::ToText() const {
  // Bool must be handled before the numeric path, which would print it as 1 or 0.
  if (auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  int64_t n = 0;
  // Cannot fail here: text has already returned, and the types left are integers.
  AsInteger(n);
  return std::to_string(n);
}

namespace {
// These numbers go on the wire, so both ends must agree on them. None is 0, so the zero from a
// failed read matches no tag.
enum PropTag : uint8_t { kTagBool = 1, kTagByte = 2, kTagInt = 3, kTagText = 4 };
}

WireWriter& WireWriter::I32(int32_t v) {
  // Going through unsigned keeps the bit pattern of negatives: -2 becomes FE FF FF FF.
  const auto u = uint32_t(v);
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(u >> (8 * i)));
  return *this;
}
WireWriter& WireWriter::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  return *this;
}
// The high bit of a byte says that more follow. For 300, the low seven bits (44) go out as AC,
// then 300 >> 7 = 2 goes out as 02. Zero still takes one byte.
WireWriter& WireWriter::Var(uint64_t v) {
  while (v >= 0x80) {
    bytes_.push_back(uint8_t(v | 0x80));
    v >>= 7;
  }
  bytes_.push_back(uint8_t(v));
  return *this;
}
WireWriter& WireWriter::Text(const std::string& s) {
  Var(s.size());
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  return *this;
}
WireWriter& WireWriter::Blob(std::span<const uint8_t> b) {
  Var(b.size());
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}
WireWriter& WireWriter::Texts(const std::vector<std::string>& list) {
  Var(list.size());
  for (const auto& s : list) Text(s);
  return *this;
}
WireWriter& WireWriter::Props(const Properties& p) {
  Var(p.size());
  // The map iterates in key order, so equal property sets give identical bytes.
  for (const auto& [key, v] : p) {
    Text(key);
    // The tag keeps the stored type, so a byte 3 and an int32 3 stay distinct after a round trip.
    if (auto* b = std::get_if<bool>(&v.value)) U8(kTagBool).Bool(*b);
    else if (auto* u = std::get_if<uint8_t>(&v.value)) U8(kTagByte).U8(*u);
    else if (auto* i = std::get_if<int32_t>(&v.value)) U8(kTagInt).I32(*i);
    else U8(kTagText).Text(std::get<std::string>(v.value));
  }
  return *this;
}
WireWriter& WireWriter::Options(const RoomOptions& o) {
  U8(o.maxPlayers).Bool(o.isVisible).Bool(o.isOpen).Bool(o.publishUserId);
  I32(o.playerTtlMs).I32(o.emptyRoomTtlMs);
  Props(o.customProperties).Texts(o.lobbyProperties).Texts(o.plugins);
  return *this;
}
WireWriter& WireWriter::Actor(const ActorState& a) {
  I32(a.actorNumber).Text(a.userId).Text(a.nickname).Bool(a.inactive).Props(a.properties);
  return *this;
}
WireWriter& WireWriter::Room(const RoomState& r) {
  Text(r.name).U8(r.maxPlayers).Bool(r.isVisible).Bool(r.isOpen);
  I32(r.playerTtlMs).I32(r.emptyRoomTtlMs).I32(r.masterActor);
  Props(r.properties).Texts(r.expectedUsers);
  Var(r.actors.size());
  for (const auto& a : r.actors) Actor(a);
  return *this;
}
WireWriter& WireWriter::Player(const RelayPlayerInput& p) {
  Bool(p.connected).U8(p.flags).Blob(p.input).Blob(p.command).Blob(p.playerData);
  return *this;
}

WireReader::WireReader(std::span<const uint8_t> bytes) : bytes_(bytes) {
  // An empty packet has no type byte, so the reader starts out failed, with type 0.
  if (bytes_.empty()) failed_ = true;
  else {
    type_ = bytes_[0];
    pos_ = 1;
  }
}
bool WireReader::Need(size_t n) {
  // pos_ never passes the size, so the subtraction cannot wrap, whereas pos_ + n could for a huge
  // n. With 10 bytes and pos_ at 8, asking for 3 fails because 3 > 2.
  if (failed_ || n > bytes_.size() - pos_) {
    failed_ = true;
    return false;
  }
  return true;
}
uint8_t WireReader::U8() { return Need(1) ? bytes_[pos_++] : 0; }
int32_t WireReader::I32() {
  if (!Need(4)) return 0;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(bytes_[pos_++]) << (8 * i);
  return int32_t(u);
}
uint64_t WireReader::U64() {
  if (!Need(8)) return 0;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(bytes_[pos_++]) << (8 * i);
  return u;
}
uint64_t WireReader::Var() {
  uint64_t v = 0;
  // Shifts 0 to 63 in steps of 7 allow ten bytes at most; if the tenth still announces another,
  // the read fails. AC 02 gives 44 | (2 << 7) = 300.
  for (int shift = 0; shift < 64; shift += 7) {
    if (!Need(1)) return 0;
    const uint8_t b = bytes_[pos_++];
    v |= uint64_t(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return v;
  }
  failed_ = true;
  return 0;
}
std::string WireReader::Text() {
  const uint64_t n = Var();
  // The limit is compared in 64 bits before the cast to size_t. If Var itself failed, n is 0 and
  // Need still refuses.
  if (n > kMaxTextBytes || !Need(size_t(n))) {
    failed_ = true;
    return {};
  }
  std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), size_t(n));
  pos_ += size_t(n);
  return s;
}
std::vector<uint8_t> WireReader::Blob(size_t maxSize) {
  const uint64_t n = Var();
  if (n > maxSize || !Need(size_t(n))) {
    failed_ = true;
    return {};
  }
  std::vector<uint8_t> b(bytes_.begin() + long(pos_), bytes_.begin() + long(pos_ + n));
  pos_ += size_t(n);
  return b;
}
std::vector<std::string> WireReader::Texts() {
  const uint64_t n = Var();
  if (n > kMaxListCount) {
    failed_ = true;
    return {};
  }
  std::vector<std::string> list;
  // Nothing is reserved from the count, and the loop ends at the first failed read, so a short
  // message claiming 1024 texts stops early.
  for (uint64_t i = 0; i < n && Ok(); ++i) list.push_back(Text());
  return list;
}
Properties WireReader::Props() {
  const uint64_t n = Var();
  if (n > kMaxListCount) {
    failed_ = true;
    return {};
  }
  Properties p;
  for (uint64_t i = 0; i < n && Ok(); ++i) {
    std::string key = Text();
    switch (U8()) {
      case kTagBool: p[key] = PropertyValue(Bool()); break;
      case kTagByte: p[key] = PropertyValue(U8()); break;
      case kTagInt: p[key] = PropertyValue(I32()); break;
      // Assigning through p[key] means a repeated key keeps its last value.
      case kTagText: p[key] = PropertyValue(Text()); break;
      default: failed_ = true;
    }
  }
  // Entries stored before or during a failure are dropped, so callers get the full set or an empty
  // one.
  return Ok() ? p : Properties{};
}
RoomOptions WireReader::Options() {
  // Each field is read in its own statement, which fixes the order of the reads.
  RoomOptions o;
  o.maxPlayers = U8();
  o.isVisible = Bool();
  o.isOpen = Bool();
  o.publishUserId = Bool();
  o.playerTtlMs = I32();
  o.emptyRoomTtlMs = I32();
  o.customProperties = Props();
  o.lobbyProperties = Texts();
  o.plugins = Texts();
  return o;
}
ActorState WireReader::Actor() {
  ActorState a;
  a.actorNumber = I32();
  a.userId = Text();
  a.nickname = Text();
  a.inactive = Bool();
  a.properties = Props();
  return a;
}
RoomState WireReader::Room() {
  RoomState r;
  r.name = Text();
  r.maxPlayers = U8();
  r.isVisible = Bool();
  r.isOpen = Bool();
  r.playerTtlMs = I32();
  r.emptyRoomTtlMs = I32();
  r.masterActor = I32();
  r.properties = Props();
  r.expectedUsers = Texts();
  const uint64_t n = Var();
  // Setting the flag is enough to skip the loop, whose condition checks Ok().
  if (n > kMaxListCount) failed_ = true;
  for (uint64_t i = 0; i < n && Ok(); ++i) r.actors.push_back(Actor());
  return r;
}
RelayPlayerInput WireReader::Player() {
  RelayPlayerInput p;
  p.connected = Bool();
  p.flags = U8();
  // The input has its own tighter limit; the command and player record use Blob's default maximum.
  p.input = Blob(kMaxRelayInputBytes);
  p.command = Blob();
  p.playerData = Blob();
  return p;
}

}  // namespace mp
}  // namespace ht
