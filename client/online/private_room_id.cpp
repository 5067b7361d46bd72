/*
 * Draws random private room ids and checks typed ones. Both sides rest on the same alphabet and
 * length constants, so a generated id passes the check that typed text must pass after trimming
 * and upper-casing.
 */
#include "client/online/private_room_id.h"

#include <cctype>

#include "platform/crypto/signed_token.h"

namespace ht {

std::string GeneratePrivateRoomId() {
  std::string id;
  // Bytes from the cryptographic source; those at or above the largest multiple of 24
  // are drawn again, so every letter is equally likely.
  constexpr unsigned kLimit = 256 - 256 % kPrivateRoomAlphabet.size();
  while (id.size() < kPrivateRoomIdLength) {
    const std::string hex = RandomHex(8);
    for (size_t i = 0; i + 1 < hex.size() && id.size() < kPrivateRoomIdLength; i += 2) {
      // Two hex digits make one byte. With 24 letters kLimit is 240: 0x1B is 27, and 27 % 24 = 3
      // gives 'D', while 0xF5 (245) is skipped.
      const unsigned byte = unsigned(std::stoul(hex.substr(i, 2), nullptr, 16));
      if (byte < kLimit) id += kPrivateRoomAlphabet[byte % kPrivateRoomAlphabet.size()];
    }
  }
  return id;
}

bool IsPrivateRoomId(std::string_view id) {
  if (id.size() != kPrivateRoomIdLength) return false;
  for (char c : id)
    if (kPrivateRoomAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

std::optional<std::string> ReadTypedPrivateRoomId(std::string_view typed) {
  const auto first = typed.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = typed.find_last_not_of(" \t\r\n");
  std::string id(typed.substr(first, last - first + 1));
  // The cast matters because std::toupper is undefined for negative char values, which non-ASCII
  // input can produce.
  for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (!IsPrivateRoomId(id)) return std::nullopt;
  return id;
}

}  // namespace ht
