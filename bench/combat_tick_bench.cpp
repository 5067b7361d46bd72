// One tick of a started 16-player private match on map 3 with the game's
// full system list, every kid armed with the nail popper and holding the
// trigger while its camera turns at random: series, reloads, the aim and
// autofire queries and a few dozen projectiles in flight every tick, each
// with its path query. Everyone shares one team, so hits land and end
// projectiles but nobody falls and the match never ends mid-run.
#include <benchmark/benchmark.h>

#include <random>

#include "apps/sim/hollowtide_adapter.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/weapons.h"

using namespace ht;

namespace {

constexpr int kPlayers = 16;
constexpr int kInputTicks = 512;
constexpr int32_t kNailPopper = 3;

struct ArmedMatch {
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  std::unique_ptr<Simulation> simulation;
  Frame frame;
  EventCollector events;
  TickInput input;
  std::vector<std::array<PlayerTickInput, kMaxPlayers>> script;
};

int64_t UnitRaw(std::mt19937_64& rng) { return int64_t(rng() % 131073) - 65536; }

// Walking and turning at random with the ranged button held.
void DrawScript(ArmedMatch& m) {
  std::mt19937_64 rng(12);
  std::vector<sim::Controls> controls(kPlayers);
  for (int t = 0; t < kInputTicks; ++t) {
    std::array<PlayerTickInput, kMaxPlayers> tick{};
    for (int p = 0; p < kPlayers; ++p) {
      sim::Controls& c = controls[size_t(p)];
      if (rng() % 8 == 0) c.move = {FP::FromRaw(UnitRaw(rng)), FP::FromRaw(UnitRaw(rng))};
      if (rng() % 4 == 0) c.camera = {FP::FromRaw(UnitRaw(rng) * 180), FP::FromRaw(UnitRaw(rng) * 10)};
      c.buttons = {"ButtonRanged"};
      std::string error;
      std::vector<uint8_t> wire;
      m.game.encodeInput(c, wire, error);
      auto& in = tick[size_t(p)];
      in.connected = true;
      in.inputSize = uint8_t(wire.size());
      std::copy(wire.begin(), wire.end(), in.input.begin());
    }
    m.script.push_back(tick);
  }
}

void UseScriptTick(ArmedMatch& m, int t) {
  const auto& tick = m.script[size_t(t) % m.script.size()];
  for (int p = 0; p < kMaxPlayers; ++p) {
    auto& in = m.input.players[size_t(p)];
    in.input = tick[size_t(p)].input;
    in.inputSize = tick[size_t(p)].inputSize;
    in.connected = tick[size_t(p)].connected;
  }
}

// Slot 1 holds the nail popper with plenty of bullets and is held.
void Arm(Frame& f) {
  for (EntityRef e : f.Filter<CharacterFields>()) {
    CharacterFields& c = *f.Get<CharacterFields>(e);
    c.teamId = QString24::CutUtf8("everyone");
    auto slots = f.ResolveList(c.inventorySlotsPtr);
    if (slots.Count() < 2) continue;
    Inventory& gun = slots[1];
    gun.InUse = true;
    gun.itemType = InventoryType::Weapon;
    gun.weapon = Weapon{};
    gun.weapon.weaponGameData.id = kNailPopper;
    f.ResolveList(c.ammunitionInventoryPtr).Add(Ammunition{kNailPopper, 1 << 30});
    c.selectedItem = c.lastSelectedItem = 1;
  }
}

bool MakeArmedMatch(ArmedMatch& m, std::string& error) {
  sim::SimOptions options;
  options.players = kPlayers;
  options.map = 3;
  options.mode = "private";
  options.dataDir = HT_SOURCE_DIR "/data";
  m.simulation = m.game.createSimulation(options, error);
  if (!m.simulation) return false;
  DrawScript(m);
  m.frame = m.simulation->CreateInitialFrame();
  UseScriptTick(m, 0);
  for (int p = 0; p < kPlayers; ++p) m.input.players[size_t(p)].playerData = m.game.playerRecord(p);
  m.simulation->Advance(m.frame, m.input, true, m.events);
  for (auto& p : m.input.players) p.playerData.clear();
  for (int p = 0; p < kPlayers; ++p) {
    EntityRef character = m.game.characterOf(m.frame, p);
    if (character) m.input.players[size_t(p)].command = m.game.initGameCommand(character);
  }
  m.simulation->Advance(m.frame, m.input, true, m.events);
  for (auto& p : m.input.players) p.command.clear();
  Arm(m.frame);
  // Two seconds of firing, so the air is full of projectiles.
  for (int i = 0; i < 120; ++i) {
    UseScriptTick(m, i);
    m.simulation->Advance(m.frame, m.input, true, m.events);
  }
  return true;
}

void BM_SixteenPlayerTickWithCombat(benchmark::State& state) {
  ArmedMatch m;
  std::string error;
  if (!MakeArmedMatch(m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  int t = 0;
  int64_t projectiles = 0;
  int64_t shots = 0;
  for (auto _ : state) {
    UseScriptTick(m, t++);
    m.events.Take();
    m.simulation->Advance(m.frame, m.input, true, m.events);
    projectiles += m.frame.ComponentCount<ProjectileFields>();
    for (const auto& e : m.events.Events()) shots += e->Id() == 38;  // EventShotProjectile
    benchmark::DoNotOptimize(m.frame.Number());
  }
  const double n = double(state.iterations());
  state.counters["projectiles_in_flight"] = benchmark::Counter(double(projectiles) / n);
  state.counters["shots_per_tick"] = benchmark::Counter(double(shots) / n);
  state.counters["x_real_time"] = benchmark::Counter(n / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenPlayerTickWithCombat);

}  // namespace
