// ViewCallbacks: the base of client components that follow the running match. While
// enabled it is registered with the engine, and the entity-view binding of the running
// match (entity_view.h) calls it:
//   OnUpdateView     every rendered frame, after the simulation caught up for that frame
//   OnGameStart      the match's simulation starts from its first tick
//   OnGameResync     the simulation starts from a frame it was given (a rejoin)
//   OnGameDestroyed  the match's simulation is shut down
//   OnChecksumError  the relay reports that this match's members went apart (once a match)
// Every callback has an empty default. A subclass that overrides OnEnable or OnDisable
// calls the base version, which does the registration.
#pragma once

#include "platform/engine/component.h"
#include "platform/net/multiplayer_types.h"

namespace ht {

class SimulationRunner;

class ViewCallbacks : public Component {
 public:
  virtual void OnUpdateView(SimulationRunner& game) { (void)game; }
  virtual void OnGameStart(SimulationRunner& game) { (void)game; }
  virtual void OnGameResync(SimulationRunner& game) { (void)game; }
  virtual void OnGameDestroyed(SimulationRunner& game) { (void)game; }
  virtual void OnChecksumError(SimulationRunner& game, const mp::RelayDesync& report) {
    (void)game;
    (void)report;
  }

  void OnEnable() override;
  void OnDisable() override;

  enum class Kind { UpdateView, GameStart, GameResync, GameDestroyed };
  // Calls every registered component, in registration order; one disabled by an earlier
  // call is skipped.
  static void CallAll(Kind kind, SimulationRunner& game);
  static void CallChecksumError(SimulationRunner& game, const mp::RelayDesync& report);
  static int RegisteredCount();
};

}  // namespace ht
