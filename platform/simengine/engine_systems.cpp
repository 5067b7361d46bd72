/*
 * Turns a tick's input into player signals: first for the records stored this tick, whether it is
 * verified or predicted, then, on verified ticks alone, for connection flags that differ from
 * those kept in the global record.
 */
#include "platform/simengine/engine_systems.h"

#include "platform/simengine/command.h"
#include "platform/simengine/engine_signals.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/simulation.h"

namespace ht {

void PlayerConnectionSystem::Update(Frame& f) {
  const TickInput* input = f.CurrentInput();
  if (!input) return;
  for (int p = 0; p < f.PlayerCount(); ++p) {
    const PlayerRef player = PlayerRef::FromIndex(p);
    // Only records that were valid, and so stored, raise the signal.
    if (input->playerDataStored[size_t(p)]) f.Signal(&ISignalOnPlayerDataSet::OnPlayerDataSet, player);
  }
  if (!f.IsVerified()) return;
  BitSet16& last = f.Global().connectionStates;
  for (int p = 0; p < f.PlayerCount(); ++p) {
    const PlayerRef player = PlayerRef::FromIndex(p);
    bool now = input->players[size_t(p)].connected;
    if (now == last.IsSet(p)) continue;
    if (now) {
      // The bit is updated before the signal, so a listener that reads connectionStates already
      // finds the new value.
      last.Set(p);
      f.Signal(&ISignalOnPlayerConnected::OnPlayerConnected, player);
    } else {
      last.Clear(p);
      f.Signal(&ISignalOnPlayerDisconnected::OnPlayerDisconnected, player);
    }
  }
}

}  // namespace ht
