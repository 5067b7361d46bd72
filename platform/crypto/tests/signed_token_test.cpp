/*
 * Covers signing and checking of tokens, the digests and random bytes beneath them, and the key
 * file on the real file system. The refusal tests mostly start from one good token and alter its
 * text or what it is checked against, then compare the exact reason returned.
 */
#include "platform/crypto/signed_token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace ht {
namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

TEST(SignedToken, RoundTripsPayloadsOfEveryLength) {
  // Lengths 0 to 3 cover each remainder of base64's three-byte groups. The 0xFF bytes encode to
  // the character in which base64url differs from plain base64, and are not valid UTF-8.
  for (const std::string &payload : std::vector<std::string>{
           "", "a", "ab", "abc", "guid-1|op", std::string(300, '\xff')}) {
    const std::string token = SignToken(kKey, "session", payload, 2000);
    const TokenCheck check = VerifyToken(kKey, "session", token, 1999);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.payload, payload);
    EXPECT_EQ(check.expiresAt, 2000);
  }
}

TEST(SignedToken, RefusesWhatItCannotTrust) {
  const std::string token = SignToken(kKey, "session", "guid-1|", 2000);
  std::string flipped = token;
  // The replacement is another letter of the base64url alphabet, so the token stays well formed
  // and only its signature is wrong.
  flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
  std::string otherExpiry = token;
  otherExpiry.replace(otherExpiry.find('.') + 1, 4, "9999");
  // The first row shows that a token is already expired in the second its expiry names. The 9000
  // characters hold no dot either, so "token too long" shows that length is judged before form.
  const struct {
    std::string key, purpose, token;
    int64_t now;
    std::string error;
  } cases[] = {
      {std::string(kKey), "session", token, 2000, "token expired"},
      {"another key of the same size....", "session", token, 10,
       "bad signature"},
      {std::string(kKey), "ad-reward", token, 10, "bad signature"},
      {std::string(kKey), "session", flipped, 10, "bad signature"},
      {std::string(kKey), "session", otherExpiry, 10, "bad signature"},
      {std::string(kKey), "session", "", 10, "no token"},
      {std::string(kKey), "session", "nodots", 10, "malformed token"},
      {std::string(kKey), "session", std::string(9000, 'a'), 10,
       "token too long"},
  };
  for (const auto &c : cases) {
    const TokenCheck check = VerifyToken(c.key, c.purpose, c.token, c.now);
    EXPECT_FALSE(check.ok) << c.token;
    EXPECT_EQ(check.error, c.error) << c.token;
    EXPECT_TRUE(check.payload.empty());
  }
}

TEST(SignedToken, KnownDigests) {
  // RFC 4231 test case 2.
  EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  // A matching prefix is not enough.
  EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
  EXPECT_EQ(RandomHex(16).size(), 32u);
  EXPECT_NE(RandomHex(16), RandomHex(16));
}

TEST(SignedToken, KeyFileIsMadeOnceAndPrivate) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("ht_key_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "services.key").string();
  const std::string made = LoadOrCreateKeyFile(path);
  EXPECT_EQ(made.size(), 64u);
  // The second call must read the file back: a fresh random key here would leave services with
  // different keys.
  EXPECT_EQ(LoadOrCreateKeyFile(path), made);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  { std::ofstream(path, std::ios::trunc) << "short\n"; }
  // "short" has 5 characters, under the minimum of 16. An existing file with a bad key is refused,
  // not replaced by a new one.
  EXPECT_THROW(LoadOrCreateKeyFile(path), std::runtime_error);
  // The parent directory does not exist and is not created for the caller.
  EXPECT_THROW(LoadOrCreateKeyFile((dir / "missing" / "k").string()),
               std::runtime_error);
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace ht
