// Fixed-size bit sets: arrays of 64-bit words, plain data inside the tick state.
#pragma once

#include <array>
#include <cstdint>

namespace ht {

template <int Bits>
struct BitSet {
  static_assert(Bits % 16 == 0 && Bits > 0);
  static constexpr int kWords = (Bits + 63) / 64;
  std::array<uint64_t, kWords> words{};

  static constexpr int Capacity() { return Bits; }
  // Bits outside the set are ignored (no write, reads as clear).
  constexpr void Set(int bit) {
    if (bit >= 0 && bit < Bits) words[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  constexpr void Clear(int bit) {
    if (bit >= 0 && bit < Bits) words[bit / 64] &= ~(uint64_t{1} << (bit % 64));
  }
  constexpr bool IsSet(int bit) const {
    return bit >= 0 && bit < Bits && ((words[bit / 64] >> (bit % 64)) & 1) != 0;
  }
  constexpr void ClearAll() { words.fill(0); }
  friend constexpr bool operator==(const BitSet&, const BitSet&) = default;
};

using BitSet16 = BitSet<16>;
using BitSet128 = BitSet<128>;
using BitSet256 = BitSet<256>;
using BitSet512 = BitSet<512>;
using BitSet1024 = BitSet<1024>;
using BitSet2048 = BitSet<2048>;
using BitSet4096 = BitSet<4096>;

}  // namespace ht
