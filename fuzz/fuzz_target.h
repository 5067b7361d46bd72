// What every fuzz target in this folder defines: libFuzzer's entry points.
// The same sources build twice: with libFuzzer (clang, scripts/fuzz.sh) to
// search for faults, and with replay_main.cpp into a plain program that the
// test suite runs over the kept inputs (regressions/<target>/ and seeds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace ht::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The game's data folder (set by the build).
inline std::string DataDir() { return HT_FUZZ_DATA_DIR; }

}  // namespace ht::fuzz
