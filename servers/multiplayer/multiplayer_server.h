// hollowtide-multiplayer's service: custom authentication with the backend's
// session ticket (the user id is the ticket's, session_ticket.h), lobbies
// with rooms listed by their lobby properties, matchmaking by SQL-like
// filters (join random or create, fill-the-room first), join and create by
// name with seats kept for expected users, room and player properties, room
// events, friend lookup, a player time-to-live that keeps a dropped member's
// seat for rejoining, and each room's input relay.
//
// The service decides what a member may do: only the master client writes the
// room's properties (a member writes its own player properties); a kept seat goes
// back only to the same authenticated user; a friend lookup names only rooms the
// asker may join (it is expected there or holds a seat there); expected users
// expire with the room's player time-to-live. Limits: a connection authenticates
// within authTimeout, connections per address are capped, room properties and the
// time-to-lives have bounds, a user's empty rooms are capped, a peer whose
// outgoing queue passes its bound is dropped (never its room), a relay join is
// answered once per connection, relay inputs have the game's sizes. Each refusal
// is one log line naming the fault (never a ticket; a user only as its ticket
// names it).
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
#include <span>
#include <string>

namespace ht::mp {

struct MultiplayerServerSettings {
  uint16_t port = 0;      // 0: any free port (read it back with Port())
  int relayTickRate = 60; // relay ticks per second of real time
  // How long a relay waits for every member to join it before it starts
  // ticking with those that have.
  std::chrono::milliseconds relayStartWait{3000};
  size_t maxClients = 1024;
  std::string sessionKey;  // checks the session tickets; empty: nobody authenticates
  std::chrono::milliseconds authTimeout{5000};
  size_t maxConnectionsPerAddress = 256;
  size_t maxPendingPerAddress = 32;  // not yet authenticated; a new one pushes out the oldest
  size_t maxConnectionsPerUser = 8;
  size_t maxQueuedPackets = 4096;          // one peer's packets not yet acknowledged
  size_t maxRoomPropertyBytes = 8 * 1024;  // keys and values of a room's properties
  size_t maxPlayerPropertyBytes = 4 * 1024;
  int32_t maxPlayerTtlMs = 5 * 60 * 1000;
  int32_t maxEmptyRoomTtlMs = 5 * 60 * 1000;
  // Rooms nobody is in that one user's creations may leave open at once (a new room
  // closes its creator's oldest empty one).
  size_t maxEmptyRoomsPerUser = 4;
  // An expected user's seat is kept this long at least (a room's player
  // time-to-live is 0 until its match begins).
  std::chrono::milliseconds minExpectedUserWait{10000};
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

  // In-process connections, as the fuzz target drives the service without sockets:
  // each is a client of its own whose messages go through the same handling as a
  // peer's; what the service sends them goes nowhere. Works without Start().
  int AttachInProcess();
  void DeliverInProcess(int connection, std::span<const uint8_t> message);
  // Runs the relay ticks due at `now` (Poll does it on the wall clock).
  void RunRelaysAt(Clock::time_point now);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ht::mp
