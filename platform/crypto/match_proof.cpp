/*
 * Packs a player, seed, start time and room into a signed token and unpacks them again. The check
 * has VerifyTokenNamed confirm signature and expiry before it splits the payload, so the field
 * order here and in the issuing function must stay the same.
 */
#include "platform/crypto/match_proof.h"

#include <charconv>
#include <system_error>

#include "platform/crypto/signed_token.h"

namespace ht {

namespace {
// A whole field of `text` from `from` to `to` as a number; false when it is not one.
template <typename Number>
bool ReadNumber(const std::string& text, size_t from, size_t to, Number& out) {
  // from_chars stops quietly at the first character it can't use, so the end is compared too:
  // "12x" is refused, not read as 12.
  if (from >= to) return false;
  const auto read = std::from_chars(text.data() + from, text.data() + to, out);
  return read.ec == std::errc() && read.ptr == text.data() + to;
}
}  // namespace

std::string IssueMatchProof(std::string_view key, std::string_view guid, std::string_view roomName, uint64_t seed,
                            int64_t startedAtUnix, int64_t expiresAtUnix) {
  std::string payload(guid);
  payload += '|';
  payload += std::to_string(seed);
  payload += '|';
  payload += std::to_string(startedAtUnix);
  payload += '|';
  payload += roomName;
  return SignToken(key, kMatchProofPurpose, payload, expiresAtUnix);
}

MatchProofCheck CheckMatchProof(std::string_view key, std::string_view proof, int64_t nowUnix) {
  MatchProofCheck check;
  const TokenCheck token = VerifyTokenNamed(key, kMatchProofPurpose, proof, kMaxMatchProofBytes, nowUnix, "match proof");
  if (!token.ok) {
    check.error = token.error;
    return check;
  }
  const std::string& p = token.payload;
  const auto first = p.find('|');
  const auto second = first == std::string::npos ? std::string::npos : p.find('|', first + 1);
  const auto third = second == std::string::npos ? std::string::npos : p.find('|', second + 1);
  // Only the first three bars separate fields: "g|7|100|a|b" gives seed 7, start 100 and room
  // "a|b". An empty guid or room is refused.
  if (first == 0 || third == std::string::npos || third + 1 >= p.size() ||
      !ReadNumber(p, first + 1, second, check.seed) || !ReadNumber(p, second + 1, third, check.startedAt)) {
    check.error = "the match proof does not name a player, a seed, a start and a room";
    return check;
  }
  check.ok = true;
  check.guid = p.substr(0, first);
  check.roomName = p.substr(third + 1);
  return check;
}

}  // namespace ht
