// The text cipher shared with the game's servers, and MD5 digests.
//
// CryptManager: UTF-8 text -> AES-256-CBC (PKCS#7, zero IV, key = SHA-256 of the pass
// phrase's ASCII bytes) -> standard Base64 on one line. The servers decipher with the same
// pass phrase, so the form must never change. The pass phrase is a setting; SetPassword
// replaces the built-in default and is never logged.
//
// EasyMD5: lower-case hexadecimal MD5 of a text or of a stream's remaining bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// Thrown by DecryptString for text that is not Base64, not whole blocks, or that does not
// unpad (a wrong pass phrase). The message never contains the text itself.
class CryptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CryptManager {
 public:
  static constexpr std::string_view kDefaultPassword = "Qa7Lm2Zp9Xw";

  static std::string EncryptString(std::string_view plainText);
  // Empty in, empty out (no deciphering); throws CryptError on anything that fails.
  static std::string DecryptString(std::string_view cipherText);

  static void SetPassword(std::string_view passPhrase);
  static const std::string& Password();
  // The pass phrase from the environment variable HT_CRYPT_PASSWORD when it is set,
  // else the default; called by the programs at start-up.
  static void LoadPasswordSetting();

  // Encryption with an explicit pass phrase, for the servers and tests.
  static std::string EncryptWith(std::string_view passPhrase, std::string_view plainText);
  static std::string DecryptWith(std::string_view passPhrase, std::string_view cipherText);

 private:
  static std::string password;
};

// Lower-case hexadecimal of bytes (the digests' form).
std::string HexLower(const uint8_t* bytes, size_t length);

// Standard Base64 ("+", "/", "=" padding, no line breaks). Decode throws CryptError.
std::string Base64Encode(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Base64Decode(std::string_view text);

// An MD5 hasher that can be used for many inputs (one digest context kept alive).
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  // The 16-byte digest of the bytes.
  std::vector<uint8_t> ComputeHash(std::string_view bytes);

 private:
  void* context;  // EVP_MD_CTX
};

class EasyMD5 {
 public:
  static std::string Hash(std::string_view text);
  static std::string Hash(std::istream& stream);  // from the current position to the end
  static bool Verify(std::string_view text, std::string_view hash);
  static bool Verify(std::istream& stream, std::string_view hash);
  static std::string GetMd5Hash(const std::vector<uint8_t>& digest);
  static bool VerifyMd5Hash(const std::vector<uint8_t>& digest, std::string_view hash);
};

}  // namespace ht
