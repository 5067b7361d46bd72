/*
 * Checks the text cipher against the openssl command line, then its lengths, fixed IV and
 * refusals, and the MD5 helpers against known digests. KeyHex and OpensslArgs state the cipher's
 * parameters a second time, apart from the class: SHA-256 of the pass phrase as the AES-256-CBC
 * key, a zero IV, Base64 on one line. RunOpenssl feeds them to the tool, so the first test
 * compares two implementations in both directions; the other tests need no tool.
 */
#include "platform/crypto/crypt_manager.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ht {
namespace {

std::string KeyHex(std::string_view pass) {
  std::array<unsigned char, 32> key{};
  SHA256(reinterpret_cast<const unsigned char*>(pass.data()), pass.size(), key.data());
  static const char* d = "0123456789abcdef";
  std::string hex;
  // High four bits first, so 0xAB appends d[10] and d[11], "ab".
  for (unsigned char b : key) hex += {d[b >> 4], d[b & 15]};
  return hex;
}

// Runs the openssl command line on a file holding `input`.
bool RunOpenssl(const std::string& args, const std::string& input, std::string& output) {
  auto dir = std::filesystem::temp_directory_path();
  // The process id keeps concurrent test processes apart; calls within one process reuse the name
  // and must not overlap. The stream below is a temporary that closes at the end of its statement,
  // so the file is complete before the command reads it.
  auto in = dir / ("ht_crypt_in_" + std::to_string(::getpid()));
  { std::ofstream(in, std::ios::binary) << input; }
  std::string command = "openssl " + args + " -in '" + in.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  output.clear();
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // pclose waits for the command and gives its exit status, so a run that printed something and
  // then failed still returns false.
  int status = ::pclose(pipe);
  std::filesystem::remove(in);
  return status == 0;
}

std::string OpensslArgs(std::string_view pass, bool decrypt) {
  // -K takes the finished key, so the tool derives none itself. Without -A it would break the
  // Base64 into lines and the comparison would fail on the newlines.
  return std::string("enc -aes-256-cbc ") + (decrypt ? "-d " : "") + "-K " + KeyHex(pass) +
         " -iv 00000000000000000000000000000000 -base64 -A";
}

TEST(CryptManager, MatchesOpensslCommandLine) {
  if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl tool";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"non-ASCII", "Niño 🎃 ñandú – Ωmega"},
      {"one block", "0123456789abcdef"},
      {"json", R"({"method":"version","data":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    ASSERT_TRUE(RunOpenssl(OpensslArgs(CryptManager::kDefaultPassword, false), c.text, expected));
    EXPECT_EQ(CryptManager::EncryptWith(CryptManager::kDefaultPassword, c.text), expected);
    // and the command line deciphers what we produce
    std::string back;
    ASSERT_TRUE(RunOpenssl(OpensslArgs(CryptManager::kDefaultPassword, true),
                           CryptManager::EncryptWith(CryptManager::kDefaultPassword, c.text), back));
    EXPECT_EQ(back, c.text);
  }
}

TEST(CryptManager, LengthsRoundTripAndFixedIv) {
  // Empty text still becomes one 16-byte block of padding; 16 bytes need six Base64 groups of four
  // characters, hence 24.
  EXPECT_EQ(CryptManager::EncryptString("").size(), 24u);
  EXPECT_EQ(CryptManager::DecryptString(CryptManager::EncryptString("")), "");
  EXPECT_EQ(CryptManager::DecryptString(""), "");
  // 16 bytes give two blocks (a whole block of padding): 32 bytes, 44 Base64 characters.
  EXPECT_EQ(CryptManager::EncryptString("0123456789abcdef").size(), 44u);
  for (std::string t : std::vector<std::string>{"a", "héllo wörld", "ÆØÅ 日本語", std::string(100, 'x')})
    EXPECT_EQ(CryptManager::DecryptString(CryptManager::EncryptString(t)), t);
  EXPECT_EQ(CryptManager::EncryptString("same"), CryptManager::EncryptString("same"));
  // Both texts share their first 16 bytes, so under one key and IV their first CBC blocks are
  // equal. The comparison stops at 20 characters because the 22nd already carries bits of byte 17,
  // from the second block.
  auto a = CryptManager::EncryptString("0123456789abcdefTAIL-ONE");
  auto b = CryptManager::EncryptString("0123456789abcdefother tail");
  EXPECT_EQ(a.substr(0, 20), b.substr(0, 20));  // 20 Base64 chars = first 15 bytes
  EXPECT_NE(a, b);
}

TEST(CryptManager, BadInputFailsToDecipher) {
  auto cipher = CryptManager::EncryptWith(CryptManager::kDefaultPassword, "secret record");
  // A wrong pass phrase almost always breaks the padding; over a few texts it must fail.
  int failures = 0;
  for (int i = 0; i < 8; ++i) {
    auto c = CryptManager::EncryptWith(CryptManager::kDefaultPassword, "text " + std::to_string(i));
    try {
      auto plain = CryptManager::DecryptWith("Wr0ngPass99", c);
      EXPECT_NE(plain, "text " + std::to_string(i));
    } catch (const CryptError&) {
      ++failures;
    }
  }
  // A wrong key leaves valid-looking padding about once in 256 tries, so two such texts out of
  // eight are tolerated.
  EXPECT_GE(failures, 6);
  EXPECT_THROW(CryptManager::DecryptWith("Wr0ngPass99", cipher), CryptError);
  // In order: characters outside the alphabet, an incomplete group of four, three bytes where
  // whole 16-byte blocks are needed, and a padding sign before the end.
  for (std::string bad : {"not base64!", "abc", "QUJD", "QUJDREVGR0hJSktMTU5PUA=A"})
    EXPECT_THROW(CryptManager::DecryptString(bad), CryptError) << bad;
}

TEST(EasyMD5, DigestsOfTextAndStream) {
  EXPECT_EQ(EasyMD5::Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(EasyMD5::Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(EasyMD5::Verify("abc", "900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_FALSE(EasyMD5::Verify("abd", "900150983cd24fb0d6963f7d28e17f72"));
  std::istringstream stream("xxabc");
  // Hashing starts at the stream's current position, so the leading "xx" is left out.
  stream.seekg(2);
  EXPECT_EQ(EasyMD5::Hash(stream), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(EasyMD5::GetMd5Hash({0x00, 0xAB, 0x0F}), "00ab0f");
  EXPECT_TRUE(EasyMD5::VerifyMd5Hash({0x00, 0xAB}, "00AB"));
}

}  // namespace
}  // namespace ht
