// A match whose ticks do what a test scripts (make characters, raise events), run by a
// local SimulationRunner driven once per engine frame, with the character templates and
// packs registered as the client registers them. One tick per frame at 60 frames a second.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/app_phase.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_templates.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "platform/engine/clock.h"
#include "platform/engine/recorder.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/simengine/system.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/loot_zone_spawn.h"

namespace ht::test {

using TickStep = std::function<void(ht::Frame&)>;

class ScriptSystem : public SystemBase {
 public:
  explicit ScriptSystem(std::map<int32_t, std::vector<TickStep>>* steps) : SystemBase("Script"), steps_(steps) {}
  void Update(ht::Frame& f) override {
    auto it = steps_->find(f.Number());
    if (it != steps_->end())
      for (auto& step : it->second) step(f);
  }

 private:
  std::map<int32_t, std::vector<TickStep>>* steps_;
};

// Advances the match on the client's per-frame tick, as the network director does.
class RunnerDriver : public Component {
 public:
  SimulationRunner* runner = nullptr;
  void Update() override {
    if (runner != nullptr) runner->Update(Time::DeltaTime());
  }
};

class ScriptedMatchTest : public EngineTest {
 protected:
  ScriptedMatchTest() {
    LoadCharacterPacks(std::filesystem::path(HT_SOURCE_DIR) / "data", engine->resources());
    RegisterCharacterTemplates(engine->resources());
    AddCharacterViews(runner.views);
    RegisterGameComponents();
    runner.factory = [this](const SimStartDescription&, std::string&) {
      GameDefinition g;
      g.gameGlobalsSize = uint32_t(sizeof(GameGlobals));  // the players' input, as the game has it
      g.createSystems = [this] {
        std::vector<std::unique_ptr<SystemBase>> s;
        s.push_back(std::make_unique<ScriptSystem>(&steps));
        return s;
      };
      SimulationConfig c;
      c.playerCount = 1;
      return std::make_unique<Simulation>(g, c);
    };
    app = GameObject::Create("App");
    app->AddComponent<RunnerDriver>()->runner = &runner;
    AppPhaseSource::read = [this] { return phase; };
    AppPhaseSource::appObject = [this] { return app; };
    MatchViewHooks::Current().watchedCharacter = [this] { return watched; };
    engine->recorder().Clear();
  }
  ~ScriptedMatchTest() override {
    runner.Shutdown();
    AppPhaseSource::read = nullptr;
    AppPhaseSource::appObject = nullptr;
  }

  void At(int32_t tick, TickStep step) { steps[tick].push_back(std::move(step)); }
  void Start() { ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr)) << runner.Error(); }
  // Runs engine frames until the verified frame reached `tick`.
  void RunTo(int32_t tick) {
    for (int guard = 0; guard < 10000 && runner.VerifiedFrame()->Number() < tick; ++guard) engine->RunFrame(1.0 / 60.0);
  }

  // A character entity with a spawn point in zone `zone` of map `map`; `player` 0 is a bot.
  static EntityRef MakeCharacter(ht::Frame& f, int32_t player, int16_t map = 2, int16_t zone = 5) {
    EntityRef spawn = f.Create();
    EnviromentZone z;
    z.idMap = map;
    z.idZone = zone;
    f.Add(spawn, z);
    EntityRef e = f.Create();
    CharacterFields c;
    c.Player = PlayerRef{player};
    c.spawnPoint = spawn;
    c.skins.skinWeapons = {22, 6, 7, 8, 9, 10};
    c.skins.skinBackpack = 20;
    c.skins.idHorror = 1000;
    c.skins.skinBoss = 12;
    c.inventorySlotsPtr = f.AllocateList<Inventory>(4);
    auto slots = f.ResolveList(c.inventorySlotsPtr);
    for (int i = 0; i < 4; ++i) slots.Add(Inventory{});
    f.Add(e, c);
    return e;
  }
  // The entity-view of a character and its PlayerView.
  PlayerView* ViewOf(EntityRef e) {
    EntityView* v = runner.views.ViewOf(e);
    return v != nullptr ? v->gameObject()->GetComponent<PlayerView>() : nullptr;
  }
  // Sounds posted, as "target:event", in order.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (const RecordedCall& c : engine->recorder().Find("sound", "PostEvent"))
      out.push_back(c.target + ":" + (c.values.empty() ? std::string() : c.values[0]));
    return out;
  }

  std::map<int32_t, std::vector<TickStep>> steps;
  SimulationRunner runner;
  GameObject* app = nullptr;
  AppPhase phase = AppPhase::Game;
  EntityRef watched;
};

}  // namespace ht::test
