// A small simulation for testing a few rule systems on their own: a
// hand-made map (or none), the engine services, the game's definition with a
// chosen list of systems, the frame, per-player wire inputs and the events of
// every tick. MasterData is saved when the rig is made and put back when it
// goes, so a test may change the set-up and catalogue freely.
//
// A fixture derives from SystemRig, changes MasterData if it needs to, then
// calls Start. Start must come after those changes: systems read MasterData
// from their first tick on.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/character_controller.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/engine_services.h"
#include "platform/simengine/event.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/simulation.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/input.h"
#include "simulation/model/weapons.h"

namespace ht::testing {

using SystemList = std::function<std::vector<std::unique_ptr<SystemBase>>()>;

// The systems S..., default-made, in this order.
template <class... S>
SystemList Systems() {
  return [] {
    std::vector<std::unique_ptr<SystemBase>> list;
    (list.push_back(std::make_unique<S>()), ...);
    return list;
  };
}

// A map asset at "test/<name>"; with `floor`, a box whose top is y = 0 over
// x and z in [-20, 20], on layer 0.
std::shared_ptr<MapAsset> RigMap(const std::string& name, bool floor);

// What varies between the test characters of the rig's users.
struct RigCharacter {
  int player = 0;                 // player index; -1 for a bot
  FPVector3 at{};
  int slots = -1;                 // empty inventory slots, out of room for 8; -1: no list
  std::optional<Shape3D> shape;   // a collider on kRigCharacterLayer
  bool controller = false;        // a character controller of the default config
};
inline constexpr int32_t kRigCharacterLayer = 3;

class SystemRig : public ::testing::Test {
 protected:
  SystemRig();
  ~SystemRig() override;

  // Builds the simulation of `systems` on `map` (null: no map and no
  // engine services) and its initial frame in f_.
  void Start(std::shared_ptr<MapAsset> map, SystemList systems);

  // An entity with a Transform3D at `at`.
  EntityRef AddAt(FPVector3 at);
  // A connected character with Transform3D, the collider and controller the
  // description asks for, CharacterFields and Parkour; `edit` changes the fields
  // after the inventory is made and before they are added.
  EntityRef AddRigCharacter(const RigCharacter& wanted,
                            const std::function<void(CharacterFields&)>& edit = {});
  // The walking kid most rule tests use: a box collider, four empty slots, a
  // controller, a top speed of 4 and slot 1 selected.
  EntityRef AddWalkingKid(int player, FPVector3 at = {});
  // A list of `slots` empty inventory slots, with room for 8.
  ListHandle<Inventory> InventoryOf(int slots);

  // Every player index's wire_ input, with `flags`.
  TickInput WireInputs(uint8_t flags = 0) const;
  // One tick on `in`; events_ holds its events, raised_ gains their ids.
  void Advance(TickInput& in);
  // `count` ticks on the wire inputs.
  void Tick(int count = 1, uint8_t flags = 0);

  // How many events of this id were raised since raised_ was last cleared.
  int Count(int id) const;
  // The last tick's events of type T.
  template <class T>
  std::vector<const T*> Raised() const {
    std::vector<const T*> out;
    for (const auto& e : events_.Events())
      if (e->Id() == T::kId) out.push_back(static_cast<const T*>(e.get()));
    return out;
  }
  // The system at `index` of the list given to Start.
  template <class S>
  S* System(int index) {
    return dynamic_cast<S*>(&sim_->Systems().At(index));
  }

  CharacterFields& C(EntityRef e) { return *f_.Get<CharacterFields>(e); }
  Transform3D& T(EntityRef e) { return *f_.Get<Transform3D>(e); }
  CharacterController3D& K(EntityRef e) { return *f_.Get<CharacterController3D>(e); }

  std::shared_ptr<MapAsset> map_;
  AssetDatabase db_;
  EngineServices services_;
  std::unique_ptr<Simulation> sim_;
  Frame f_;
  EventCollector events_;
  std::vector<int> raised_;
  std::array<WireInput, kMaxPlayers> wire_{};

 private:
  GameExtraData savedSetup_;
  std::shared_ptr<const GameInfoData> savedInfo_;
  std::map<int32_t, EntityRef> savedInteractables_;
};

}  // namespace ht::testing
