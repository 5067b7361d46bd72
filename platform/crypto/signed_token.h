// Signed tokens the services hand out and check, and the key they share.
//
// A token is three dot-separated fields:
//   base64url(payload) "." expiry "." hex(HMAC-SHA256(key, purpose "\n"
//   base64url(payload) "." expiry))
// The purpose ("session", "platform-signin", "ad-reward", ...) is signed but
// not carried, so a token made for one use is refused for every other. The
// payload is opaque text (the issuer chooses its form, for example
// "guid|rights"); expiry is in Unix seconds. Verification compares the MAC in
// constant time and names why a token is refused, never echoing it.
//
// The shared key lives in a key file (a setting of every service):
// LoadOrCreateKeyFile reads it, or makes one of 32 random bytes (hex, mode
// 0600) when it is missing, so the first service to start creates it and the
// others read the same one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ht {

struct TokenCheck {
  bool ok = false;
  std::string payload;   // set when ok
  int64_t expiresAt = 0; // set when ok
  std::string error;     // why it was refused, when not ok
};

std::string SignToken(std::string_view key, std::string_view purpose,
                      std::string_view payload, int64_t expiresAtUnix);
TokenCheck VerifyToken(std::string_view key, std::string_view purpose,
                       std::string_view token, int64_t nowUnix);
// VerifyToken for a token that comes from outside, named `what` in the refusal: none or
// one longer than `maxBytes` is refused before any work ("no session ticket", "the
// session ticket is too long"), and VerifyToken's reason is prefixed ("session ticket
// refused: token expired").
TokenCheck VerifyTokenNamed(std::string_view key, std::string_view purpose, std::string_view token,
                            size_t maxBytes, int64_t nowUnix, std::string_view what);
// The payload a token carries, unchecked (empty when it does not read): for its
// holder, to show what its own token says; whoever acts on it verifies it.
std::string TokenPayloadUnchecked(std::string_view token);

// Lower-case hex of HMAC-SHA256 and of SHA-256.
std::string HmacSha256Hex(std::string_view key, std::string_view message);
std::string Sha256Hex(std::string_view bytes);
// Equal length and bytes, in time that depends only on the length.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
// `bytes` bytes from the system's cryptographic random source, as lower-case
// hex.
std::string RandomHex(size_t bytes);

// The key in `path` (surrounding white space trimmed); when the file does not
// exist it is created with a new random key. Throws std::runtime_error when it
// cannot be read or made, or holds fewer than 16 characters.
std::string LoadOrCreateKeyFile(const std::string &path);

} // namespace ht
