/*
 * Turns a player record into bytes and back with one shared routine: Serialize visits the fields
 * in a fixed order, and the stream's direction decides whether a field is written or read.
 * ToByteArray and FromByteArray wrap it with the size limit and error reporting, and
 * GetRuntimePlayer applies the reading side to the bytes the frame holds for a player. A failure
 * is remembered by the stream and checked after the whole walk, so a half-read record is dropped
 * instead of returned.
 */
#include "simulation/model/runtime_player.h"

#include <limits>
#include <stdexcept>

#include "platform/simengine/frame.h"

namespace ht {

namespace {
constexpr size_t kMaxCount = std::numeric_limits<uint16_t>::max();

void SerializeText(BitStream& s, std::optional<std::string>& text) {
  // Absent and empty stay distinct: an empty text still writes its flag and a zero count, 17 bits
  // in all, while an absent one writes 1 bit.
  bool absent = !text.has_value();
  s.Serialize(absent);
  if (absent) {
    if (s.Reading()) text.reset();
    return;
  }
  uint16_t count = 0;
  if (s.Writing()) {
    // Tested before the cast below, which would wrap: 65536 would become a count of 0.
    if (text->size() > kMaxCount) {
      s.Fail("player record: a text longer than 65535 bytes");
      return;
    }
    count = uint16_t(text->size());
  }
  s.Serialize(count);
  if (s.Writing()) {
    for (char c : *text) {
      uint8_t b = uint8_t(c);
      s.Serialize(b);
    }
    return;
  }
  // Grows only with what was actually read: a count that runs past the end
  // fails the stream after the last byte there is.
  std::string read;
  for (size_t i = 0; i < count && s.Ok(); ++i) {
    uint8_t b = 0;
    s.Serialize(b);
    read += char(b);
  }
  text = std::move(read);
}

void SerializeArray(BitStream& s, std::optional<std::vector<int32_t>>& array) {
  bool present = array.has_value();
  s.Serialize(present);
  if (!present) {
    if (s.Reading()) array.reset();
    return;
  }
  uint16_t count = 0;
  if (s.Writing()) {
    if (array->size() > kMaxCount) {
      s.Fail("player record: an array longer than 65535 elements");
      return;
    }
    count = uint16_t(array->size());
  }
  s.Serialize(count);
  if (s.Writing()) {
    for (int32_t& v : *array) s.Serialize(v);
    return;
  }
  std::vector<int32_t> read;
  for (size_t i = 0; i < count && s.Ok(); ++i) {
    int32_t v = 0;
    s.Serialize(v);
    read.push_back(v);
  }
  array = std::move(read);
}
}  // namespace

void RuntimePlayer::Serialize(BitStream& s) {
  // This order is the wire format. Moving a line shifts the bits of all the fields after it for a
  // reader that uses the old order.
  SerializeText(s, teamId);
  s.Serialize(hasTeam);
  SerializeText(s, Nickname);
  s.Serialize(levelKid);
  s.Serialize(idKid);
  s.Serialize(idHorror);
  s.Serialize(idSkinKid);
  s.Serialize(idSkinHorror);
  s.Serialize(idSkinBackpack);
  s.Serialize(autoFire);
  s.Serialize(autoDoor);
  s.Serialize(autoAim);
  s.Serialize(autoEquip);
  s.Serialize(coinsRemainDay);
  s.Serialize(pointsRemainDay);
  s.Serialize(expRemainDay);
  s.Serialize(expX2);
  SerializeArray(s, idSkinWeapons);
  s.Serialize(idAvatar);
  s.Serialize(idBanner);
  s.Serialize(totalGames);
  s.Serialize(totalTrophies);
  s.Serialize(horrorPass);
}

std::vector<uint8_t> RuntimePlayer::ToByteArray(const RuntimePlayer& player) {
  BitStream s = BitStream::ForWriting(kMaxBytes);
  // Serialize is not const because it also reads into the fields, so the const argument is copied
  // first.
  RuntimePlayer copy = player;
  copy.Serialize(s);
  if (!s.Ok())
    throw std::invalid_argument("player record does not fit " + std::to_string(kMaxBytes) +
                                " bytes: " + s.Error());
  return s.Bytes();
}

std::optional<RuntimePlayer> RuntimePlayer::FromByteArray(std::span<const uint8_t> bytes,
                                                          std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<RuntimePlayer> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.size() > kMaxBytes) return fail("player record: more than 8192 bytes");
  BitStream s = BitStream::ForReading(bytes);
  RuntimePlayer p;
  p.Serialize(s);
  if (!s.Ok()) return fail("player record: " + (s.Error().empty() ? std::string("truncated") : s.Error()));
  if (s.BytesUsed() != bytes.size()) return fail("player record: bytes after the record");
  return p;
}

std::optional<RuntimePlayer> GetRuntimePlayer(const Frame& f, PlayerRef player) {
  auto bytes = f.GetPlayerDataBytes(player);
  // No bytes and undecodable bytes both end as nothing here, and the decoding error is not passed
  // on.
  if (bytes.empty()) return std::nullopt;
  return RuntimePlayer::FromByteArray(bytes);
}

}  // namespace ht
