// Little-endian byte writer and bounds-checked reader for tick snapshots,
// plus the 64-bit state hasher used for checksums.
//
// The reader never reads past its end: a read that does not fit sets the
// failed flag, returns zero bytes and every later read fails too, so a caller
// checks Ok() once after decoding a whole record.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace ht {

class ByteWriter {
 public:
  void WriteBytes(const void* data, size_t size) {
    if (size == 0) return;  // data may be null for an empty source
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  template <class T>
  void Write(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBytes(&value, sizeof(T));
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // `out` may be null when size is 0 (an empty vector's data()).
  bool ReadBytes(void* out, size_t size) {
    if (failed_ || size > bytes_.size() - pos_) {
      failed_ = true;
      if (size > 0) std::memset(out, 0, size);
      return false;
    }
    if (size == 0) return true;
    std::memcpy(out, bytes_.data() + pos_, size);
    pos_ += size;
    return true;
  }
  template <class T>
  T Read() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    ReadBytes(&value, sizeof(T));
    return value;
  }
  // Marks the stream corrupt (for semantic errors found by the caller).
  void Fail(std::string why) {
    if (!failed_) error_ = std::move(why);
    failed_ = true;
  }
  bool Ok() const { return !failed_; }
  const std::string& Error() const { return error_; }
  size_t Remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }
  bool AtEnd() const { return !failed_ && pos_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
  std::string error_;
};

// 64-bit streaming hash over bytes (a multiply-xorshift mix of 8-byte words,
// in the spirit of wyhash/xxhash; not cryptographic, but well distributed and
// identical on every platform since it works on little-endian words).
class StateHasher {
 public:
  void AddBytes(const void* data, size_t size) {
    if (size == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    while (size >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Mix(w);
      p += 8;
      size -= 8;
    }
    if (size > 0) {
      uint64_t w = 0;
      std::memcpy(&w, p, size);
      Mix(w ^ (uint64_t{size} << 56));
    }
  }
  template <class T>
  void Add(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    AddBytes(&value, sizeof(T));
  }
  uint64_t Value() const {
    uint64_t h = state_ ^ (count_ * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
  }

 private:
  void Mix(uint64_t w) {
    ++count_;
    __uint128_t m = static_cast<__uint128_t>(state_ ^ w) * 0x9FB21C651E98DF25ull;
    state_ = static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
    state_ += 0x2545F4914F6CDD1Dull;
  }
  uint64_t state_ = 0x6A09E667F3BCC908ull;
  uint64_t count_ = 0;
};

}  // namespace ht
