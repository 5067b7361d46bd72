// A tiny deterministic game used to exercise the engine: walkers that move
// by their player's input, spawn and despawn crumbs with the random
// generator, raise events and signals.
#pragma once

#include <memory>

#include "platform/simengine/engine_signals.h"
#include "platform/simengine/engine_systems.h"
#include "platform/simengine/session.h"
#include "platform/simengine/simulation.h"

namespace toy {
using namespace ht;

struct Walker {
  FPVector3 position;
  int32_t player = 0;
  int32_t steps = 0;
  ListHandle<EntityRef> crumbs;
  int32_t _pad = 0;
};
struct Crumb {
  FP life;
  EntityRef owner;
};
struct Score {
  int32_t total = 0;
  int32_t connectedCount = 0;
};

struct ToyGlobals {
  uint8_t lastInput[16][4];
};

struct EventStep : EventBase {
  static constexpr int kId = 1;
  static constexpr bool kSynced = false;
  EventStep(EntityRef w, int32_t s) : walker(w), steps(s) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override { return uint32_t(walker.Raw() * 31 + uint64_t(steps)); }
  EntityRef walker;
  int32_t steps;
};
struct EventScored : EventBase {
  static constexpr int kId = 2;
  static constexpr bool kSynced = true;
  explicit EventScored(int32_t t) : total(t) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override { return uint32_t(total); }
  int32_t total;
};

struct MoveCommand : CommandBase {
  uint16_t TypeNumber() const override { return 3; }
  void Serialize(BitStream& s) override {
    s.Serialize(dx);
    s.Serialize(jump);
  }
  int32_t dx = 0;
  bool jump = false;
};

void RegisterToyComponents();
GameDefinition MakeToyGame();
const CommandFactory& ToyCommands();
// Input for a tick: each of `players` connected, with bytes derived from the tick.
TickInput ScriptedInput(int32_t tick, int players);

}  // namespace toy
