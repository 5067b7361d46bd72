/*
 * Signs short payloads with HMAC-SHA256 and checks them, and supplies the hashing, random and key
 * file helpers around that. A token is the payload in URL-style Base64, the expiry in decimal and
 * the MAC in hex, joined by dots. SignToken and VerifyToken both compute the MAC through one
 * helper over the encoded text, so nothing is decoded before it is authenticated.
 * LoadOrCreateKeyFile gives processes that use the same path the same key.
 */
#include "platform/crypto/signed_token.h"

#include "platform/crypto/crypt_manager.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ht {
namespace {

constexpr char kUrlAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Leaves out the '=' padding: one leftover byte gives two characters and two give three.
std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) |
                 uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6)
      out.push_back(kUrlAlphabet[(v >> s) & 63]);
  }
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out.push_back(kUrlAlphabet[(v >> 18) & 63]);
    out.push_back(kUrlAlphabet[(v >> 12) & 63]);
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out.push_back(kUrlAlphabet[(v >> 18) & 63]);
    out.push_back(kUrlAlphabet[(v >> 12) & 63]);
    out.push_back(kUrlAlphabet[(v >> 6) & 63]);
  }
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  // A single leftover character carries six bits, too few for a byte, so no encoder output has
  // this length.
  if (text.size() % 4 == 1)
    return std::nullopt;
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const char *at = std::strchr(kUrlAlphabet, c);
    // strchr also matches the terminating zero of the alphabet, so a zero byte in the text needs
    // its own test.
    if (c == '\0' || at == nullptr)
      return std::nullopt;
    // At most 12 bits are pending at a time; older ones run off the top of the unsigned value
    // without effect.
    acc = (acc << 6) | uint32_t(at - kUrlAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(char((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// The purpose is part of the signed message, so a token signed as "session" does not verify as
// "match" under the same key.
std::string Mac(std::string_view key, std::string_view purpose,
                std::string_view body) {
  std::string message;
  message.reserve(purpose.size() + 1 + body.size());
  message.append(purpose).push_back('\n');
  message.append(body);
  return HmacSha256Hex(key, message);
}

} // namespace

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char *>(message.data()),
           message.size(), digest, &length) == nullptr)
    throw std::runtime_error("HMAC-SHA256 failed");
  return HexLower(digest, length);
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
         digest);
  return HexLower(digest, sizeof digest);
}

// CRYPTO_memcmp takes the same time wherever the first difference lies; only a difference in
// length returns early.
bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The count is in bytes, so the text is twice as long: 32 gives 64 characters.
std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (bytes > 0 && RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("the random source failed");
  return HexLower(buffer.data(), buffer.size());
}

std::string SignToken(std::string_view key, std::string_view purpose,
                      std::string_view payload, int64_t expiresAtUnix) {
  std::string body = Base64UrlEncode(payload);
  body.push_back('.');
  body.append(std::to_string(expiresAtUnix));
  const std::string mac = Mac(key, purpose, body);
  body.push_back('.');
  body.append(mac);
  return body;
}

// Returns an empty string for text with no dot or an undecodable payload, so a caller cannot tell
// these from an empty payload.
std::string TokenPayloadUnchecked(std::string_view token) {
  const auto dot = token.find('.');
  if (dot == std::string_view::npos) return {};
  return Base64UrlDecode(token.substr(0, dot)).value_or(std::string());
}

TokenCheck VerifyToken(std::string_view key, std::string_view purpose,
                       std::string_view token, int64_t nowUnix) {
  TokenCheck check;
  constexpr size_t kMaxToken = 8192;
  if (token.empty()) {
    check.error = "no token";
    return check;
  }
  if (token.size() > kMaxToken) {
    check.error = "token too long";
    return check;
  }
  // Neither the encoded payload, the expiry nor the hex MAC contains a dot, so the last dot starts
  // the MAC and the first one the expiry.
  const size_t lastDot = token.rfind('.');
  if (lastDot == std::string_view::npos || lastDot == 0) {
    check.error = "malformed token";
    return check;
  }
  const std::string_view body = token.substr(0, lastDot);
  const std::string_view mac = token.substr(lastDot + 1);
  const size_t firstDot = body.find('.');
  if (firstDot == std::string_view::npos) {
    check.error = "malformed token";
    return check;
  }
  // Comes before the expiry and payload are read, so "token expired" is only reported for a token
  // that was signed with this key.
  if (!ConstantTimeEquals(Mac(key, purpose, body), mac)) {
    check.error = "bad signature";
    return check;
  }
  const std::string_view expiry = body.substr(firstDot + 1);
  int64_t expiresAt = 0;
  auto [end, ec] =
      std::from_chars(expiry.data(), expiry.data() + expiry.size(), expiresAt);
  if (ec != std::errc{} || end != expiry.data() + expiry.size()) {
    check.error = "malformed expiry";
    return check;
  }
  // The expiry second itself is already too late: with expiry 100, a token passes at 99 and is
  // refused at 100.
  if (nowUnix >= expiresAt) {
    check.error = "token expired";
    return check;
  }
  auto payload = Base64UrlDecode(body.substr(0, firstDot));
  if (!payload) {
    check.error = "malformed payload";
    return check;
  }
  check.ok = true;
  check.payload = std::move(*payload);
  check.expiresAt = expiresAt;
  return check;
}

// Puts the caller's name for the token into each error, as in "match proof refused: token
// expired". A maxBytes above VerifyToken's own limit has no effect.
TokenCheck VerifyTokenNamed(std::string_view key, std::string_view purpose, std::string_view token,
                            size_t maxBytes, int64_t nowUnix, std::string_view what) {
  TokenCheck check;
  if (token.empty()) {
    check.error = "no " + std::string(what);
  } else if (token.size() > maxBytes) {
    check.error = "the " + std::string(what) + " is too long";
  } else {
    check = VerifyToken(key, purpose, token, nowUnix);
    if (!check.ok) check.error = std::string(what) + " refused: " + check.error;
  }
  return check;
}

std::string LoadOrCreateKeyFile(const std::string &path) {
  if (path.empty())
    throw std::runtime_error("no key file given");
  // The new key is written whole to a file of its own and then linked into
  // place, which fails if the key file exists: two services starting together
  // end with one key, and neither can read a half-written one.
  std::error_code ignored;
  // An error from exists counts as absent; the link below still leaves a key file that is there
  // untouched.
  if (!std::filesystem::exists(path, ignored)) {
    // The process id keeps two starting services from writing to the same temporary file, and mode
    // 0600 limits the key to its owner.
    const std::string temp = path + ".new." + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
      throw std::runtime_error("cannot create key file " + path + ": " +
                               std::strerror(errno));
    const std::string key = RandomHex(32) + "\n";
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    // A short write skips the link. EEXIST counts as success because another process has put its
    // key in place first.
    const bool linked =
        written && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    if (!linked)
      throw std::runtime_error("cannot write key file " + path);
  }
  // Read back even after creating it, so a process that lost the race uses the winner's key and
  // not its own.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read key file " + path);
  std::stringstream text;
  text << in.rdbuf();
  std::string key = text.str();
  const auto first = key.find_first_not_of(" \t\r\n");
  const auto last = key.find_last_not_of(" \t\r\n");
  key = first == std::string::npos ? std::string{}
                                   : key.substr(first, last - first + 1);
  // Counts characters after trimming. The hex text itself is the key and is not turned back into
  // bytes.
  if (key.size() < 16)
    throw std::runtime_error("key file " + path + " holds no usable key");
  return key;
}

} // namespace ht
