// The preferences file as the store reads it at start-up; what it keeps is
// written back (a non-UTF-8 text must not stop the save).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_target.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace {
std::filesystem::path folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = std::filesystem::temp_directory_path() / ("ht-fuzz-prefs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::atexit([] { std::filesystem::remove_all(folder); });
  ht::EngineLog::SetEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = folder / "prefs.json";
  std::filesystem::remove(folder / "prefs.json.corrupt");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  ht::PreferencesStore store(file);
  store.SetString("fuzz", std::string(ht::fuzz::AsText(data, std::min<size_t>(size, 8))));
  if (!store.Save()) __builtin_trap();
  ht::PreferencesStore again(file);
  if (again.GetString("fuzz") != store.GetString("fuzz")) __builtin_trap();
  return 0;
}
