/*
 * Mixes 64-byte stripes into the eight lanes of the state hash, in a portable, an SSE2 and an AVX2
 * form that have to agree bit for bit. AddStripes gathers input into whole stripes and passes them
 * through StripesInto to a function pointer, which settles on one form at its first use. The
 * stripe count is carried from call to call, so scrambles fall on the same stripes however the
 * input was split.
 */
#include "platform/simengine/byte_stream.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HT_HASH_X86 1
#endif

namespace ht {
namespace {

constexpr uint64_t kScramblePrime = 0x9E3779B1ull;

// The portable form: each lane takes (word ^ key) low half times high half,
// and its neighbour lane the word itself; every 16 stripes each lane is
// scrambled. The vector forms below make exactly these sums.
[[maybe_unused]] void StripesPortable(uint64_t* acc, uint64_t& count, const uint64_t* keys, const uint8_t* p,
                     size_t n) {
  uint64_t a[8];
  std::memcpy(a, acc, sizeof a);
  uint64_t stripes = count;
  for (size_t s = 0; s < n; ++s, p += 64) {
    uint64_t w[8];
    // p may have any alignment: memcpy assumes none, and the vector forms use unaligned loads.
    std::memcpy(w, p, 64);
    for (int i = 0; i < 8; ++i) {
      const uint64_t k = w[i] ^ keys[i];
      // i ^ 1 pairs lane 0 with 1, 2 with 3 and so on. The plain word still reaches the state when
      // one half of k is zero and the product vanishes.
      a[i ^ 1] += w[i];
      a[i] += (k & 0xFFFFFFFFull) * (k >> 32);
    }
    // Counts across calls: entering with 14 and three stripes, the scramble follows the second,
    // and the third opens the next block of 16.
    if (++stripes % 16 == 0) {
      for (int i = 0; i < 8; ++i) {
        uint64_t x = a[i];
        x ^= x >> 47;
        x ^= keys[i];
        a[i] = x * kScramblePrime;
      }
    }
  }
  std::memcpy(acc, a, sizeof a);
  count = stripes;
}

#if HT_HASH_X86
// Two lanes per 128-bit register.
void StripesSse2(uint64_t* acc, uint64_t& count, const uint64_t* keys, const uint8_t* p, size_t n) {
  __m128i a[4], key[4];
  for (int j = 0; j < 4; ++j) {
    a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 2 * j));
    key[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + 2 * j));
  }
  const __m128i prime = _mm_set1_epi64x(int64_t(kScramblePrime));
  uint64_t stripes = count;
  for (size_t s = 0; s < n; ++s, p += 64) {
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
      const __m128i k = _mm_xor_si128(w, key[j]);
      // The multiply takes the low 32 bits of each 64-bit lane, so the shift brings the high half
      // of k into place.
      const __m128i product = _mm_mul_epu32(k, _mm_srli_epi64(k, 32));
      // Swaps the two 64-bit words of the register, the i ^ 1 of the portable form.
      const __m128i swapped = _mm_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 3, 2));
      a[j] = _mm_add_epi64(a[j], _mm_add_epi64(product, swapped));
    }
    if (++stripes % 16 == 0) {
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) {
        __m128i x = _mm_xor_si128(a[j], _mm_srli_epi64(a[j], 47));
        x = _mm_xor_si128(x, key[j]);
        // Builds the 64-bit product from 32-bit multiplies: low half times prime, plus high half
        // times prime moved up 32 bits. This is exact modulo 2^64 because the prime itself fits in
        // 32 bits.
        const __m128i lo = _mm_mul_epu32(x, prime);
        const __m128i hi = _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), prime), 32);
        a[j] = _mm_add_epi64(lo, hi);
      }
    }
  }
  for (int j = 0; j < 4; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + 2 * j), a[j]);
  count = stripes;
}

// Four lanes per 256-bit register; the swap of neighbour lanes stays inside
// each 128-bit half, as in the forms above.
__attribute__((target("avx2"))) inline __m256i LanesAvx2(__m256i lanes, __m256i w, __m256i key) {
  const __m256i k = _mm256_xor_si256(w, key);
  const __m256i product = _mm256_mul_epu32(k, _mm256_srli_epi64(k, 32));
  const __m256i swapped = _mm256_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 3, 2));
  return _mm256_add_epi64(lanes, _mm256_add_epi64(product, swapped));
}

