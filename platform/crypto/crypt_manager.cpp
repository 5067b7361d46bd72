/*
 * Enciphers text to Base64 and back with OpenSSL's AES-256-CBC, and computes MD5 digests as hex
 * text. Encryption passes the pass phrase through DeriveKey, the bytes through RunCipher and the
 * result through Base64Encode; decryption runs the same steps backwards and reports what it cannot
 * undo as CryptError. EncryptString and DecryptString take their pass phrase from one process-wide
 * string, so replacing it changes every later call. The Verify functions hash first, then compare
 * the hex without regard to letter case.
 */
#include "platform/crypto/crypt_manager.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace ht {

std::string CryptManager::password{CryptManager::kDefaultPassword};

namespace {

// A digit's position is its 6-bit value. DecodeDigit holds the inverse mapping, so the two must
// change together.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// SHA-256 yields exactly the 32 bytes an AES-256 key needs, whatever the length of the phrase.
std::array<uint8_t, 32> DeriveKey(std::string_view passPhrase) {
  std::array<uint8_t, 32> key{};
  SHA256(reinterpret_cast<const unsigned char*>(passPhrase.data()), passPhrase.size(), key.data());
  return key;
}

std::vector<uint8_t> RunCipher(std::string_view passPhrase, const uint8_t* in, size_t length,
                               bool encrypt) {
  const auto key = DeriveKey(passPhrase);
  // No IV travels with the text, so both directions must use this same one; another value would
  // change the first 16 bytes that come out.
  const std::array<uint8_t, 16> iv{};
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) throw CryptError("cipher context unavailable");
  if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                        encrypt ? 1 : 0) != 1)
    throw CryptError("cipher set-up failed");
  // Padding adds 1 to 16 bytes on encryption, so 32 spare bytes hold whatever the two calls below
  // write.
  std::vector<uint8_t> out(length + 32);
  int written = 0, finalWritten = 0;
  if (EVP_CipherUpdate(context.get(), out.data(), &written, in, static_cast<int>(length)) != 1)
    throw CryptError("cipher failed");
  // The final call writes behind what the update produced. On decryption it also checks and strips
  // the padding, which is where a wrong pass phrase usually shows.
  if (EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) != 1)
    throw CryptError(encrypt ? "cipher failed" : "cipher text does not decipher (bad padding)");
  // Enciphering 20 bytes writes 16 in the update and 16 at the end, so the 52-byte buffer shrinks
  // to 32.
  out.resize(static_cast<size_t>(written + finalWritten));
  return out;
}

// '=' also gives -1, so the caller has to deal with padding before it asks.
int DecodeDigit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The high half of a byte comes first: 0xA3 becomes "a3".
std::string HexLower(const uint8_t* bytes, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

// Packs three bytes into 24 bits and cuts them into four 6-bit digits. The two bytes "Ma" make n =
// 0x4D6100, digits 19, 22 and 4, hence "TWE=".
std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63],
             kAlphabet[n & 63]};
  }
  if (i + 1 == bytes.size()) {
    uint32_t n = uint32_t{bytes[i]} << 16;
    text += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    text += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return text;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw CryptError("not Base64 text (length)");
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group; anywhere else '='
      // falls through to DecodeDigit and is refused. The shift keeps the real digits in their
      // places.
      if (c == '=' && last && k >= 2) {
        ++pad;
        n <<= 6;
        continue;
      }
      int d = DecodeDigit(c);
      // The pad test refuses a digit after padding, as in "TW=E".
      if (d < 0 || pad > 0) throw CryptError("not Base64 text");
      n = (n << 6) | static_cast<uint32_t>(d);
    }
    bytes.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) bytes.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) bytes.push_back(static_cast<uint8_t>(n));
  }
  return bytes;
}

// Empty text still becomes one block of padding, 24 Base64 characters, so the result is never
// empty and DecryptWith can take empty input as empty text.
std::string CryptManager::EncryptWith(std::string_view passPhrase, std::string_view plainText) {
  auto bytes = RunCipher(passPhrase, reinterpret_cast<const uint8_t*>(plainText.data()),
                         plainText.size(), true);
  return Base64Encode(bytes);
}

std::string CryptManager::DecryptWith(std::string_view passPhrase, std::string_view cipherText) {
  if (cipherText.empty()) return {};
  auto bytes = Base64Decode(cipherText);
  // Checked before deciphering so that a truncated text gets this message and not the one about
  // bad padding.
  if (bytes.empty() || bytes.size() % 16 != 0)
    throw CryptError("cipher text is not a whole number of blocks");
  auto plain = RunCipher(passPhrase, bytes.data(), bytes.size(), false);
  return std::string(plain.begin(), plain.end());
}

std::string CryptManager::EncryptString(std::string_view plainText) {
  return EncryptWith(password, plainText);
}

std::string CryptManager::DecryptString(std::string_view cipherText) {
  return DecryptWith(password, cipherText);
}

void CryptManager::SetPassword(std::string_view passPhrase) { password = std::string(passPhrase); }

const std::string& CryptManager::Password() { return password; }

// An empty variable counts as unset. Either way this replaces a pass phrase set earlier with
// SetPassword.
void CryptManager::LoadPasswordSetting() {
  const char* value = std::getenv("HT_CRYPT_PASSWORD");
  SetPassword(value != nullptr && *value != '\0' ? std::string_view(value) : kDefaultPassword);
}

std::string EasyMD5::Hash(std::string_view text) {
  std::array<uint8_t, 16> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr);
  return HexLower(digest.data(), length);
}

std::string EasyMD5::Hash(std::istream& stream) {
  using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
  std::array<char, 8192> buffer{};
  // The last, short read puts the stream in a failed state but still reports its bytes through
  // gcount, so they are hashed before the loop ends: 10000 bytes arrive as 8192 and then 1808.
  while (stream) {
    stream.read(buffer.data(), buffer.size());
    if (stream.gcount() > 0)
      EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(stream.gcount()));
  }
  std::array<uint8_t, 16> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  return HexLower(digest.data(), length);
}

bool EasyMD5::Verify(std::string_view text, std::string_view hash) {
  return EqualsIgnoreCase(Hash(text), hash);
}

// Consumes the stream; a caller that wants to read it again must rewind it.
bool EasyMD5::Verify(std::istream& stream, std::string_view hash) {
  return EqualsIgnoreCase(Hash(stream), hash);
}

// A failed allocation is not reported here; ComputeHash finds the null context and throws.
Md5::Md5() : context(EVP_MD_CTX_new()) {}
Md5::~Md5() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context)); }

// Initialising the context again drops the previous input, so calls are independent. They share
// the one context, so an object must not be used by two threads at once.
std::vector<uint8_t> Md5::ComputeHash(std::string_view bytes) {
  auto* ctx = static_cast<EVP_MD_CTX*>(context);
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1)
    throw CryptError("the MD5 digest could not be computed");
  digest.resize(length);
  return digest;
}

std::string EasyMD5::GetMd5Hash(const std::vector<uint8_t>& digest) {
  return HexLower(digest.data(), digest.size());
}

bool EasyMD5::VerifyMd5Hash(const std::vector<uint8_t>& digest, std::string_view hash) {
  return EqualsIgnoreCase(GetMd5Hash(digest), hash);
}

}  // namespace ht
