/*
 * Holds the formats that clients in a room must agree on: the matchmaking filter and the room
 * properties it is matched against, the player record as JSON, and the binary form of call
 * parameters. The filter and the properties are built from the same MatchmakingValues, so a change
 * to a key or its type has to be made in both. Parameters are written back to back without type
 * tags, so ReadParams needs the same type list, in the same order, that WriteParams was given
 * values for. Malformed player records and truncated parameters come back as nullopt.
 */
#include "client/online/room_protocol.h"

#include <bit>
#include <cstring>

#include <nlohmann/json.hpp>

namespace ht::room {

// C1 is quoted because BuildRoomProperties stores it as a string; the other keys are compared as
// numbers. For versionData 12, versionNet 3, mapMode 0, gameMode 0, totalGames 5, initGames 10 and
// rank 4 the result is: C1 = '12' and C2 = 3 and C3 = 0 and C4 = 0 and C5 < 10 and C7 >= 2 and C7
// <= 7.
std::string BuildLobbyFilter(const MatchmakingValues& v) {
  std::string f = "C1 = '" + std::to_string(v.versionData) + "' and C2 = " + std::to_string(v.versionNet) +
                  " and C3 = " + std::to_string(v.mapMode) + " and C4 = " + std::to_string(v.gameMode);
  if (v.totalGames < v.initGames) f += " and C5 < " + std::to_string(v.initGames);
  else f += " and C5 >= " + std::to_string(v.initGames);
  // Rank narrows the search in game mode 0 only. The bands (up to 1, 2 to 7, 8 and up) are the
  // ones IaSetupForRank uses, so a room found this way has the set-up of the searcher's own band.
  if (v.gameMode == 0) {
    if (v.currentRank <= 1) f += " and C7 <= 1";
    else if (v.currentRank <= 7) f += " and C7 >= 2 and C7 <= 7";
    else f += " and C7 >= 8";
  }
  return f;
}

int32_t IaSetupForRank(int32_t rank) { return rank <= 1 ? 0 : rank <= 7 ? 1 : 2; }

mp::Properties BuildRoomProperties(const MatchmakingValues& v, int32_t idMap) {
  mp::Properties p;
  p["C0"] = mp::PropertyValue(std::string());
  p["C1"] = mp::PropertyValue(std::to_string(v.versionData));
  p["C2"] = mp::PropertyValue(v.versionNet);
  p["C3"] = mp::PropertyValue(v.mapMode);
  p["C4"] = mp::PropertyValue(v.gameMode);
  // The raw count goes in, not a band: the searcher's filter compares it with initGames.
  p["C5"] = mp::PropertyValue(v.totalGames);
  p["C6"] = mp::PropertyValue(idMap);
  p["C7"] = mp::PropertyValue(v.currentRank);
  p["idIASetup"] = mp::PropertyValue(IaSetupForRank(v.currentRank));
  return p;
}

// These are the C keys set in BuildRoomProperties; idIASetup is left out, and the filter does not
// refer to it.
std::vector<std::string> LobbyPropertyKeys() { return {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}; }

std::string ToJson(const PlayerData& d) {
  // Written by hand so the key order is the protocol's, whatever the JSON library sorts.
  return "{\"playerNick\":" + nlohmann::json(d.playerNick).dump() + ",\"playerActor\":" +
         std::to_string(d.playerActor) + ",\"playerRefIndex\":" + std::to_string(d.playerRefIndex) +
         ",\"entityRefIndex\":" + std::to_string(d.entityRefIndex) + "}";
}

std::optional<PlayerData> PlayerDataFromJson(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Parsing with exceptions off turns broken text into a discarded value, which the object test
  // then rejects.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  PlayerData d;
  auto number = [&](const char* key, int32_t& out) {
    auto it = j.find(key);
    // A fraction is refused even when whole: 1.0 is stored as a floating-point number. The value
    // is fetched as 64 bits first, so 2147483648 is turned away instead of wrapping to a negative
    // index.
    if (it == j.end() || !it->is_number_integer()) return false;
    const auto v = it->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
  };
  auto nick = j.find("playerNick");
  if (nick == j.end() || !nick->is_string()) return std::nullopt;
  d.playerNick = nick->get<std::string>();
  if (!number("playerActor", d.playerActor) || !number("playerRefIndex", d.playerRefIndex) ||
      !number("entityRefIndex", d.entityRefIndex))
    return std::nullopt;
  return d;
}

namespace {

template <class T>
void Le(std::vector<uint8_t>& out, T v) {
  using U = std::make_unsigned_t<T>;
  // Working on the unsigned form gives negative numbers their two's complement bytes, lowest
  // first: int16_t -2 becomes FE FF.
  const U u = U(v);
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(u >> (8 * i)));
}

void Utf8(std::vector<uint8_t>& out, char32_t c) {
  // A character of the engine's text type: one UTF-16 unit, so at most 3 bytes.
  const uint32_t u = uint32_t(c) > 0xFFFF ? 0xFFFD : uint32_t(c);
  if (u < 0x80) out.push_back(uint8_t(u));
  else if (u < 0x800) {
    out.push_back(uint8_t(0xC0 | (u >> 6)));
    out.push_back(uint8_t(0x80 | (u & 0x3F)));
  } else {
    // For example, U+20AC becomes E2 82 AC.
    out.push_back(uint8_t(0xE0 | (u >> 12)));
    out.push_back(uint8_t(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(uint8_t(0x80 | (u & 0x3F)));
  }
}

void Text(std::vector<uint8_t>& out, const std::string& s) {
  // The prefix counts bytes, not characters, in groups of 7 bits, lowest first, with the high bit
  // set while more follow: 300 is written as AC 02.
  uint64_t n = s.size();
  while (n >= 0x80) {
    out.push_back(uint8_t(n | 0x80));
    n >>= 7;
  }
  out.push_back(uint8_t(n));
  out.insert(out.end(), s.begin(), s.end());
}

// Reads values in sequence from a borrowed byte vector, which must outlive the reader. A failure
// is sticky: once ok_ is false Need keeps refusing, so callers may read several fields and test
// Ok() afterwards.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool Need(size_t n) {
    // Comparing with the bytes left, instead of adding n to pos_, keeps a huge n from overflowing
    // the sum.
    if (n > b_.size() - pos_) ok_ = false;
    return ok_;
  }
  template <class T>
  T Le() {
    using U = std::make_unsigned_t<T>;
    if (!Need(sizeof(T))) return T{};
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = U(u | (U(b_[pos_++]) << (8 * i)));
    return T(u);
  }
  char32_t Char() {
    if (!Need(1)) return 0;
    const uint8_t first = b_[pos_++];
    if (first < 0x80) return first;
    // Only two- and three-byte forms are accepted, matching what Utf8 writes; a stray continuation
    // byte or a four-byte lead fails.
    const int extra = (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : -1;
    if (extra < 0 || !Need(size_t(extra))) {
      ok_ = false;
      return 0;
    }
    uint32_t u = first & (extra == 1 ? 0x1F : 0x0F);
    for (int i = 0; i < extra; ++i) {
      const uint8_t b = b_[pos_++];
      if ((b & 0xC0) != 0x80) ok_ = false;
      u = (u << 6) | (b & 0x3F);
    }
    return char32_t(u);
  }
  std::string Text() {
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      // Shifts 0, 7, 14, 21 and 28 allow five length bytes; a sixth fails.
      if (shift > 28 || !Need(1)) {
        ok_ = false;
        return {};
      }
      const uint8_t b = b_[pos_++];
      n |= uint64_t(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    // The length is checked against the remaining bytes before the string is built, so a false
    // length cannot cause a large allocation.
    if (!Need(size_t(n))) return {};
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), size_t(n));
    pos_ += size_t(n);
    return s;
  }
  bool Ok() const { return ok_; }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::vector<uint8_t> WriteParams(const std::vector<ParamValue>& values) {
  std::vector<uint8_t> out;
  for (const auto& v : values) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, bool>) out.push_back(x ? 1 : 0);
          else if constexpr (std::is_same_v<T, uint8_t>) out.push_back(x);
          else if constexpr (std::is_same_v<T, char32_t>) Utf8(out, x);
          else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
            Le(out, x);
          else if constexpr (std::is_same_v<T, float>) Le(out, std::bit_cast<uint32_t>(x));
          else if constexpr (std::is_same_v<T, double>) Le(out, std::bit_cast<uint64_t>(x));
          else if constexpr (std::is_same_v<T, Decimal>) {
            Le(out, x.low);
            Le(out, x.middle);
            Le(out, x.high);
            Le(out, x.flags);
          } else if constexpr (std::is_same_v<T, std::string>) Text(out, x);
          else Text(out, x.dump());
        },
        v);
  }
  return out;
}

