#include "platform/simengine/simulation.h"

#include <cstring>
#include <stdexcept>

namespace ht {

Simulation::Simulation(GameDefinition game, SimulationConfig config)
    : game_(std::move(game)), config_(config) {
  if (config_.tickRate <= 0) throw std::invalid_argument("tickRate must be positive");
  if (config_.playerCount < 1 || config_.playerCount > kMaxPlayers)
    throw std::invalid_argument("playerCount must be 1 to 16");
  std::vector<std::unique_ptr<SystemBase>> systems;
  if (game_.createSystems) systems = game_.createSystems();
  if (systems.size() > size_t(BitSet1024::Capacity()))
    throw std::invalid_argument("too many systems");
  systems_ = std::make_unique<SystemList>(std::move(systems));
  context_.systems = systems_.get();
  context_.gameGlobalsSize = game_.gameGlobalsSize;
  context_.playerCount = config_.playerCount;
  context_.gameConfig = config_.gameConfig;
}

Frame Simulation::CreateInitialFrame() const {
  Frame f(&context_);
  EngineGlobals& g = f.Global();
  g.map = config_.map;
  g.deltaTime = FP::FromRatio(1, config_.tickRate);
  g.rng = RNGSession(config_.seed);
  for (int i = 0; i < systems_->Count(); ++i) g.systemsEnabled.Set(i);
  return f;
}

bool Simulation::SetUpMatch() const {
  if (matchSetupTried_) return matchSetup_ != nullptr;
  matchSetupTried_ = true;
  if (!game_.matchSetup.build) return false;
  matchSetup_ = game_.matchSetup.build(context_, config_.map, matchSetupError_);
  if (!matchSetup_ && matchSetupError_.empty()) matchSetupError_ = "the game built no match set-up";
  return matchSetup_ != nullptr;
}

namespace {

// Where the virtual table of `system` keeps its Update entry (for a prefetch
// only: the bytes of the object are read, nothing is called through them).
const void* UpdateEntryOf(const SystemBase& system) {
  const unsigned char* table = nullptr;
  std::memcpy(&table, reinterpret_cast<const unsigned char*>(&system), sizeof table);
  return table + 3 * sizeof(void*);
}

}  // namespace

void Simulation::Advance(Frame& f, TickInput& input, bool verified, EventCollector& events) const {
  if (f.Context() != &context_) f.SetContext(&context_);
  EngineGlobals& g = f.Global();
  const bool firstTick = g.tick.number == 0;
  SetUpMatch();
  if (!advancedOnce_) {
    // The first frame this simulation advances decides how the match began:
    // past tick 0 it is a restored frame whose first tick ran elsewhere.
    advancedOnce_ = true;
    if (!firstTick && matchSetup_ && game_.matchSetup.restore)
      game_.matchSetup.restore(matchSetup_.get(), f);
  }
  if (matchSetup_ && game_.matchSetup.install) game_.matchSetup.install(matchSetup_);
  g.tick.number += 1;
  g.tick.verified = verified ? 1 : 0;
  g.deltaTime = FP::FromRatio(1, config_.tickRate);
  input.tick = g.tick.number;

  for (int p = 0; p < kMaxPlayers; ++p) {
    auto& in = input.players[size_t(p)];
    input.decodedCommands[size_t(p)].reset();
    if (!in.command.empty() && game_.commands) {
      std::string error;
      auto c = game_.commands->Decode(in.command, &error);
      if (c) {
        input.decodedCommands[size_t(p)] = std::move(c);
      } else {
        ++droppedCommands_;
        lastCommandError_ = error;
      }
    }
    if (p < config_.playerCount && game_.storeInput) {
      game_.storeInput(f, p, std::span<const uint8_t>(in.input.data(), in.inputSize));
    }
    input.playerDataStored[size_t(p)] = false;
    if (!in.playerData.empty()) {
      bool valid = !game_.validatePlayerData || game_.validatePlayerData(in.playerData);
      if (valid) f.SetPlayerDataBytes(PlayerRef::FromIndex(p), in.playerData);
      input.playerDataStored[size_t(p)] = valid;
    }
  }

  events.Begin(g.tick.number, verified);
  f.BeginTick(&input, &events);
  if (firstTick) {
    for (int i = 0; i < systems_->Count(); ++i) systems_->At(i).OnInit(f);
  }
  // Each update is a virtual call through the system's object and its
  // class's table, both pushed out of the caches by the systems before it:
  // the next system's table and the one after's object are asked for while
  // this one runs. (The table's address is the object's first word and
  // Update is its fourth entry, as both compilers lay them out; a prefetch
  // of a wrong address costs a little and changes nothing.)
  const int count = systems_->Count();
  for (int i = 0; i < count; ++i) {
    if (i + 2 < count) __builtin_prefetch(&systems_->At(i + 2));
    if (i + 1 < count) __builtin_prefetch(UpdateEntryOf(systems_->At(i + 1)));
    if (f.SystemIsEnabled(i)) systems_->At(i).Update(f);
  }
  // The first tick made the map's entities and its seats': the match makes
  // fewer than as many again as it goes (pick-ups, shots), so the frame takes
  // room for twice them now rather than piece by piece in the middle of it.
  if (firstTick) f.MakeRoomFor(2 * f.EntityCapacity());
  f.EndTick();
}

void Simulation::Steer(Frame& f, const std::function<void(Frame&)>& edit) const {
  if (!edit) return;
  if (f.Context() != &context_) f.SetContext(&context_);
  SetUpMatch();
  if (matchSetup_ && game_.matchSetup.install) game_.matchSetup.install(matchSetup_);
  f.BeginTick(nullptr, nullptr);
  edit(f);
  f.EndTick();
}

}  // namespace ht
