// The per-frame cost of the character models' animation with its IK pass: sixteen kid
// models, each with its animator, IK master and handler as model assembly builds them,
// holding a gun with the left hand on its grip and aiming (every hand, foot and look-at
// weight at 1), against the same models whose controller runs no IK pass. The IK work
// must not allocate: "allocs/frame" counts every allocation of a frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <vector>

#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/ik_master.h"
#include "platform/engine/animator_controller.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/model_library.h"
#include "platform/engine/resources.h"
#include "bench/allocation_count.h"


namespace {

namespace fs = std::filesystem;
using namespace ht;

constexpr int kModels = 16;
constexpr double kStep = 1.0 / 60;

struct Scene {
  explicit Scene(bool ikPass) {
    EngineLog::SetEcho(false);
    dir = fs::temp_directory_path() / ("ht-ik-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    EngineSettings settings;
    settings.userDataDir = dir;
    settings.deviceClock = std::make_shared<ManualDeviceClock>();
    engine = std::make_unique<Engine>(std::move(settings));
    const fs::path data = fs::path(HT_SOURCE_DIR) / "data";
    ModelLibrary::LoadFolder(data / "models" / "item", engine->resources());
    std::ifstream in(data / "animators" / "kid.json");
    nlohmann::json controller = nlohmann::json::parse(in);
    if (!ikPass)
      for (auto& layer : controller["layers"]) layer.erase("ikPass");
    engine->resources().RegisterData(kKidAnimatorController, AnimatorController::Parse(controller, "kid.json"));

    for (int i = 0; i < kModels; ++i) {
      GameObject* model = Resources::Instantiate("item/Kid0002");
      model->transform().SetLocalPosition({float(i) * 2, 0, 0});
      CharacterComponents* parts = CharacterComponents::Attach(*model);
      IkMaster& ik = *parts->ikMaster;
      ik.target = &GameObject::Create("Target", &model->transform())->transform();
      ik.target->SetLocalPosition({0, 1.5f, 5});
      Transform* grip = &GameObject::Create("Grip", &model->transform())->transform();
      grip->SetLocalPosition({-0.05f, 1.3f, 0.35f});
      ik.leftHandFinalTarget = grip;
      AnimationHandler& handler = *parts->animationHandler;
      handler.Initialize();
      handler.attackMode = AttackMode::Gun;
      handler.isAim = true;
    }
    engine->RunFrames(120, kStep);  // past the spawn, the weights at their targets
  }
  ~Scene() {
    engine.reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<Engine> engine;
};

void Frame(benchmark::State& state, bool ikPass) {
  Scene scene(ikPass);
  long frames = 0;
  const long before = bench::Allocations();
  for (auto _ : state) {
    scene.engine->RunFrame(kStep);
    ++frames;
  }
  state.counters["allocs/frame"] = double(bench::Allocations() - before) / double(frames > 0 ? frames : 1);
}

void SixteenKidModelsWithTheIkPass(benchmark::State& state) { Frame(state, true); }
void SixteenKidModelsWithoutIk(benchmark::State& state) { Frame(state, false); }
BENCHMARK(SixteenKidModelsWithTheIkPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(SixteenKidModelsWithoutIk)->Unit(benchmark::kMicrosecond);

}  // namespace
