// The player record each client sends into the simulation when it starts
// and again after a rejoin: team, nickname, chosen characters and skins,
// level, automatic-assist settings and the day's remaining reward allowances.
//
// Wire form (bit stream, 23 fields in declaration order): a boolean is 1 bit;
// an integer 32 bits; a text is 1 bit set when the text is ABSENT, then a
// 16-bit count of UTF-8 bytes and the bytes; an integer array is 1 bit set
// when the array is PRESENT, then a 16-bit element count and 32 bits each.
//
// Bytes from the network are decoded with bounds checks: a truncated or
// malformed record is refused with an error and the player's earlier record
// stays in place. Texts that do not fit the state's fixed-size texts are cut
// when they go into the state, the same way on every client.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/simengine/bit_stream.h"
#include "platform/simengine/entity.h"
#include "simulation/model/qstring.h"

namespace ht {

class Frame;

struct RuntimePlayer {
  static constexpr size_t kMaxBytes = 8192;

  std::optional<std::string> teamId;  // UTF-8
  bool hasTeam = false;
  std::optional<std::string> Nickname;  // UTF-8
  int32_t levelKid = 0;
  int32_t idKid = 0;
  int32_t idHorror = 0;
  int32_t idSkinKid = 0;
  int32_t idSkinHorror = 0;
  int32_t idSkinBackpack = 0;
  bool autoFire = false;
  bool autoDoor = false;
  bool autoAim = false;
  bool autoEquip = false;
  int32_t coinsRemainDay = 0;
  int32_t pointsRemainDay = 0;
  int32_t expRemainDay = 0;
  bool expX2 = false;
  std::optional<std::vector<int32_t>> idSkinWeapons;
  int32_t idAvatar = 0;
  int32_t idBanner = 0;
  int32_t totalGames = 0;
  int32_t totalTrophies = 0;
  bool horrorPass = false;

  // Writes or reads the 23 fields by the stream's direction. A text or array
  // too long for its 16-bit count fails the writing stream.
  void Serialize(BitStream& s);

  // Throws std::invalid_argument when the record does not fit 8192 bytes.
  static std::vector<uint8_t> ToByteArray(const RuntimePlayer& player);
  // Nothing (with `error` set) when the bytes are truncated, malformed or
  // carry bytes after the record.
  static std::optional<RuntimePlayer> FromByteArray(std::span<const uint8_t> bytes,
                                                    std::string* error = nullptr);

  // The texts as the state holds them (absent = empty, cut to capacity).
  QString24 TeamIdText() const { return QString24::CutUtf8(teamId.value_or(std::string())); }
  QString32 NicknameText() const { return QString32::CutUtf8(Nickname.value_or(std::string())); }

  friend bool operator==(const RuntimePlayer&, const RuntimePlayer&) = default;
};

// The stored record of a player in this tick, decoded; nothing when none
// arrived yet.
std::optional<RuntimePlayer> GetRuntimePlayer(const Frame& f, PlayerRef player);

}  // namespace ht
