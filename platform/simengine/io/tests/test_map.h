// The test map under data/maps/test, loaded once per test.
#pragma once

#include <gtest/gtest.h>

#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/tests/world_fixture.h"

namespace ht::testing {

inline std::shared_ptr<MapAsset> LoadTestMap() {
  PrototypeReaderRegistry readers;
  RegisterEngineReaders(readers);
  auto r = LoadMapFile(std::string(HT_SOURCE_DIR) + "/data/maps/test/test.map.json", readers);
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  return r.map;
}

}  // namespace ht::testing
