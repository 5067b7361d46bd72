// hollowtide-multiplayer's service: authentication with the user id, lobbies
// with rooms listed by their lobby properties, matchmaking by SQL-like
// filters (join random or create, fill-the-room first), join and create by
// name with seats kept for expected users, room and player properties, room
// events, friend lookup, a player time-to-live that keeps a dropped member's
// seat for rejoining, and each room's input relay.
//
// Single-threaded: Poll() services ENet, runs the relays' due ticks and
// expires seats and rooms. Rooms share nothing but the listing, so rooms
// could be spread over processes by their name (see docs/ARCHITECTURE.md).
// It binds 127.0.0.1 only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ht::mp {

struct MultiplayerServerSettings {
  uint16_t port = 0;      // 0: any free port (read it back with Port())
  int relayTickRate = 60; // relay ticks per second of real time
  // How long a relay waits for every member to join it before it starts
  // ticking with those that have.
  std::chrono::milliseconds relayStartWait{3000};
  size_t maxClients = 1024;
  // Where the service's diagnostic lines go (never user ids or auth data).
  std::function<void(const std::string&)> log;
};

struct MultiplayerServerStats {
  int64_t rooms = 0, clients = 0, relayTicks = 0, replacedInputs = 0, lateInputs = 0;
};

class MultiplayerServer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit MultiplayerServer(MultiplayerServerSettings settings);
  ~MultiplayerServer();

  bool Start();
  uint16_t Port() const;
  const std::string& LastError() const;
  // Services the network for at most `maxWait`, then runs due relay ticks
  // and expiries.
  void Poll(std::chrono::milliseconds maxWait);
  // Polls until Stop() (signal-safe: it only sets a flag).
  void Run();
  void Stop();
  MultiplayerServerStats Stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ht::mp
