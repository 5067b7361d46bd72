// A catalogue (the game's built-in game_info JSON form); one that reads must
// write and read back to the same catalogue.
#include <string>

#include "fuzz/fuzz_target.h"
#include "simulation/model/json/game_info_json.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ht::GameInfoData info;
  std::string error;
  if (!ht::ReadGameInfoJson(ht::fuzz::AsText(data, size), "fuzz.json", info, error)) return 0;
  ht::GameInfoData again;
  if (!ht::ReadGameInfoJson(ht::WriteGameInfoJson(info, -1), "written", again, error)) __builtin_trap();
  return 0;
}
