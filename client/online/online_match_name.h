// OnlineMatchName: the online match this client plays, by the room's name and seed as
// every member knows them, with the service's proof that this user is seated in it (what
// a match's results give the backend); nothing while the client is in no room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ht {

struct OnlineMatchName {
  std::string roomName;
  uint64_t seed = 0;
  std::string proof;
};

std::optional<OnlineMatchName> CurrentOnlineMatch();

}  // namespace ht
