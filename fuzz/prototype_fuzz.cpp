// An entity prototype file ({"name": ..., "components": {...}}), read with the
// engine's and the game's component readers.
#include <string>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_target.h"
#include "platform/simengine/io/map_loader.h"
#include "simulation/model/json/prototype_readers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)ht::LoadEntityPrototypeJson(std::string(ht::fuzz::AsText(data, size)), "fuzz.json", ht::GameReaders());
  return 0;
}
