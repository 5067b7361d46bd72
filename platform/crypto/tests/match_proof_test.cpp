/*
 * Issues match proofs and reads them back, first with values that strain the format, then with a
 * table of proofs that must be refused. The rows with a missing or unreadable field are signed
 * through SignToken with the right key and purpose, so they get past the signature and test the
 * reading of the payload itself.
 */
#include "platform/crypto/match_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/session_ticket.h"
#include "platform/crypto/signed_token.h"

namespace ht {
namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

TEST(MatchProof, NamesItsPlayerSeedStartAndRoomAndIsRefusedWhenItCannotBeTrusted) {
  // The room is the last field of the payload, after player, seed and start, so bars inside it
  // must not be taken for separators. The seed is the largest unsigned 64-bit value, which a
  // signed parse could not hold, and 1999 is the last second before the expiry of 2000.
  for (const std::string& room : {std::string("room-7"), std::string("a|room|with bars"), std::string(128, 'r')}) {
    const MatchProofCheck c =
        CheckMatchProof(kKey, IssueMatchProof(kKey, "guid-1", room, 18446744073709551615ull, 1234, 2000), 1999);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.guid, "guid-1");
    EXPECT_EQ(c.roomName, room);
    EXPECT_EQ(c.seed, 18446744073709551615ull);
    EXPECT_EQ(c.startedAt, 1234);
  }
  const std::string proof = IssueMatchProof(kKey, "guid-1", "room-7", 42, 1000, 2000);
  const struct {
    const char* what;
    std::string key, proof;
    const char* says;
  } refused[] = {
      {"none", std::string(kKey), "", "no match proof"},
      {"another key's", "another key of the services, 32 bytes", proof, "match proof refused"},
      {"expired", std::string(kKey), IssueMatchProof(kKey, "guid-1", "room-7", 42, 900, 1000), "match proof refused"},
      {"a session ticket", std::string(kKey), IssueSessionTicket(kKey, "guid-1", "", 2000), "match proof refused"},
      {"no room", std::string(kKey), SignToken(kKey, kMatchProofPurpose, "guid-1|42|1000|", 2000), "does not name"},
      {"no seed", std::string(kKey), SignToken(kKey, kMatchProofPurpose, "guid-1||1000|room", 2000), "does not name"},
      {"no player", std::string(kKey), SignToken(kKey, kMatchProofPurpose, "|42|1000|room", 2000), "does not name"},
      {"no start (an older proof's form)", std::string(kKey), SignToken(kKey, kMatchProofPurpose, "guid-1|42|room", 2000),
       "does not name"},
      {"a seed not a number", std::string(kKey), SignToken(kKey, kMatchProofPurpose, "guid-1|4x|1000|room", 2000),
       "does not name"},
      {"a start not a number", std::string(kKey), SignToken(kKey, kMatchProofPurpose, "guid-1|42|10x0|room", 2000),
       "does not name"},
      {"too long", std::string(kKey), std::string(kMaxMatchProofBytes + 1, 'a'), "too long"},
  };
  for (const auto& c : refused) {
    // At 1500 only the row that expires at 1000 is out of date; the other issued proofs run to
    // 2000 and must fail for their own reason.
    const MatchProofCheck check = CheckMatchProof(c.key, c.proof, 1500);
    EXPECT_FALSE(check.ok) << c.what;
    // `says` is only a part of the message, so the wording around it may change.
    EXPECT_NE(check.error.find(c.says), std::string::npos) << c.what << ": " << check.error;
  }
}

}  // namespace
}  // namespace ht
