// Cost of the fixed-point functions the simulation calls most per tick.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/simengine/fixed_point.h"

namespace ht {
namespace {

// A spread of raw inputs so branch prediction cannot learn a single value.
template <size_t N>
std::array<FP, N> Inputs(int64_t lo, int64_t hi) {
  std::array<FP, N> values{};
  // The seed must not be zero, since xorshift would then yield zero forever; being fixed, it
  // repeats the same inputs every run.
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  // hi is exclusive, and hi equal to lo would make the remainder below divide by zero. With lo =
  // -10 and hi = 10, a remainder of 3 gives raw -7.
  const auto span = static_cast<uint64_t>(hi - lo);
  for (FP& v : values) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    v = FP::FromRaw(lo + static_cast<int64_t>(x % span));
  }
  return values;
}

void BM_Sqrt(benchmark::State& state) {
  const auto inputs = Inputs<1024>(0, int64_t{1} << state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FPMath::Sqrt(inputs[i++ & 1023]));
  }
}
// The argument is the exponent of the raw upper bound: with 16 fraction bits, 24 covers values
// below 256.
BENCHMARK(BM_Sqrt)->Arg(24)->Arg(40)->Arg(62);

void BM_Sin(benchmark::State& state) {
  const auto inputs = Inputs<1024>(-FP::FromInt(100).raw, FP::FromInt(100).raw);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FPMath::Sin(inputs[i++ & 1023]));
  }
}
BENCHMARK(BM_Sin);

void BM_Atan2(benchmark::State& state) {
  const auto ys = Inputs<1024>(-FP::FromInt(1000).raw, FP::FromInt(1000).raw);
  const auto xs = Inputs<1025>(-FP::FromInt(1000).raw, FP::FromInt(1000).raw);
  size_t i = 0;
  for (auto _ : state) {
    // Both arrays come from the same seed and range, so xs[k] equals ys[k]; the stride of 7 pairs
    // differing entries, as i = 1 takes ys[1] and xs[7].
    benchmark::DoNotOptimize(FPMath::Atan2(ys[i & 1023], xs[(i * 7) & 1023]));
    ++i;
  }
}
BENCHMARK(BM_Atan2);

void BM_QuaternionTimesVector(benchmark::State& state) {
  const auto angles = Inputs<1024>(-fp::Pi.raw, fp::Pi.raw);
  std::array<FPQuaternion, 256> rotations{};
  std::array<FPVector3, 256> vectors{};
  for (size_t k = 0; k < 256; ++k) {
    // k is at most 255, so the largest offset, k + 768 below, ends at input 1023.
    rotations[k] = FPQuaternion::EulerRadians(angles[k], angles[k + 256], angles[k + 512]);
    vectors[k] = {angles[k + 768], angles[k] * FP(3), angles[k + 256] * FP(-5)};
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rotations[i & 255] * vectors[(i * 3) & 255]);
    ++i;
  }
}
BENCHMARK(BM_QuaternionTimesVector);

void BM_Normalize(benchmark::State& state) {
  const auto c = Inputs<1024>(-FP::FromInt(1000).raw, FP::FromInt(1000).raw);
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps each component separately: i = 1023 takes entries 1023, 0 and 1.
    const FPVector3 v{c[i & 1023], c[(i + 1) & 1023], c[(i + 2) & 1023]};
    benchmark::DoNotOptimize(v.Normalized());
    ++i;
  }
}
BENCHMARK(BM_Normalize);

}  // namespace
}  // namespace ht
