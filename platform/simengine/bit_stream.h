// Bit-level stream for the network forms of input, commands and player
// records. Bits are packed least significant first within each byte; wider
// values are written least significant bit first, so a 16-bit value reads
// back low byte first.
//
// One stream type both writes and reads, so a record's Serialize(stream)
// lists its fields once. Reading is bounds-checked: a read past the end sets
// the failed flag and yields zero; callers check Ok() after the whole record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/simengine/entity.h"

namespace ht {

class BitStream {
 public:
  // A writing stream with at most `maxBytes` bytes (writes beyond fail).
  static BitStream ForWriting(size_t maxBytes = 1 << 20) {
    BitStream s;
    s.writing_ = true;
    s.maxBits_ = maxBytes * 8;
    return s;
  }
  // A reading stream over `bytes`, which it does not copy: they must outlive
  // the stream (inputs are decoded every tick, without a heap allocation).
  static BitStream ForReading(std::span<const uint8_t> bytes) {
    BitStream s;
    s.writing_ = false;
    s.in_ = bytes;
    s.maxBits_ = bytes.size() * 8;
    return s;
  }

  bool Writing() const { return writing_; }
  bool Reading() const { return !writing_; }
  bool Ok() const { return !failed_; }
  void Fail(std::string why) {
    if (!failed_) error_ = std::move(why);
    failed_ = true;
  }
  const std::string& Error() const { return error_; }
  size_t BitPosition() const { return pos_; }
  size_t BytesUsed() const { return (pos_ + 7) / 8; }
  // The bytes written so far, or (reading) the bytes consumed so far.
  std::vector<uint8_t> Bytes() const {
    if (!writing_) return std::vector<uint8_t>(in_.begin(), in_.begin() + std::min(in_.size(), BytesUsed()));
    return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + std::min(buffer_.size(), BytesUsed()));
  }

  void WriteBits(uint64_t value, int bits);
  uint64_t ReadBits(int bits);

  // Serialize helpers: write the value or read into it, by direction.
  void Serialize(bool& v) {
    if (writing_) WriteBits(v ? 1 : 0, 1); else v = ReadBits(1) != 0;
  }
  void Serialize(QBoolean& v) {
    bool b = v;
    Serialize(b);
    if (!writing_) v = b;
  }
  void Serialize(uint8_t& v) { SerializeUnsigned(v, 8); }
  void Serialize(uint16_t& v) { SerializeUnsigned(v, 16); }
  void Serialize(uint32_t& v) { SerializeUnsigned(v, 32); }
  void Serialize(uint64_t& v) { SerializeUnsigned(v, 64); }
  void Serialize(int32_t& v) {
    uint32_t u = uint32_t(v);
    SerializeUnsigned(u, 32);
    if (!writing_) v = int32_t(u);
  }
  void Serialize(int64_t& v) {
    uint64_t u = uint64_t(v);
    SerializeUnsigned(u, 64);
    if (!writing_) v = int64_t(u);
  }
  // Index as 32 bits, then version as 32 bits.
  void Serialize(EntityRef& e) {
    Serialize(e.index);
    Serialize(e.version);
  }

 private:
  template <class U>
  void SerializeUnsigned(U& v, int bits) {
    if (writing_) WriteBits(uint64_t(v), bits); else v = U(ReadBits(bits));
  }
  bool writing_ = true;
  bool failed_ = false;
  std::vector<uint8_t> buffer_;     // writing
  std::span<const uint8_t> in_;     // reading
  size_t pos_ = 0;
  size_t maxBits_ = 0;
  std::string error_;
};

}  // namespace ht
