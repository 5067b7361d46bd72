/*
 * Checks that values written to a bit stream come back unchanged when read in the same order and
 * widths, since these reads pass no field names or offsets. It also pins down byte order and how a
 * stream fails at its end or size limit.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/simengine/bit_stream.h"

using namespace ht;

TEST(BitStream, MixedWidthsRoundTrip) {
  BitStream w = BitStream::ForWriting();
  bool t = true, f = false;
  uint8_t b = 0xA5;
  uint16_t s = 0x1234;
  int32_t i = -7;
  EntityRef e{12, 3};
  w.Serialize(t);
  w.Serialize(b);
  w.Serialize(f);
  w.Serialize(s);
  w.Serialize(i);
  w.Serialize(e);
  auto bytes = w.Bytes();
  // The fields take 122 bits; adding 7 before dividing rounds up, giving 129 / 8 = 16 bytes.
  EXPECT_EQ(bytes.size(), (1 + 8 + 1 + 16 + 32 + 64 + 7) / 8u);
  BitStream r = BitStream::ForReading(bytes);
  // Each starting value differs from the expected one, so a read that stored nothing would show.
  bool t2 = false, f2 = true;
  uint8_t b2 = 0;
  uint16_t s2 = 0;
  int32_t i2 = 0;
  EntityRef e2;
  r.Serialize(t2);
  r.Serialize(b2);
  r.Serialize(f2);
  r.Serialize(s2);
  r.Serialize(i2);
  r.Serialize(e2);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(t2, true);
  EXPECT_EQ(b2, 0xA5);
  EXPECT_EQ(f2, false);
  EXPECT_EQ(s2, 0x1234);
  EXPECT_EQ(i2, -7);
  EXPECT_EQ(e2, e);
}

// Every width from 1 to 64 bits, starting at every offset within a byte:
// reads take runs of bits a byte at a time, so each split must join up.
TEST(BitStream, EveryWidthAtEveryOffsetRoundTrips) {
  std::mt19937_64 rng(5);
  std::vector<std::pair<uint64_t, int>> written;
  BitStream w = BitStream::ForWriting();
  for (int round = 0; round < 8; ++round)
    for (int bits = 1; bits <= 64; ++bits) {
      // Shifting a 64-bit one by 64 is undefined, so the full width skips the mask.
      const uint64_t value = bits == 64 ? rng() : rng() & ((uint64_t{1} << bits) - 1);
      w.WriteBits(value, bits);
      written.push_back({value, bits});
      const int pad = int(rng() % 8);
      w.WriteBits(0x55, pad);  // moves the next value to another offset
      // Only the low pad bits are expected back: a pad of 3 gives 0x55 & 7 = 5, and 0 gives 0.
      written.push_back({0x55 & ((1u << pad) - 1), pad});
    }
  ASSERT_TRUE(w.Ok());
  auto bytes = w.Bytes();
  BitStream r = BitStream::ForReading(bytes);
  for (const auto& [value, bits] : written) ASSERT_EQ(r.ReadBits(bits), value) << bits << " bits";
  EXPECT_TRUE(r.Ok());
}

TEST(BitStream, SixteenBitCountsReadLowByteFirst) {
  const uint8_t bytes[] = {0x34, 0x12};
  BitStream r = BitStream::ForReading(bytes);
  uint16_t v = 0;
  r.Serialize(v);
  EXPECT_EQ(v, 0x1234);
}

TEST(BitStream, ReadingPastTheEndFailsAndYieldsZero) {
  const uint8_t bytes[] = {0xFF};
  BitStream r = BitStream::ForReading(bytes);
  int32_t v = 99;
  r.Serialize(v);
  EXPECT_FALSE(r.Ok());
  // Eight set bits were available, yet the short read yields zero, not a partial value.
  EXPECT_EQ(v, 0);
  uint8_t after = 1;
  r.Serialize(after);  // stays failed
  EXPECT_FALSE(r.Ok());
}

TEST(BitStream, WritesBeyondTheLimitFail) {
  // The limit counts bytes: the 16-bit value fills both, so one more bit fails.
  BitStream w = BitStream::ForWriting(2);
  uint16_t a = 1;
  w.Serialize(a);
  EXPECT_TRUE(w.Ok());
  bool extra = true;
  w.Serialize(extra);
  EXPECT_FALSE(w.Ok());
}
