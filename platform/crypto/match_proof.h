// Match proofs: the multiplayer service hands each member of a room one as it seats it
// in the room's relay, and the backend takes an online match's result only with the
// proof of that user, room and seed, so a result names a match the player was seated
// in rather than one it made up. The proof also carries when the room's match began
// (its relay's first seat, in Unix seconds), so a result that comes sooner after it than
// a match can last is refused, whenever the player was seated (a rejoin gets a new proof
// of the same start). A proof is a signed token of purpose "match" whose payload is
// "guid|seed|startedAt|roomName" (the room's name last: it may hold any character).
//
//   std::string p = IssueMatchProof(key, guid, "room-7", seed, startedAt, now + kMatchProofLifetimeSeconds);
//   MatchProofCheck c = CheckMatchProof(key, p, now);  // c.ok, c.guid, c.roomName, c.seed, c.startedAt
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ht {

inline constexpr std::string_view kMatchProofPurpose = "match";
// A match's result may be reported well after its start (a long match, a reconnect).
inline constexpr int64_t kMatchProofLifetimeSeconds = 24 * 3600;
// The longest proof the backend reads (a guid, a seed and a room name of up to 128 bytes
// make one of well under this).
inline constexpr size_t kMaxMatchProofBytes = 1024;

struct MatchProofCheck {
  bool ok = false;
  std::string guid, roomName;
  uint64_t seed = 0;
  int64_t startedAt = 0;  // Unix seconds
  std::string error;      // why it was refused (never the proof itself)
};

std::string IssueMatchProof(std::string_view key, std::string_view guid, std::string_view roomName, uint64_t seed,
                            int64_t startedAtUnix, int64_t expiresAtUnix);
MatchProofCheck CheckMatchProof(std::string_view key, std::string_view proof, int64_t nowUnix);

}  // namespace ht