__attribute__((target("avx2"))) inline __m256i ScrambleAvx2(__m256i x, __m256i key, __m256i prime) {
  x = _mm256_xor_si256(x, _mm256_srli_epi64(x, 47));
  x = _mm256_xor_si256(x, key);
  const __m256i lo = _mm256_mul_epu32(x, prime);
  const __m256i hi = _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), prime), 32);
  return _mm256_add_epi64(lo, hi);
}

// The target attribute allows AVX2 instructions in this function whatever the rest of the file is
// built for, so it may run only after the processor check in ChooseStripes.
__attribute__((target("avx2"))) void StripesAvx2(uint64_t* acc, uint64_t& count,
                                                 const uint64_t* keys, const uint8_t* p, size_t n) {
  __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc));
  __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4));
  const __m256i k0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys));
  const __m256i k1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys + 4));
  const __m256i prime = _mm256_set1_epi64x(int64_t(kScramblePrime));
  uint64_t stripes = count;
  // Runs of stripes up to the next scramble, so the loop tests no counter.
  while (n > 0) {
    // The run is at least 1, so the loop advances. With stripes at 14 and n at 20 the runs are 2,
    // 16 and 2, with a scramble after the first two.
    const size_t run = std::min<size_t>(n, 16 - stripes % 16);
    for (size_t s = 0; s < run; ++s, p += 64) {
      a0 = LanesAvx2(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), k0);
      a1 = LanesAvx2(a1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), k1);
    }
    n -= run;
    stripes += run;
    if (stripes % 16 == 0) {
      a0 = ScrambleAvx2(a0, k0, prime);
      a1 = ScrambleAvx2(a1, k1, prime);
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc), a0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4), a1);
  count = stripes;
}
#endif

using StripesFn = void (*)(uint64_t*, uint64_t&, const uint64_t*, const uint8_t*, size_t);

StripesFn ChooseStripes() {
#if HT_HASH_X86
  if (__builtin_cpu_supports("avx2")) return StripesAvx2;
  return StripesSse2;
#else
  return StripesPortable;
#endif
}

// Chosen on first use, so a hash taken while statics are being set up works
// too; the pointer starts at a constant, so later uses test no guard.
void ChooseThenStripes(uint64_t* acc, uint64_t& count, const uint64_t* keys, const uint8_t* p,
                       size_t n);
// Threads racing on first use choose the same function and store the same pointer, and it guards
// no other data, so relaxed order is enough.
std::atomic<StripesFn> stripesFn{ChooseThenStripes};

void ChooseThenStripes(uint64_t* acc, uint64_t& count, const uint64_t* keys, const uint8_t* p,
                       size_t n) {
  const StripesFn chosen = ChooseStripes();
  stripesFn.store(chosen, std::memory_order_relaxed);
  chosen(acc, count, keys, p, n);
}

}  // namespace

// With fill_ at 40 and 100 new bytes, 24 complete the buffer, one stripe is taken straight from p
// and 12 bytes wait in the buffer.
void StateHasher::AddStripes(const uint8_t* p, size_t size) {
  total_ += size;
  if (fill_ > 0) {
    const size_t take = kStripe - fill_;
    CopyShort(buffer_ + fill_, p, take);
    p += take;
    size -= take;
    Stripe(buffer_);
    fill_ = 0;
  }
  if (size >= kStripe) {
    const size_t n = size / kStripe;
    Stripes(p, n);
    p += n * kStripe;
    size -= n * kStripe;
  }
  // CopyShort needs at least one byte; for none it would index before the start. What remains is
  // under a stripe, which keeps fill_ below kStripe as AddBytes requires.
  if (size > 0) {
    CopyShort(buffer_, p, size);
    fill_ = size;
  }
}

void StateHasher::StripesInto(uint64_t* acc, uint64_t& stripes, const uint8_t* p, size_t n) {
  stripesFn.load(std::memory_order_relaxed)(acc, stripes, kKeys, p, n);
}

}  // namespace ht
