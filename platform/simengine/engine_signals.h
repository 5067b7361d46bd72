// Signals raised by the engine itself for the game's systems.
#pragma once

#include "platform/simengine/entity.h"

namespace ht {

class Frame;

// A player record arrived (or was replaced) in this tick.
struct ISignalOnPlayerDataSet {
  virtual ~ISignalOnPlayerDataSet() = default;
  virtual void OnPlayerDataSet(Frame& f, PlayerRef player) = 0;
};

// Verified ticks only: a player's connection flag changed.
struct ISignalOnPlayerConnected {
  virtual ~ISignalOnPlayerConnected() = default;
  virtual void OnPlayerConnected(Frame& f, PlayerRef player) = 0;
};
struct ISignalOnPlayerDisconnected {
  virtual ~ISignalOnPlayerDisconnected() = default;
  virtual void OnPlayerDisconnected(Frame& f, PlayerRef player) = 0;
};

}  // namespace ht
