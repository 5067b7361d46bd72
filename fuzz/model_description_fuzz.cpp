// A model description (the downloaded packs' JSON form of models, materials and data
// assets). One that reads must register, and each of its models must build its objects;
// a description refused with ModelDescriptionError is fine, any other failure is not.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_target.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/model_library.h"
#include "platform/engine/resources.h"

namespace {
std::unique_ptr<ht::Engine> engine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ht::EngineLog::SetEcho(false);
  ht::EngineSettings settings;
  settings.userDataDir = std::filesystem::temp_directory_path() / ("ht-fuzz-models-" + std::to_string(::getpid()));
  engine = std::make_unique<ht::Engine>(std::move(settings));
  std::atexit([] {
    const auto dir = engine->userDataDir();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const nlohmann::json description = nlohmann::json::parse(ht::fuzz::AsText(data, size), nullptr, false);
  if (description.is_discarded()) return 0;
  ht::ResourceRegistry registry;
  std::vector<std::string> models;
  try {
    models = ht::ModelLibrary::Register(description, registry, "fuzz.json");
  } catch (const ht::ModelDescriptionError&) {
    return 0;
  }
  for (const std::string& path : models) {
    ht::GameObject* object = registry.Instantiate(path);
    if (object == nullptr) __builtin_trap();  // registered, so it must build
    ht::Object::Destroy(object);
  }
  engine->RunFrame(0);  // releases the destroyed objects
  return 0;
}
