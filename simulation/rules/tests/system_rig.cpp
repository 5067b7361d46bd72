/*
 * Runs the game's own definition with a swapped list of systems, so that a few rules can be tested
 * in isolation. Start builds the simulation and the frame f_; entities are then added straight to
 * that frame, and Tick turns the wire inputs into a TickInput that Advance feeds to the
 * simulation. Entities added before Start are lost, because it replaces f_, whereas raised_ and
 * wire_ carry over if Start is called again.
 */
#include "simulation/rules/tests/system_rig.h"

#include <algorithm>

#include "simulation/game/hollowtide_game.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/weapons.h"

namespace ht::testing {

std::shared_ptr<MapAsset> RigMap(const std::string& name, bool floor) {
  auto map = std::make_shared<MapAsset>();
  map->name = name;
  map->path = "test/" + name;
  if (floor) {
    StaticCollider3D box;
    // The box takes half extents: 0.5 in y around a centre at -0.5 spans -1 to 0, which puts the
    // top at ground level.
    box.shape = Shape3D::Box({FP::FromInt(20), fp::Half, FP::FromInt(20)});
    box.position = {fp::Zero, -fp::Half, fp::Zero};
    map->physics.colliders.push_back(box);
  }
  map->physics.Build();
  return map;
}

// The set-up is saved as a full copy, the game info as a shared pointer, so a test changes the
// info by putting a new object in its place.
SystemRig::SystemRig()
    : savedSetup_(MasterData::gameExtraData()),
      savedInfo_(MasterData::gameInfoData()),
      savedInteractables_(MasterData::interactables()) {}

SystemRig::~SystemRig() {
  MasterData::gameExtraData() = savedSetup_;
  MasterData::gameInfoData() = savedInfo_;
  MasterData::interactables() = savedInteractables_;
}

void SystemRig::Start(std::shared_ptr<MapAsset> map, SystemList systems) {
  map_ = std::move(map);
  GameDefinition game = MakeHollowtideGame();
  game.createSystems = std::move(systems);
  SimulationConfig config;
  if (map_) {
    db_.Add(map_);
    config.map = {map_->id};
  }
  sim_ = std::make_unique<Simulation>(std::move(game), config);
  if (map_) {
    // The services are installed before the initial frame is created, so they are already there
    // for whatever runs during its creation.
    services_.assets = &db_;
    services_.Install(sim_->MutableContext());
  }
  f_ = sim_->CreateInitialFrame();
}

EntityRef SystemRig::AddAt(FPVector3 at) {
  EntityRef e = f_.Create();
  f_.Add(e, Transform3D{at, {}});
  return e;
}

ListHandle<Inventory> SystemRig::InventoryOf(int slots) {
  auto list = f_.AllocateList<Inventory>(8);
  for (int i = 0; i < slots; ++i) f_.ResolveList(list).Add(Inventory{});
  return list;
}

EntityRef SystemRig::AddWalkingKid(int player, FPVector3 at) {
  // Integer arithmetic: (196608 + 5) / 10 = 19661, where 0.3 is exactly 19660.8 raw units.
  const FP width = FP::FromRaw((FP::kOneRaw * 3 + 5) / 10);  // 0.3, to the nearest raw unit
  return AddRigCharacter({.player = player,
                          .at = at,
                          .slots = 4,
                          .shape = Shape3D::Box({width, fp::One, width}, {fp::Zero, fp::One, fp::Zero}),
                          .controller = true},
                         [](CharacterFields& c) {
                           c.maxSpeed = FP::FromInt(4);
                           c.selectedItem = 1;
                         });
}

// A negative player leaves Player at its default, which makes a bot; a slots value of 0 still
// allocates a list, while -1 does not.
EntityRef SystemRig::AddRigCharacter(const RigCharacter& wanted,
                                     const std::function<void(CharacterFields&)>& edit) {
  EntityRef e = AddAt(wanted.at);
  if (wanted.shape) {
    PhysicsCollider3D collider;
    collider.shape = *wanted.shape;
    collider.layer = kRigCharacterLayer;
    f_.Add(e, collider);
  }
  if (wanted.controller) f_.Add(e, CharacterController::FromConfig(CharacterController3DConfig{}));
  CharacterFields c;
  if (wanted.player >= 0) c.Player = PlayerRef::FromIndex(wanted.player);
  c.connected = true;
  if (wanted.slots >= 0) c.inventorySlots(InventoryOf(wanted.slots));
  if (edit) edit(c);
  f_.Add(e, c);
  f_.Add(e, Parkour{});
  return e;
}

TickInput SystemRig::WireInputs(uint8_t flags) const {
  TickInput in;
  for (int p = 0; p < kMaxPlayers; ++p) {
    auto& player = in.players[size_t(p)];
    const std::vector<uint8_t> bytes = EncodeWireInput(wire_[size_t(p)]);
    std::copy(bytes.begin(), bytes.end(), player.input.begin());
    player.inputSize = uint8_t(bytes.size());
    player.flags = flags;
  }
  return in;
}

void SystemRig::Advance(TickInput& in) {
  sim_->Advance(f_, in, true, events_);
  // Ids pile up over ticks, so Count can see events that a later tick has already dropped from
  // events_.
  for (const auto& e : events_.Events()) raised_.push_back(e->Id());
}

void SystemRig::Tick(int count, uint8_t flags) {
  for (int n = 0; n < count; ++n) {
    TickInput in = WireInputs(flags);
    Advance(in);
  }
}

int SystemRig::Count(int id) const { return int(std::count(raised_.begin(), raised_.end(), id)); }

}  // namespace ht::testing
