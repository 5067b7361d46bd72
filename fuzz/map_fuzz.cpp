// A map file (its legend, floor plan reference, links and entities). Every
// map's plan and entities files are copied into one scratch folder first, so
// each map of data/ works as a seed and a mutated one may name any of them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_target.h"
#include "platform/simengine/io/map_loader.h"
#include "simulation/model/json/prototype_readers.h"

namespace {
std::string folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  folder = (fs::temp_directory_path() / ("ht-fuzz-map-" + std::to_string(::getpid()))).string();
  fs::create_directories(folder);
  for (const auto& e : fs::recursive_directory_iterator(ht::fuzz::DataDir() + "/maps")) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.find(".map.json") == std::string::npos)
      fs::copy_file(e.path(), fs::path(folder) / name, fs::copy_options::overwrite_existing);
  }
  std::atexit([] { std::filesystem::remove_all(folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ht::MapLoadResult r =
      ht::LoadMapJson(std::string(ht::fuzz::AsText(data, size)), "fuzz.map.json", folder, ht::GameReaders());
  if (r.Ok() == !r.errors.empty() && r.Ok()) __builtin_trap();  // a map with errors is refused whole
  return 0;
}
