#include "platform/simengine/bit_stream.h"

#include <algorithm>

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
  // As reads: a run of bits that lands in one byte is put in one step.
  for (int put = 0; put < bits;) {
    const size_t byte = pos_ >> 3;
    if (byte >= buffer_.size()) buffer_.push_back(0);
    const int offset = int(pos_ & 7);
    const int take = std::min(8 - offset, bits - put);
    const uint64_t run = (value >> put) & ((uint64_t{1} << take) - 1);
    buffer_[byte] = uint8_t(buffer_[byte] | (run << offset));
    put += take;
    pos_ += size_t(take);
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
  // Bits come least significant first, byte by byte: a run within one byte
  // is taken in one step.
  uint64_t v = 0;
  for (int got = 0; got < bits;) {
    const int offset = int(pos_ & 7);
    const int take = std::min(8 - offset, bits - got);
    const uint64_t run = (uint64_t{in_[pos_ >> 3]} >> offset) & ((uint64_t{1} << take) - 1);
    v |= run << got;
    got += take;
    pos_ += size_t(take);
  }
  return v;
}

}  // namespace ht
