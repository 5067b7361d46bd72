#include "platform/simengine/simulation.h"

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

void Simulation::Advance(Frame& f, TickInput& input, bool verified, EventCollector& events) const {
  if (f.Context() != &context_) f.SetContext(&context_);
  EngineGlobals& g = f.Global();
  const bool firstTick = g.tick.number == 0;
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
  for (int i = 0; i < systems_->Count(); ++i) {
    if (f.SystemIsEnabled(i)) systems_->At(i).Update(f);
  }
  f.EndTick();
}

}  // namespace ht
