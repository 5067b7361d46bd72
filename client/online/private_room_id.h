// Private room ids: the short name a private room is found by. A created id is 4
// letters, each drawn from the system's cryptographic random source out of the 24
// upper-case letters A to Z without I and O (they read like 1 and 0). A typed id is
// taken upper-cased and trimmed, and only an id of that same form is accepted: anything
// else (another length, digits, other letters) gets a message instead of going into the
// room's name.
//
//   std::string id = GeneratePrivateRoomId();          // "KXPA"
//   auto joined = ReadTypedPrivateRoomId(" kxpa ");    // "KXPA"
//   ReadTypedPrivateRoomId("kx1");                     // none
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ht {

inline constexpr std::string_view kPrivateRoomAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr size_t kPrivateRoomIdLength = 4;

std::string GeneratePrivateRoomId();
// Whether `id` is exactly of the created form (upper case already).
bool IsPrivateRoomId(std::string_view id);
// The typed text as an id (trimmed, upper-cased), or none when it is not of the form.
std::optional<std::string> ReadTypedPrivateRoomId(std::string_view typed);

}  // namespace ht
