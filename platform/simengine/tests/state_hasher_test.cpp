/*
 * Checks StateHasher as a streaming hash: the same bytes must give one value however they are cut,
 * while one flipped bit or an extra zero byte must give another. Buffers come from a generator
 * seeded by their length, so each run hashes the same data. A buffer added in a single call is the
 * reference for the split runs.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/simengine/byte_stream.h"

using namespace ht;

namespace {

std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> b(n);
  // The standard fixes mt19937's output for a seed, and no distribution is used, so the pinned
  // values can hold on every platform.
  std::mt19937 rng(uint32_t(n) + 1);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

uint64_t HashWhole(const std::vector<uint8_t>& b) {
  StateHasher h;
  h.AddBytes(b.data(), b.size());
  return h.Value();
}

// Lengths around a stripe (64 bytes) and around a scramble (16 stripes).
const size_t kLengths[] = {0, 1, 3, 63, 64, 65, 1000, 1023, 1024, 1025, 2049, 5000};

TEST(StateHasher, TheValueDependsOnTheBytesNotOnHowTheyWereSplit) {
  std::mt19937 rng(3);
  for (size_t n : kLengths) {
    const auto b = Bytes(n);
    const uint64_t whole = HashWhole(b);
    for (int round = 0; round < 20; ++round) {
      StateHasher h;
      // Odd rounds add 1 to 9 bytes at a time, mostly ending inside a stripe; even rounds add up
      // to 150, enough to span whole stripes.
      const size_t maxPiece = round % 2 ? 9 : 150;
      for (size_t at = 0; at < n;) {
        const size_t piece = std::min(n - at, size_t(rng() % maxPiece) + 1);
        h.AddBytes(b.data() + at, piece);
        at += piece;
      }
      ASSERT_EQ(h.Value(), whole) << "length " << n << " round " << round;
    }
  }
}

TEST(StateHasher, EveryByteAndTheLengthCount) {
  for (size_t n : kLengths) {
    if (n == 0) continue;
    const auto b = Bytes(n);
    const uint64_t whole = HashWhole(b);
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
      auto changed = b;
      changed[at] ^= 1;
      EXPECT_NE(HashWhole(changed), whole) << "length " << n << " byte " << at;
    }
    auto longer = b;
    longer.push_back(0);
    EXPECT_NE(HashWhole(longer), whole) << "length " << n;
  }
}

// Checksums are compared between processes and machines: every build and
// every vector form must give these values.
TEST(StateHasher, ValuesArePinned) {
  const uint64_t pinned[] = {0x3d2a0d60550ec55cull, 0x1a44a6bf8ba96772ull, 0x22571d600d8a6d02ull,
                             0x28e0f5ed57f52844ull};
  int i = 0;
  for (size_t n : {size_t{1}, size_t{64}, size_t{1025}, size_t{5000}})
    EXPECT_EQ(HashWhole(Bytes(n)), pinned[i++]) << "length " << n;
}

}  // namespace
