/*
 * Reads the current room's name, relay seed and seating proof from the shared client, giving
 * nothing without a client or a joined room.
 */
#include "client/online/online_match_name.h"

#include "client/online/network_director.h"
#include "platform/net/multiplayer_client.h"

namespace ht {

std::optional<OnlineMatchName> CurrentOnlineMatch() {
  const auto& client = NetworkDirector::Client;
  if (!client || !client->InRoom()) return std::nullopt;
  return OnlineMatchName{client->CurrentRoom()->name, client->RelaySeed(), client->RelayMatchProof()};
}

}  // namespace ht
