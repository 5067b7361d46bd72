// A panel file (data/ui/): one that reads must register a panel that instantiates; a
// file refused with PanelFileError is fine, any other failure is not.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_target.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/resources.h"

namespace {
std::unique_ptr<ht::Engine> engine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ht::EngineLog::SetEcho(false);
  ht::EngineSettings settings;
  // The process id keeps fuzz processes running side by side out of each other's folder.
  settings.userDataDir = std::filesystem::temp_directory_path() / ("ht-fuzz-panels-" + std::to_string(::getpid()));
  engine = std::make_unique<ht::Engine>(std::move(settings));
  std::atexit([] {
    // Copied, since the path is still needed once the engine is gone. The engine is destroyed
    // before its folder is removed, and the error_code overload keeps a failed removal from
    // throwing during exit.
    const auto dir = engine->userDataDir();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made anew for each input, so a panel registered by an earlier input cannot satisfy this one's
  // Instantiate.
  ht::ResourceRegistry registry;
  std::string panel;
  try {
    panel = ht::PanelLibrary::Register(ht::fuzz::AsText(data, size), registry, "fuzz.json");
  } catch (const ht::PanelFileError&) {
    return 0;
  }
  ht::GameObject* root = registry.Instantiate(std::string(ht::PanelLibrary::kPanelPrefix) + panel);
  if (root == nullptr) std::abort();
  ht::Object::Destroy(root);
  // Lets the engine release the destroyed panel, so objects do not pile up from input to input.
  engine->RunFrame(1.0 / 60);
  return 0;
}
