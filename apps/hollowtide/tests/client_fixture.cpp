// The client fixture's helpers that need the whole JSON library.
#include "apps/hollowtide/tests/client_fixture.h"

#include <nlohmann/json.hpp>

namespace ht::test {

std::filesystem::path ClientTest::EditedContent(const std::function<void(nlohmann::ordered_json& catalogue)>& edit) {
  const std::filesystem::path data = dir / "data";
  // No overwrite option is given, so a second call in the same test throws on the files already
  // copied.
  std::filesystem::copy(std::filesystem::path(HT_SOURCE_DIR) / "data", data,
                        std::filesystem::copy_options::recursive);
  const std::filesystem::path file = data / "catalogue" / "game_info.json";
  nlohmann::ordered_json catalogue;
  {
    std::ifstream in(file);
    catalogue = nlohmann::ordered_json::parse(in);
  }
  edit(catalogue);
  // The temporary stream closes at the end of this statement, so the whole catalogue is on disk
  // before the caller gets the path.
  std::ofstream(file) << catalogue.dump(1);
  return data;
}

}  // namespace ht::test
