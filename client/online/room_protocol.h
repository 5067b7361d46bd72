// The room protocol of the multiplayer service as this game speaks it: the
// lobby filter of a random join, the room properties a room's creator writes,
// the player property "playerData", the room event codes and the binary
// payload format of room events (WriteParams / ReadParams).
//
// Every client of a room builds the same values from the same data, so the
// match set-up record itself is never sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/net/multiplayer_types.h"

namespace ht::room {

inline constexpr const char* kLobbyName = "horrorLobby";

enum class NetEventCode : uint8_t { PrepareGame = 109, StartGame = 110, ReadyToPlay = 111, Emoji = 112 };

// What the filter and the room properties are built from.
struct MatchmakingValues {
  int32_t versionData = 0;  // the version feed's overall data version
  int32_t versionNet = 0;   // the version feed's room version
  int32_t mapMode = 2;      // preference "MAPSELECTION": 1 the first maps, 2 the others
  int32_t gameMode = 0;     // Solo 0, Duos 1, Private 2
  int32_t totalGames = 0;   // the player's games played
  int32_t initGames = 0;    // the catalogue's games of a new player
  int32_t currentRank = 0;
};

// "C1 = '<versionData>' and C2 = <versionNet> and C3 = <mapMode> and C4 = <mode>"
// then the games term and, in Solo only, the rank band.
std::string BuildLobbyFilter(const MatchmakingValues& v);
// 0 for rank 0 or 1, 1 for rank 2 to 7, 2 for rank 8 or more.
int32_t IaSetupForRank(int32_t rank);
// "C0" to "C7" and "idIASetup" of a room this client creates on map `idMap`.
mp::Properties BuildRoomProperties(const MatchmakingValues& v, int32_t idMap);
// The lobby-listed keys, "C0" to "C7".
std::vector<std::string> LobbyPropertyKeys();
// The map index a creator picks: map mode 2 draws from 3 up to (not
// including) `mapCount`, any other mode 1 or 2. `draw(n)` gives 0..n-1.
template <class Draw>
int32_t ChooseMapIndex(int32_t mapMode, int32_t mapCount, Draw&& draw) {
  if (mapMode == 2) return mapCount > 3 ? 3 + int32_t(draw(uint32_t(mapCount - 3))) : 3;
  return 1 + int32_t(draw(2u));
}

// The player property "playerData".
struct PlayerData {
  std::string playerNick;  // the player's guid
  int32_t playerActor = 0;
  int32_t playerRefIndex = 0;
  int32_t entityRefIndex = 0;
  friend bool operator==(const PlayerData&, const PlayerData&) = default;
};
// One JSON object with exactly these four keys in this order.
std::string ToJson(const PlayerData& data);
// None when the text is empty or not such an object.
std::optional<PlayerData> PlayerDataFromJson(const std::string& text);

// Event payload values. Any other value is written as its JSON text.
struct Decimal {
  uint32_t low = 0, middle = 0, high = 0, flags = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};
using ParamValue = std::variant<bool, uint8_t, char32_t, int16_t, int32_t, int64_t, float, double, Decimal,
                                std::string, nlohmann::json>;
enum class ParamType : uint8_t { Bool, Byte, Char, Short, Int, Long, Float, Double, Decimal, Text, Other };

// The values one after another, no tags, no count, little-endian.
std::vector<uint8_t> WriteParams(const std::vector<ParamValue>& values);
// Reads `types` in order; `Other` reads a text (JSON is not parsed back).
// None when the bytes run out or a text or character is malformed.
std::optional<std::vector<ParamValue>> ReadParams(const std::vector<uint8_t>& bytes,
                                                  const std::vector<ParamType>& types);

}  // namespace ht::room
