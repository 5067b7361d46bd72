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

// 64-bit streaming hash over bytes, for checksums: not cryptographic, but
// well distributed and identical on every platform (little-endian words).
// It keeps eight independent lanes over 64-byte stripes, each taking
// (word ^ key) low half times high half, in the manner of XXH3, so the
// work runs in parallel (and in vector registers) at close to memory speed;
// the lanes are scrambled every 16 stripes and folded together at the end.
// The value depends only on the byte sequence, not on how it was split.
class StateHasher {
 public:
  void AddBytes(const void* data, size_t size) {
    if (size == 0) return;
    // Less than a stripe waits between calls (AddStripes keeps less than one), so the
    // room left is 1 to 64 bytes and the test below cannot wrap: said here so that the
    // compiler bounds the short copy's target by the buffer too.
    if (fill_ >= kStripe) __builtin_unreachable();
    if (size < kStripe - fill_) {  // the many small fields: no stripe completes
      CopyShort(buffer_ + fill_, static_cast<const uint8_t*>(data), size);
      fill_ += size;
      total_ += size;
      return;
    }
    AddStripes(static_cast<const uint8_t*>(data), size);
  }
  template <class T>
  void Add(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    AddBytes(&value, sizeof(T));
  }
  uint64_t Value() const {
    StateHasher last = *this;
    if (last.fill_ > 0) {
      std::memset(last.buffer_ + last.fill_, 0, kStripe - last.fill_);
      last.Stripe(last.buffer_);
    }
    uint64_t h = last.total_ * 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < kLanes; ++i) h = Fold(h ^ last.acc_[i], kKeys[i] | 1);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
  }

 private:
  static constexpr int kLanes = 8;
  static constexpr size_t kStripe = 8 * kLanes;
  static constexpr uint64_t kKeys[kLanes] = {
      0xBE4BA423396CFEB8ull, 0x1CAD21F72C81017Cull, 0xDB979083E96DD4DEull, 0x1F67B3B7A4A44072ull,
      0x78E5C0CC4EE679CBull, 0x2172FFCC7DD05A82ull, 0x8E2443F7744608B8ull, 0x4C263A81E69035E0ull};

  // Copies 1 to 64 bytes with a few fixed-size moves (overlapping ones for
  // the sizes between), cheaper than a call for the short pieces a frame has
  // so many of.
  static void CopyShort(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 32) {
      std::memcpy(to, from, 32);
      std::memcpy(to + n - 32, from + n - 32, 32);
    } else if (n >= 16) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }
  static uint64_t Fold(uint64_t a, uint64_t b) {
    const __uint128_t m = static_cast<__uint128_t>(a) * b;
    return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
  }
  // Fills the buffer to a stripe, takes the whole stripes from `p` and
  // keeps the rest (fill_ + size is a stripe or more).
  void AddStripes(const uint8_t* p, size_t size);
  void Stripe(const uint8_t* p) { Stripes(p, 1); }
  // n whole stripes into the lanes (byte_stream.cpp: the widest vector
  // form the processor has, every form giving the same sums).
  void Stripes(const uint8_t* p, size_t n) { StripesInto(acc_, stripes_, p, n); }
  static void StripesInto(uint64_t* acc, uint64_t& stripes, const uint8_t* p, size_t n);
  uint64_t acc_[kLanes] = {0x6A09E667F3BCC908ull, 0xBB67AE8584CAA73Bull, 0x3C6EF372FE94F82Bull,
                           0xA54FF53A5F1D36F1ull, 0x510E527FADE682D1ull, 0x9B05688C2B3E6C1Full,
                           0x1F83D9ABFB41BD6Bull, 0x5BE0CD19137E2179ull};
  uint64_t total_ = 0;
  uint64_t stripes_ = 0;
  size_t fill_ = 0;
  uint8_t buffer_[kStripe] = {};
};

}  // namespace ht
