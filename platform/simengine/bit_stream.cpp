#include "platform/simengine/bit_stream.h"

namespace ht {

void BitStream::WriteBits(uint64_t value, int bits) {
  if (failed_ || !writing_) {
    Fail("bit stream: write on a reading or failed stream");
    return;
  }
  if (pos_ + size_t(bits) > maxBits_) {
    Fail("bit stream: record too large for its buffer");
    return;
  }
  for (int i = 0; i < bits; ++i) {
    size_t byte = pos_ >> 3;
    if (byte >= buffer_.size()) buffer_.push_back(0);
    if ((value >> i) & 1) buffer_[byte] = uint8_t(buffer_[byte] | (1u << (pos_ & 7)));
    ++pos_;
  }
}

uint64_t BitStream::ReadBits(int bits) {
  if (failed_ || writing_) {
    failed_ = true;
    return 0;
  }
  if (pos_ + size_t(bits) > maxBits_) {
    Fail("bit stream: truncated record");
    return 0;
  }
  uint64_t v = 0;
  for (int i = 0; i < bits; ++i) {
    if ((in_[pos_ >> 3] >> (pos_ & 7)) & 1) v |= uint64_t{1} << i;
    ++pos_;
  }
  return v;
}

}  // namespace ht