std::optional<std::vector<ParamValue>> ReadParams(const std::vector<uint8_t>& bytes,
                                                  const std::vector<ParamType>& types) {
  Reader r(bytes);
  std::vector<ParamValue> out;
  for (ParamType t : types) {
    switch (t) {
      // Any non-zero byte reads as true, though WriteParams writes only 0 or 1.
      case ParamType::Bool: out.emplace_back(r.Le<uint8_t>() != 0); break;
      case ParamType::Byte: out.emplace_back(r.Le<uint8_t>()); break;
      case ParamType::Char: out.emplace_back(r.Char()); break;
      case ParamType::Short: out.emplace_back(r.Le<int16_t>()); break;
      case ParamType::Int: out.emplace_back(r.Le<int32_t>()); break;
      case ParamType::Long: out.emplace_back(r.Le<int64_t>()); break;
      case ParamType::Float: out.emplace_back(std::bit_cast<float>(r.Le<uint32_t>())); break;
      case ParamType::Double: out.emplace_back(std::bit_cast<double>(r.Le<uint64_t>())); break;
      case ParamType::Decimal: {
        Decimal d;
        d.low = r.Le<uint32_t>();
        d.middle = r.Le<uint32_t>();
        d.high = r.Le<uint32_t>();
        d.flags = r.Le<uint32_t>();
        out.emplace_back(d);
        break;
      }
      case ParamType::Text:
      // An Other value comes back as its serialized text; parsing it is left to the caller.
      case ParamType::Other: out.emplace_back(r.Text()); break;
    }
    // One failed value discards the whole list, so a caller gets either a value for each type or
    // nothing.
    if (!r.Ok()) return std::nullopt;
  }
  return out;
}

}  // namespace ht::room
