/*
 * Input bytes reach ToyGlobals through storeInput and the move system reads them there; the
 * walkers it moves may create crumbs, which the crumb system ages and destroys. A crumb names its
 * owner and the owner lists the crumb, so both links are made and undone together. Score is a
 * singleton created in the spawn system's OnInit and used afterwards without null checks.
 * ScriptedInput depends on its arguments alone, so a run can be repeated exactly.
 */
#include "toy_game.h"

namespace toy {

namespace {

class SpawnSystem : public SystemBase, public ISignalOnPlayerDataSet, public ISignalOnPlayerConnected {
 public:
  SpawnSystem() : SystemBase("Spawn") {}
  void OnInit(Frame& f) override { f.GetOrAddSingleton<Score>(); }
  void OnPlayerDataSet(Frame& f, PlayerRef p) override {
    // Data set again for a player keeps the existing walker, so there is one per player.
    for (EntityRef e : f.Filter<Walker>())
      if (f.Get<Walker>(e)->player == p.value) return;
    EntityRef e = f.Create();
    Walker w;
    w.player = p.value;
    w.crumbs = f.AllocateList<EntityRef>(2);
    auto data = f.GetPlayerDataBytes(p);
    w.position.X = FP::FromInt(data.empty() ? 0 : data[0]);
    f.Add(e, w);
  }
  void OnPlayerConnected(Frame& f, PlayerRef) override { f.GetSingleton<Score>()->connectedCount++; }
};

class MoveSystem : public SystemBase {
 public:
  MoveSystem() : SystemBase("Move") {}
  void Update(Frame& f) override {
    auto& g = f.GameGlobals<ToyGlobals>();
    f.ForEach<Walker>([&](EntityRef e, Walker& w) {
      // Player numbers start at 1 and input slots at 0: player 1 reads slot 0.
      const uint8_t* in = g.lastInput[w.player - 1];
      w.position.X += FP::FromRaw(int64_t(in[0]) * 700) * f.DeltaTime();
      w.position.Z += FP::FromRaw(int64_t(in[1]) * 500);
      // The cast gives null both for no command and for one of another type.
      if (auto* c = dynamic_cast<const MoveCommand*>(f.GetPlayerCommand(PlayerRef{w.player}))) {
        w.position.Y += FP::FromInt(c->dx);
      }
      w.steps++;
      // A second random draw happens only when a crumb is made, so changing this condition shifts
      // all later draws.
      if (f.RNG().Next(0, 4) == 0) {
        EntityRef crumb = f.Create();
        f.Add(crumb, Crumb{f.RNG().Next(FP::FromInt(0), FP::FromInt(1)), e});
        f.ResolveList(w.crumbs).Add(crumb);
      }
      if (w.steps % 7 == 0) f.Events().Raise<EventStep>(e, w.steps);
    });
  }
};

class CrumbSystem : public SystemBase {
 public:
  CrumbSystem() : SystemBase("Crumbs") {}
  void Update(Frame& f) override {
    f.ForEach<Crumb>([&](EntityRef e, Crumb& c) {
      c.life -= FP::FromRatio(1, 4);
      // Zero still lives: a life of 0.5 goes to 0.25, 0, then -0.25 and ends on the third update.
      if (c.life < FP{}) {
        if (auto* w = f.Get<Walker>(c.owner)) f.ResolveList(w->crumbs).Remove(e);
        f.Destroy(e);  // destroying while walking is safe
        Score* s = f.GetSingleton<Score>();
        s->total++;
        if (s->total % 10 == 0) f.Events().Raise<EventScored>(s->total);
      }
    });
  }
};

CommandFactory MakeFactory() {
  CommandFactory cf;
  cf.Register([] { return std::make_unique<MoveCommand>(); });
  return cf;
}

}  // namespace

void RegisterToyComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<Crumb>("Crumb");
  r.Register<Score>("Score", ComponentFlags::Singleton);
  r.Register<Walker>("Walker", ComponentFlags::None, [](Frame&, void* c) {
    static_cast<Walker*>(c)->crumbs = {};
  });
}

const CommandFactory& ToyCommands() {
  // Built on first use and kept for the program's life, so the pointer in GameDefinition stays
  // valid.
  static const CommandFactory factory = MakeFactory();
  return factory;
}

GameDefinition MakeToyGame() {
  RegisterToyComponents();
  GameDefinition g;
  g.createSystems = [] {
    std::vector<std::unique_ptr<SystemBase>> s;
    s.push_back(std::make_unique<CullingSystem>());
    s.push_back(std::make_unique<PlayerConnectionSystem>());
    s.push_back(std::make_unique<SpawnSystem>());
    s.push_back(std::make_unique<MoveSystem>());
    s.push_back(std::make_unique<CrumbSystem>());
    return s;
  };
  g.gameGlobalsSize = sizeof(ToyGlobals);
  g.storeInput = [](Frame& f, int player, std::span<const uint8_t> wire) {
    auto& globals = f.GameGlobals<ToyGlobals>();
    // Missing bytes become zero instead of keeping the last tick's: {5, 1} is stored as {5, 1, 0,
    // 0}.
    for (size_t i = 0; i < 4; ++i) globals.lastInput[player][i] = i < wire.size() ? wire[i] : 0;
  };
  g.validatePlayerData = [](std::span<const uint8_t> bytes) { return bytes.size() <= 8; };
  g.commands = &ToyCommands();
  return g;
}

TickInput ScriptedInput(int32_t tick, int players) {
  TickInput in;
  for (int p = 0; p < players; ++p) {
    auto& pi = in.players[size_t(p)];
    pi.connected = !(p == 1 && tick >= 30 && tick < 40);
    pi.inputSize = 4;
    pi.input[0] = uint8_t((tick * 7 + p * 13) % 251);
    pi.input[1] = uint8_t((tick / 5 + p) % 3);
    // Player index 0 sends data at tick 2 and index 1 at tick 3; the first byte, 10 or 11, becomes
    // the walker's starting X.
    if (tick == 2 + p) pi.playerData = {uint8_t(10 + p), 1, 2};
    if (tick % 9 == p) {
      MoveCommand c;
      c.dx = tick % 5 - 2;
      c.jump = true;
      pi.command = ToyCommands().Encode(c);
    }
  }
  return in;
}

}  // namespace toy
