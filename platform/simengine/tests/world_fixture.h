// A small simulation around a map for the world-service tests: the physics
// and navigation steps plus a system that records their signals.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/engine_services.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/navigation_system.h"
#include "platform/simengine/physics_signals.h"
#include "platform/simengine/physics_system.h"

namespace ht::testing {

// Turns the signals it receives into lines of log, in the order they arrive, so a test can compare
// a whole run with a list of strings. The two hooks let a test act from inside a step; an empty
// hook is skipped.
struct Recorder : SystemBase,
                  ISignalOnTriggerEnter3D,
                  ISignalOnTriggerStay3D,
                  ISignalOnTriggerExit3D,
                  ISignalOnNavMeshSearchFailed,
                  ISignalOnNavMeshWaypointReached {
  Recorder() : SystemBase("Recorder") {}
  std::vector<std::string> log;
  std::function<void(Frame&, EntityRef, FPVector3, uint8_t, bool&)> onWaypoint;
  std::function<void(Frame&)> onUpdate;

  // Entity 3 touching static collider 0 reads "e3:s0", and touching entity 5 it reads "e3:e5".
  static std::string Name(const TriggerInfo3D& i) {
    return "e" + std::to_string(i.entity.index) +
           (i.IsStatic() ? ":s" + std::to_string(i.staticIndex) : ":e" + std::to_string(i.other.index));
  }
  void Update(Frame& f) override {
    if (onUpdate) onUpdate(f);
  }
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D i) override {
    log.push_back(std::to_string(f.Number()) + " enter " + Name(i));
  }
  void OnTriggerStay3D(Frame& f, TriggerInfo3D i) override {
    log.push_back(std::to_string(f.Number()) + " stay " + Name(i));
  }
  void OnTriggerExit3D(Frame& f, TriggerInfo3D i) override {
    log.push_back(std::to_string(f.Number()) + " exit " + Name(i));
  }
  // The bool is left as the caller set it, so recording a failure changes nothing about how it is
  // handled.
  void OnNavMeshSearchFailed(Frame&, EntityRef e, bool&) override {
    log.push_back("failed e" + std::to_string(e.index));
  }
  void OnNavMeshWaypointReached(Frame& f, EntityRef e, FPVector3 w, uint8_t flags, bool& reset) override {
    log.push_back("waypoint " + std::to_string(int(flags)));
    // The line is logged before the hook runs, so anything the hook logs comes after it. The hook
    // gets reset by reference and may change it for the caller.
    if (onWaypoint) onWaypoint(f, e, w, flags, reset);
  }
};

// Rounds to the nearest raw step, halves away from zero, because the cast alone truncates: 0.1 is
// 6553.6 steps and becomes 6554, and -0.1 becomes -6554.
inline FP F(double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }
inline FPVector3 V(double x, double y, double z) { return {F(x), F(y), F(z)}; }
inline double D(FP v) { return double(v.raw) / 65536.0; }

// Returns the new collider's index in the map's list. Add boxes before constructing the World,
// whose constructor builds the physics data once.
inline int32_t AddBox(MapAsset& m, FPVector3 centre, FPVector3 half, int32_t layer = 0,
                      bool trigger = false, FPQuaternion rotation = {}) {
  StaticCollider3D c;
  c.shape = Shape3D::Box(half);
  c.position = centre;
  c.rotation = rotation;
  c.layer = layer;
  c.isTrigger = trigger;
  m.physics.colliders.push_back(c);
  return int32_t(m.physics.colliders.size()) - 1;
}

class World {
 public:
  // `before` systems run ahead of the physics step, `after` after the recorder.
  explicit World(std::shared_ptr<MapAsset> map,
                 std::vector<std::unique_ptr<SystemBase>> before = {},
                 std::vector<std::unique_ptr<SystemBase>> after = {})
      : map_(std::move(map)) {
    RegisterEngineComponents();
    // The map is shared with the caller, who sees this change too; a map named "arena" without a
    // path gets "test/arena".
    if (map_->path.empty()) map_->path = "test/" + map_->name;
    map_->physics.Build();
    db_.Add(map_);
    services_.assets = &db_;
    std::vector<std::unique_ptr<SystemBase>> list;
    for (auto& s : before) list.push_back(std::move(s));
    list.push_back(std::make_unique<PhysicsSystem>());
    list.push_back(std::make_unique<NavigationSystem>());
    auto rec = std::make_unique<Recorder>();
    // Taken before the move empties rec; the Recorder itself stays at the same address.
    recorder_ = rec.get();
    list.push_back(std::move(rec));
    for (auto& s : after) list.push_back(std::move(s));
    systems_ = std::make_unique<SystemList>(std::move(list));
    context_.systems = systems_.get();
    services_.Install(context_);
  }

  // The frame keeps a pointer to context_, so the World must outlive it.
  Frame NewFrame() {
    Frame f(&context_);
    f.Global().map = {map_->id};
    f.Global().deltaTime = FP::FromRatio(1, 60);
    // A separate loop, so that every system is enabled before the first OnInit; in one loop, a
    // later system switched off by an earlier OnInit would be switched on again.
    for (int i = 0; i < systems_->Count(); ++i) f.SystemEnable(i);
    for (int i = 0; i < systems_->Count(); ++i) systems_->At(i).OnInit(f);
    return f;
  }
  // The number goes up first, so systems run under the new tick. Enabling is checked at each
  // system's turn, so a system disabled by an earlier one is skipped in the same step.
  void Step(Frame& f) {
    f.Global().tick.number += 1;
    for (int i = 0; i < systems_->Count(); ++i)
      if (f.SystemIsEnabled(i)) systems_->At(i).Update(f);
  }
  Recorder& Rec() { return *recorder_; }
  MapAsset& Map() { return *map_; }
  AssetDatabase& Db() { return db_; }

 private:
  std::shared_ptr<MapAsset> map_;
  AssetDatabase db_;
  EngineServices services_;
  std::unique_ptr<SystemList> systems_;
  SimulationContext context_;
  // Not owned: the Recorder belongs to the system list.
  Recorder* recorder_ = nullptr;
};

}  // namespace ht::testing
