#include "platform/crypto/match_proof.h"

#include <charconv>
#include <system_error>

#include "platform/crypto/signed_token.h"

namespace ht {

std::string IssueMatchProof(std::string_view key, std::string_view guid, std::string_view roomName, uint64_t seed,
                            int64_t expiresAtUnix) {
  std::string payload(guid);
  payload += '|';
  payload += std::to_string(seed);
  payload += '|';
  payload += roomName;
  return SignToken(key, kMatchProofPurpose, payload, expiresAtUnix);
}

MatchProofCheck CheckMatchProof(std::string_view key, std::string_view proof, int64_t nowUnix) {
  MatchProofCheck check;
  if (proof.empty()) {
    check.error = "no match proof";
    return check;
  }
  if (proof.size() > kMaxMatchProofBytes) {
    check.error = "the match proof is too long";
    return check;
  }
  const TokenCheck token = VerifyToken(key, kMatchProofPurpose, proof, nowUnix);
  if (!token.ok) {
    check.error = "match proof refused: " + token.error;
    return check;
  }
  const std::string& p = token.payload;
  const auto first = p.find('|');
  const auto second = first == std::string::npos ? std::string::npos : p.find('|', first + 1);
  uint64_t seed = 0;
  const bool named = first != 0 && second != std::string::npos && second + 1 < p.size();
  const auto read = named ? std::from_chars(p.data() + first + 1, p.data() + second, seed) : std::from_chars_result{};
  if (!named || read.ec != std::errc() || read.ptr != p.data() + second) {
    check.error = "the match proof does not name a player, a seed and a room";
    return check;
  }
  check.ok = true;
  check.guid = p.substr(0, first);
  check.seed = seed;
  check.roomName = p.substr(second + 1);
  return check;
}

}  // namespace ht
