/*
 * Runs the multiplayer service on one thread: Poll takes ENet events, hands each message to
 * OnMessage, then advances the input relays and expires what has timed out. OnMessage decodes an
 * operation, checks it, changes the rooms and answers the sender or broadcasts to the members.
 * Enter and Leave tie a Client to an Actor in a RoomData and are the places where that link is
 * made and undone. Start must succeed before Poll does any work, and Run repeats Poll until Stop
 * sets an atomic flag. Times come from Clock, which RunRelaysAt lets a caller replace for the
 * relays.
 */
#include "servers/multiplayer/multiplayer_server.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "platform/crypto/match_proof.h"
#include "platform/crypto/session_ticket.h"
#include "platform/net/multiplayer_filter.h"
#include "platform/net/multiplayer_wire.h"
#include "servers/multiplayer/input_relay.h"

namespace ht::mp {

namespace {

using Clock = MultiplayerServer::Clock;

// A checksum as its 16 hex digits, as the clients print theirs.
std::string Hex(uint64_t v) {
  // Sixteen digits and the terminating zero fill the 17 bytes exactly; the zero padding keeps
  // small values at full width, so 255 becomes 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Declared ahead because Actor points to a Client while Client, defined further down, points to a
// RoomData.
struct Client;

// A room's name in a log line: a client chose it, so only printable ASCII of bounded
// length is written as is (no forged lines, no terminal escapes).
std::string Printable(const std::string& text) {
  // The cut comes before the replacement, so at most 64 characters come out. Each byte outside
  // 0x20..0x7e becomes one question mark, so a two-byte UTF-8 letter shows as two.
  std::string out;
  for (const char ch : text.substr(0, 64)) out += ch >= 0x20 && ch < 0x7f ? ch : '?';
  return out;
}

// Each connection's refused operations are logged up to this many different lines, and a
// line repeated in a row only at its 10th, 100th, ... time, so a client that floods refused
// requests cannot flood the log as well.
constexpr int kLoggedRefusals = 200;

// Has no default case, so a compiler that warns about unhandled enumerators points here when an
// operation is added.
const char* OperationName(ClientMsg op) {
  switch (op) {
    case ClientMsg::Authenticate: return "authenticate";
    case ClientMsg::JoinRandomOrCreate: return "join random or create";
    case ClientMsg::JoinRandom: return "join random";
    case ClientMsg::CreateRoom: return "create room";
    case ClientMsg::JoinRoom: return "join room";
    case ClientMsg::LeaveRoom: return "leave room";
    case ClientMsg::SetRoomProperties: return "set room properties";
    case ClientMsg::SetPlayerProperties: return "set player properties";
    case ClientMsg::RaiseEvent: return "raise event";
    case ClientMsg::FindFriends: return "find friends";
    case ClientMsg::RelayJoin: return "relay join";
    case ClientMsg::RelayInput: return "relay input";
    case ClientMsg::RelayChecksum: return "relay checksum";
  }
  // Reached when the type byte of a message matches no enumerator: OnMessage casts the byte as
  // received and Fail names it here for the log line.
  return "unknown operation";
}

// One seat of a room, which may outlast the connection that took it. The client pointer alone says
// whether the member is present; Leave clears it before the Client can be destroyed, and
// inactiveSince has a meaning only while it is null.
struct Actor {
  int32_t number = 0;
  std::string userId, nickname;
  Properties properties;
  Client* client = nullptr;  // null while inactive
  Clock::time_point inactiveSince{};
};

// The bytes a set of properties takes (keys and values as the wire carries them).
size_t PropertyBytes(const Properties& p) {
  // Each entry costs its key, a flat 8 bytes and the value: the key "map" with the string "harbor"
  // counts 3 + 8 + 6 = 17, and with a value that is not a string 3 + 8 + 4 = 15. OutOfBounds and
  // SetPlayerProperties hold this sum against their limits.
  size_t n = 0;
  for (const auto& [k, v] : p) n += k.size() + 8 + (std::holds_alternative<std::string>(v.value) ? std::get<std::string>(v.value).size() : 4);
  return n;
}

// The state of one room. Actors are keyed by number in an ordered map, which PickMaster relies on.
// Connected members hold raw pointers to this object, so it may be erased only when ActiveCount()
// is 0, as Expire and CloseOldestEmptyRoomsOf both check.
struct RoomData {
  std::string app;  // the application, version and region the room belongs to
  std::string name, lobby;
  std::string creator;  // the user who made it (its empty rooms are capped)
  RoomOptions options;
  std::vector<std::string> expectedUsers;
  // When each expected user's wait began, kept in step with expectedUsers: AddExpected fills both,
  // Enter and Expire clear both. Expire frees a name without an entry here at once.
  std::map<std::string, Clock::time_point> expectedSince;
  std::map<int32_t, Actor> actors;
  // Only ever goes up, so the number of a member who left is not given to another, and 0 stays
  // free to mean nobody (as in master and in Broadcast's except).
  int32_t nextActor = 1;
  // May name a member who is inactive or gone while nobody is connected, since PickMaster leaves
  // it alone then. Code that sends to the master has to look the actor up and check its client
  // first.
  int32_t master = 0;
  uint64_t order = 0;  // creation order, for stable matchmaking
  Clock::time_point emptySince{};
  // Null until the first relay join creates it; from then on it lives as long as the room, through
  // pauses too.
  std::unique_ptr<RelayRoom> relay;
  bool relayTicking = false;
  // relayEpoch and relayEpochTick belong together: the relay stood at relayEpochTick when the
  // clock read relayEpoch, and the due time of each later tick is counted from that pair.
  // RunRelays sets both on every start and resume.
  Clock::time_point relayFirstJoin{}, relayEpoch{};
  int64_t relayFirstJoinUnix = 0;  // the match's start as its proofs name it
  int32_t relayEpochTick = 0;

  // Counts connected members only; a kept seat whose member dropped is in actors but not in this
  // number.
  int ActiveCount() const {
    return int(std::count_if(actors.begin(), actors.end(), [](const auto& a) { return a.second.client != nullptr; }));
  }
  // Finds kept seats as well as connected members, so a caller that needs a present member must
  // check client. The pointer is good until that actor is erased.
  const Actor* FindUser(const std::string& userId) const {
    for (const auto& [n, a] : actors)
      if (a.userId == userId) return &a;
    return nullptr;
  }
  // Seats in use: members (active or kept) and expected users not yet in.
  int SeatsTaken() const {
    // With two members, one kept seat and one expected user who has not come, this is 4. An
    // expected user who is also an actor is counted once.
    int n = int(actors.size());
    for (const auto& u : expectedUsers)
      if (FindUser(u) == nullptr) ++n;
    return n;
  }
  // Tells whether the user and `extra` more would fit; maxPlayers 0 means no limit. With 4 seats,
  // 2 members and 1 other expected user, 3 are taken: a stranger fits alone (3 + 1 + 0 = 4) but
  // not with a friend (5). The expected user itself counts as 2 taken, so it may bring one friend
  // (2 + 1 + 1 = 4).
  bool HasSeatFor(const std::string& userId, int extra) const {
    if (options.maxPlayers == 0) return true;
    int taken = SeatsTaken();
    // An expected user takes the seat kept for it.
    if (std::find(expectedUsers.begin(), expectedUsers.end(), userId) != expectedUsers.end() &&
        FindUser(userId) == nullptr)
      --taken;
    return taken + 1 + extra <= options.maxPlayers;
  }
  // Picks out the custom properties the room chose to show to matchmaking; a listed key without a
  // value is left out. FindRandom filters on this subset, so a filter cannot match on a property
  // the room did not list.
  Properties LobbyProperties() const {
    Properties p;
    for (const auto& k : options.lobbyProperties) {
      auto it = options.customProperties.find(k);
      if (it != options.customProperties.end()) p[k] = it->second;
    }
    return p;
  }
};

// One connection. room and actor are set together by Enter and cleared together by Leave, so a
// non-null room means that room has an actor entry under this number.
struct Client {
  ENetPeer* peer = nullptr;
  bool authenticated = false;
  std::string app, userId, nickname;
  RoomData* room = nullptr;
  int32_t actor = 0;
  Clock::time_point connectedAt{};
  uint32_t address = 0;
  // Leave clears it, so the same connection can join a relay again after it enters another room or
  // comes back to this one.
  bool relayJoined = false;    // its relay join was answered (once per connection and room)
  // Shared by the two log lines of the relay input case, unreadable and over budget: whichever
  // comes first silences both for the rest of the connection.
  bool warnedBudget = false;   // its over-budget relay payloads were logged once
  int refusalsLogged = 0;      // refused operations logged, up to kLoggedRefusals
  std::string lastRefusal;     // and the last one, with how often it came in a row
  int64_t lastRefusalRepeats = 0;
};

}  // namespace

// Holds the whole state of the service, used from the thread that calls Poll. Only stop is atomic,
// because Stop may be called from outside that flow, as the signal handler of the program does.
struct MultiplayerServer::Impl {
  MultiplayerServerSettings settings;
  ENetHost* host = nullptr;
  std::string error;
  std::atomic<bool> stop{false};
  // The unique_ptr keeps each RoomData at one address while the map changes, which Client::room
  // depends on. With the application in the key, two applications may each have a room of the same
  // name.
  std::map<std::string, std::unique_ptr<RoomData>> rooms;  // by app + '\n' + name
  // Keyed by ENet's peer, whose slot ENet reuses for later connections. An entry therefore has to
  // go when its connection ends, which OnDisconnect sees to.
  std::map<ENetPeer*, std::unique_ptr<Client>> clients;
  // The index is the connection number handed out by AttachInProcess. Entries are not removed, so
  // a number stays valid for the server's life.
  std::vector<std::unique_ptr<Client>> inProcess;  // AttachInProcess's, without a peer
  uint64_t roomOrder = 0;
  std::mt19937_64 rng{std::random_device{}()};
  MultiplayerServerStats stats;
  Clock::time_point lastExpiry{};
  // How many entries of clients came from each address: raised in Poll when a client is stored,
  // lowered in OnDisconnect, which erases the entry at zero so the map does not grow with every
  // address seen.
  std::map<uint32_t, size_t> perAddress;

  ~Impl() {
    if (host != nullptr) enet_host_destroy(host);
  }

  void Log(const std::string& line) const {
    // The callback is optional; without one the lines are dropped.
    if (settings.log) settings.log(line);
  }

  static std::string RoomKey(const std::string& app, const std::string& name) { return app + '\n' + name; }

  // ---- sending ----
  void SendBytes(Client& c, std::span<const uint8_t> bytes, uint8_t channel = kChannelRoom) {
    // In-process connections and a client being disconnected have no peer, so what is addressed to
    // them is dropped here rather than by each caller.
    if (c.peer == nullptr) return;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet once it is queued and frees it after delivery. When queueing fails the
    // packet is still ours and has to be destroyed here.
    if (p != nullptr && enet_peer_send(c.peer, channel, p) != 0) enet_packet_destroy(p);
  }
  void Send(Client& c, const WireWriter& w, uint8_t channel = kChannelRoom) { SendBytes(c, w.Bytes(), channel); }
  // One packet shared by every receiver.
  void Broadcast(RoomData& room, std::span<const uint8_t> bytes, int32_t except = 0,
                 uint8_t channel = kChannelRoom) {
    // Created for the first member who can receive it, so a broadcast in a room without a
    // reachable member allocates nothing.
    ENetPacket* p = nullptr;
    for (auto& [n, a] : room.actors) {
      // `except` is an actor number; 0 leaves nobody out, since actor numbers start at 1.
      if (a.client == nullptr || a.client->peer == nullptr || n == except) continue;
      if (p == nullptr) p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
      if (p == nullptr) return;
      enet_peer_send(a.client->peer, channel, p);
    }
    // Each successful send raises the packet's reference count and ENet frees it when the last
    // reference goes. A count of 0 means no peer took it, so nobody else would free it.
    if (p != nullptr && p->referenceCount == 0) enet_packet_destroy(p);
  }
  // One line per refused request, bounded per connection (kLoggedRefusals).
  void LogRefusal(Client& c, const std::string& line) {
    // Compared before the limit below, so a repeat uses up none of the connection's 200 lines, and
    // the last line logged goes on being counted after the limit is reached.
    if (line == c.lastRefusal) {
      ++c.lastRefusalRepeats;
      // Writes the line only when the count is itself a power of ten: at 10 repeats it logs, at 20
      // the loop tries 10, finds no match and stops before 100.
      for (int64_t power = 10; power <= c.lastRefusalRepeats; power *= 10)
        if (power == c.lastRefusalRepeats) Log(line + " (" + std::to_string(power) + " times in a row)");
      return;
    }
    if (c.refusalsLogged >= kLoggedRefusals) return;
    c.lastRefusal = line;
    c.lastRefusalRepeats = 1;
    ++c.refusalsLogged;
    Log(line + (c.refusalsLogged == kLoggedRefusals ? " (this connection's further refusals are not logged)" : ""));
  }
  // `logged`: the refusal's own line, with its detail, is written already.
  void Fail(Client& c, ClientMsg op, ErrorCode code, const std::string& message, bool logged = false) {
    // Operations whose detail belongs in the log but not in the answer call LogRefusal themselves
    // and pass logged = true; otherwise one refusal would take two of the connection's lines.
    if (!logged)
      LogRefusal(c, std::string(OperationName(op)) + " refused (code " + std::to_string(int32_t(code)) + "): " + message);
    WireWriter w{uint8_t(ServerMsg::OperationFailed)};
    w.U8(uint8_t(op)).I32(int32_t(code)).Text(message);
    Send(c, w);
  }

  // The snapshot a member gets on entering. It lists inactive actors too, flagged as such, because
  // their seats are still held.
  RoomState StateOf(const RoomData& r) const {
    RoomState s;
    s.name = r.name;
    s.maxPlayers = r.options.maxPlayers;
    s.isVisible = r.options.isVisible;
    s.isOpen = r.options.isOpen;
    s.playerTtlMs = r.options.playerTtlMs;
    s.emptyRoomTtlMs = r.options.emptyRoomTtlMs;
    s.masterActor = r.master;
    s.properties = r.options.customProperties;
    s.expectedUsers = r.expectedUsers;
    for (const auto& [n, a] : r.actors) s.actors.push_back(ActorOf(r, a));
    return s;
  }
  static ActorState ActorOf(const RoomData& r, const Actor& a) {
    ActorState s;
    s.actorNumber = a.number;
    // The user id goes out empty unless the room publishes ids, so every message that describes an
    // actor should be built through this function.
    s.userId = r.options.publishUserId ? a.userId : std::string();
    s.nickname = a.nickname;
    s.inactive = a.client == nullptr;
    s.properties = a.properties;
    return s;
  }

  // ---- membership ----
  void PickMaster(RoomData& r) {
    // Does nothing while the current master is connected, so a member with a lower number who
    // comes back does not take the role away.
    auto current = r.actors.find(r.master);
    if (current != r.actors.end() && current->second.client != nullptr) return;
    int32_t next = 0;
    // The map is ordered by actor number, so the first connected member found is the one with the
    // lowest number.
    for (const auto& [n, a] : r.actors)
      if (a.client != nullptr) {
        next = n;
        break;
      }
    // With nobody connected the old master stays recorded; if that member is the first back, it is
    // master again without a message.
    if (next == 0 || next == r.master) return;
    r.master = next;
    WireWriter w{uint8_t(ServerMsg::MasterChanged)};
    w.I32(next);
    Broadcast(r, w.Bytes());
  }

  void Enter(Client& c, RoomData& r, bool created, bool rejoin) {
    // Seats the client and tells everyone. The client must be in no room, which the callers check,
    // and for a new seat they have already made sure there is space. With rejoin the user's
    // inactive actor is taken up again, keeping its number and properties.
    Actor* actor = nullptr;
    if (rejoin) {
      for (auto& [n, a] : r.actors)
        if (a.userId == c.userId && a.client == nullptr) actor = &a;
    }
    if (actor == nullptr) {
      Actor a;
      a.number = r.nextActor++;
      a.userId = c.userId;
      a.nickname = c.nickname;
      actor = &r.actors.emplace(a.number, std::move(a)).first->second;
    }
    actor->client = &c;
    actor->nickname = c.nickname;
    c.room = &r;
    c.actor = actor->number;
    // The seat held for this user is now a real one. Left in the list, the name would hold a seat
    // again as soon as the actor was erased.
    r.expectedUsers.erase(std::remove(r.expectedUsers.begin(), r.expectedUsers.end(), c.userId),
                          r.expectedUsers.end());
    r.expectedSince.erase(c.userId);
    if (r.master == 0) r.master = actor->number;
    Log("room " + Printable(r.name) + ": actor " + std::to_string(actor->number) +
        (created ? " created it" : rejoin ? " rejoined its seat" : " joined") + " (" + std::to_string(r.ActiveCount()) +
        " of " + (r.options.maxPlayers == 0 ? std::string("any") : std::to_string(r.options.maxPlayers)) + ")");
    {
      // The others hear of the member before it gets its own answer. It is excluded here because
      // the room state in JoinedRoom already lists it.
      WireWriter w{uint8_t(ServerMsg::PlayerEntered)};
      w.Actor(ActorOf(r, *actor));
      Broadcast(r, w.Bytes(), actor->number);
    }
    WireWriter w{uint8_t(ServerMsg::JoinedRoom)};
    w.Bool(created).Room(StateOf(r)).I32(actor->number);
    Send(c, w);
    // Comes after JoinedRoom so the newcomer has the room before any change to it. If actor 1 was
    // master and dropped and actor 2 returns to the empty room, actor 2 reads master 1 in
    // JoinedRoom and then MasterChanged with 2.
    PickMaster(r);
    if (r.relay) r.relay->SetActive(actor->number, false);  // until it joins the relay again
  }

  // The member leaves (or drops); with `keepSeat` its seat is kept for the room's player time-to-live.
  void Leave(Client& c, bool keepSeat) {
    // Undoes Enter; a client in no room is left as it is, so OnDisconnect can call this without
    // checking. The client's fields are cleared first, then the seat is kept or erased, and only
    // then are the others told, so the broadcast cannot reach the one who left.
    RoomData* r = c.room;
    if (r == nullptr) return;
    auto it = r->actors.find(c.actor);
    c.room = nullptr;
    c.relayJoined = false;
    c.actor = 0;
    if (it == r->actors.end()) return;
    const int32_t number = it->first;
    // A room with a player time-to-live of 0 keeps no seats, even when the member asked for it or
    // merely dropped.
    const bool inactive = keepSeat && r->options.playerTtlMs != 0;
    // From now on the relay confirms this seat as not connected. Its seat in the relay stays
    // assigned to the actor number, so a rejoin finds it again.
    if (r->relay) r->relay->SetActive(number, false);
    if (inactive) {
      it->second.client = nullptr;
      it->second.inactiveSince = Clock::now();
    } else {
      r->actors.erase(it);
    }
    Log("room " + Printable(r->name) + ": actor " + std::to_string(number) + " left" +
        (inactive ? ", its seat kept for " + std::to_string(r->options.playerTtlMs) + " ms" : std::string()));
    WireWriter w{uint8_t(ServerMsg::PlayerLeft)};
    w.I32(number).Bool(inactive);
    Broadcast(*r, w.Bytes());
    // Starts the empty-room time-to-live, which Expire measures from the moment the last connected
    // member went, even if kept seats remain.
    if (r->ActiveCount() == 0) r->emptySince = Clock::now();
    PickMaster(*r);
  }

  // Makes and registers a room, or returns null with `code` set. The result has no actor yet: the
  // caller must Enter at once, as Expire treats a room without actors as empty.
  RoomData* Create(Client& c, const EnterRoomParams& p, ErrorCode& code) {
    std::string name = p.roomName;
    // An unnamed room gets a random number below 10^12, drawn again while this application has a
    // room of that name.
    if (name.empty()) {
      do {
        name = std::to_string(rng() % 1000000000000ull);
      } while (rooms.count(RoomKey(c.app, name)) != 0);
    }
    if (name.size() > 128) {
      code = ErrorCode::InvalidOperation;
      return nullptr;
    }
    if (rooms.count(RoomKey(c.app, name)) != 0) {
      code = ErrorCode::GameIdAlreadyExists;
      return nullptr;
    }
    if (const std::string why = OutOfBounds(p.options); !why.empty()) {
      Log("room creation refused: " + why);
      code = ErrorCode::InvalidOperation;
      return nullptr;
    }
    auto r = std::make_unique<RoomData>();
    r->app = c.app;
    r->name = name;
    r->creator = c.userId;
    r->lobby = p.lobby.name;
    r->options = p.options;
    if (!AddExpected(*r, p.expectedUsers)) {
      code = ErrorCode::InvalidOperation;
      return nullptr;
    }
    r->order = ++roomOrder;
    // Checked after the expected users are in. With 2 seats and two others expected, the creator
    // would be the third and is refused; if the creator is one of the two expected, it takes its
    // own place and fits.
    if (!r->HasSeatFor(c.userId, 0)) {
      code = ErrorCode::GameFull;
      return nullptr;
    }
    // Runs after the last check that can refuse, so a failed creation closes none of the user's
    // rooms.
    CloseOldestEmptyRoomsOf(c.userId);
    RoomData* raw = r.get();
    rooms.emplace(RoomKey(c.app, name), std::move(r));
    return raw;
  }

  // A room nobody is in lives on for its empty-room time-to-live (and kept seats for the
  // player time-to-live): a user who makes room after room and leaves each would have the
  // service hold them all. Its empty rooms are capped; a new one closes the oldest, so a
  // player who really moves on to another match is never refused.
  void CloseOldestEmptyRoomsOf(const std::string& user) {
    for (;;) {
      // Gathered again in each round, because the erase below ends the life of one of these
      // iterators.
      std::vector<std::map<std::string, std::unique_ptr<RoomData>>::iterator> empty;
      for (auto it = rooms.begin(); it != rooms.end(); ++it)
        if (it->second->creator == user && it->second->ActiveCount() == 0) empty.push_back(it);
      // Stops only below the cap, leaving space for the room about to be made: with a cap of 3 and
      // 3 empty rooms, one is closed and 2 remain.
      if (empty.size() < settings.maxEmptyRoomsPerUser) return;
      const auto oldest = *std::min_element(empty.begin(), empty.end(),
                                            [](const auto& a, const auto& b) { return a->second->order < b->second->order; });
      Log("room " + Printable(oldest->second->name) + " closed: its creator has " +
          std::to_string(settings.maxEmptyRoomsPerUser) + " empty rooms, the most it may keep");
      rooms.erase(oldest);
    }
  }

  // Returns the reason the options are refused, or an empty string when they are within bounds.
  // Create passes a new room's options, SetRoomProperties the options as they would be after the
  // change.
  std::string OutOfBounds(const RoomOptions& o) const {
    if (o.playerTtlMs < 0 || o.playerTtlMs > settings.maxPlayerTtlMs)
      return "a player time-to-live outside 0.." + std::to_string(settings.maxPlayerTtlMs) + " ms";
    if (o.emptyRoomTtlMs < 0 || o.emptyRoomTtlMs > settings.maxEmptyRoomTtlMs)
      return "an empty-room time-to-live outside 0.." + std::to_string(settings.maxEmptyRoomTtlMs) + " ms";
    if (PropertyBytes(o.customProperties) > settings.maxRoomPropertyBytes)
      return "room properties larger than " + std::to_string(settings.maxRoomPropertyBytes) + " bytes";
    if (o.lobbyProperties.size() > 32 || o.plugins.size() > 8) return "too many lobby properties or plug-ins";
    return {};
  }

  // Seats kept for users a joiner names; each expires (see Expire). No more than the room holds.
  bool AddExpected(RoomData& room, const std::vector<std::string>& users) {
    // A room without a player limit still gets a bound, the relay's 16 seats, so the list cannot
    // grow with every joiner.
    const size_t cap = room.options.maxPlayers == 0 ? size_t(RelayRoom::kMaxSeats) : room.options.maxPlayers;
    for (const auto& u : users) {
      // Empty and overlong ids are skipped rather than refused; users already in the room or
      // already expected are skipped too, so naming one twice neither takes a second seat nor
      // restarts the wait.
      if (u.empty() || u.size() > 256) continue;
      if (room.FindUser(u) != nullptr ||
          std::find(room.expectedUsers.begin(), room.expectedUsers.end(), u) != room.expectedUsers.end())
        continue;
      if (room.expectedUsers.size() >= cap) {
        Log("expected users refused: more than the room's seats");
        return false;
      }
      room.expectedUsers.push_back(u);
      room.expectedSince[u] = Clock::now();
    }
    return true;
  }

  RoomData* FindRandom(Client& c, const JoinRandomParams& j, const LobbyFilter& filter) {
    RoomData* best = nullptr;
    for (auto& [key, r] : rooms) {
      // Application and lobby must both match, and hidden or closed rooms are not offered.
      // JoinRoom by name checks isOpen but not isVisible, so a hidden room can still be entered by
      // name.
      if (r->app != c.app || r->lobby != j.lobby.name || !r->options.isVisible || !r->options.isOpen) continue;
      // A room where only kept seats remain is passed over, so a random joiner is not put where
      // nobody is present.
      if (r->ActiveCount() == 0) continue;
      // A user with a kept seat here comes back through JoinRoom, which gives it that seat;
      // matching it as a stranger would make a second actor for the same user.
      if (r->FindUser(c.userId) != nullptr) continue;
      if (!r->HasSeatFor(c.userId, int(j.expectedUsers.size()))) continue;
      if (!filter.Matches(r->LobbyProperties())) continue;
      // Fill the room: the fullest first, then the oldest.
      if (best == nullptr || r->ActiveCount() > best->ActiveCount() ||
          (r->ActiveCount() == best->ActiveCount() && r->order < best->order))
        best = r.get();
    }
    return best;
  }

  // ---- messages ----
  void OnMessage(Client& c, const uint8_t* data, size_t size) {
    // Reads straight from the caller's bytes, which must outlive this call. Each case reads its
    // fields in wire order and tests Ok() before it acts on them, so a truncated message changes
    // nothing.
    WireReader r(std::span<const uint8_t>(data, size));
    if (!r.Ok()) return;
    const auto type = ClientMsg(r.Type());
    if (type == ClientMsg::Authenticate) {
      Authenticate(c, r);
      return;
    }
    // Everything but Authenticate stops here, so the cases below can rely on app and userId being
    // set.
    if (!c.authenticated) {
      Fail(c, type, ErrorCode::NotAuthenticated, "not authenticated");
      return;
    }
    switch (type) {
      case ClientMsg::JoinRandomOrCreate:
      case ClientMsg::JoinRandom: {
        JoinRandomParams j;
        j.lobby.name = r.Text();
        j.lobby.sqlFilters = r.Bool();
        j.sqlFilter = r.Text();
        j.matching = MatchmakingMode(r.U8());
        j.expectedUsers = r.Texts();
        EnterRoomParams e;
        // Only the create variant carries room options after the search fields; reading them for a
        // plain JoinRandom would run past its end and make Ok() fail.
        if (type == ClientMsg::JoinRandomOrCreate) e = ReadEnter(r);
        if (!r.Ok() || c.room != nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "bad request");
        std::string why;
        auto filter = LobbyFilter::Parse(j.sqlFilter, why);
        if (!filter) return Fail(c, type, ErrorCode::InvalidFilter, why);
        if (RoomData* room = FindRandom(c, j, *filter)) {
          if (!AddExpected(*room, j.expectedUsers))
            return Fail(c, type, ErrorCode::GameFull, "too many expected users");
          return Enter(c, *room, false, false);
        }
        if (type == ClientMsg::JoinRandom) return Fail(c, type, ErrorCode::NoRandomMatchFound, "no match found");
        // The new room goes in the lobby that was searched, whatever lobby the room options name,
        // so the next player with the same search can find it.
        e.lobby = j.lobby;
        ErrorCode code = ErrorCode::Ok;
        RoomData* room = Create(c, e, code);
        if (room == nullptr) return Fail(c, type, code, "cannot create the room");
        return Enter(c, *room, true, false);
      }
      case ClientMsg::CreateRoom: {
        EnterRoomParams e = ReadEnter(r);
        if (!r.Ok() || c.room != nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "bad request");
        ErrorCode code = ErrorCode::Ok;
        RoomData* room = Create(c, e, code);
        if (room == nullptr) return Fail(c, type, code, "cannot create the room");
        return Enter(c, *room, true, false);
      }
      case ClientMsg::JoinRoom: {
        const std::string name = r.Text();
        const bool rejoin = r.Bool();
        const auto expected = r.Texts();
        if (!r.Ok() || c.room != nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "bad request");
        auto it = rooms.find(RoomKey(c.app, name));
        if (it == rooms.end()) return Fail(c, type, ErrorCode::GameDoesNotExist, "game does not exist");
        RoomData& room = *it->second;
        const Actor* known = room.FindUser(c.userId);
        if (known != nullptr && known->client != nullptr)
          return Fail(c, type, ErrorCode::JoinFailedFoundActiveJoiner, "already in the room");
        // Comes before the open and full checks on purpose: the seat is already counted, so a
        // closed or full room still lets its own member back, whether or not the message asked for
        // a rejoin.
        if (known != nullptr) return Enter(c, room, false, true);  // its kept seat
        if (rejoin) {
          // A seat is kept for the user who held it, named by its ticket: nobody else gets it back.
          LogRefusal(c, "rejoin refused: user " + c.userId + " holds no seat in the room");
          return Fail(c, type, ErrorCode::JoinFailedWithRejoinerNotFound, "no seat to rejoin", true);
        }
        if (!room.options.isOpen) return Fail(c, type, ErrorCode::GameClosed, "game closed");
        // The friends named in the request count as well, so a player enters only if the whole
        // group would fit.
        if (!room.HasSeatFor(c.userId, int(expected.size()))) return Fail(c, type, ErrorCode::GameFull, "game full");
        if (!AddExpected(room, expected)) return Fail(c, type, ErrorCode::GameFull, "too many expected users");
        return Enter(c, room, false, false);
      }
      case ClientMsg::LeaveRoom: {
        const bool inactive = r.Bool();
        if (!r.Ok() || c.room == nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "not in a room");
        Leave(c, inactive);
        // Sent after Leave, which does not need the client any more; it goes to the client itself,
        // since the room's broadcast no longer reaches it.
        Send(c, WireWriter(uint8_t(ServerMsg::LeftRoom)));
        return;
      }
      case ClientMsg::SetRoomProperties: {
        Properties props = r.Props();
        const uint8_t flags = r.U8();
        const bool visible = r.Bool(), open = r.Bool();
        const int32_t ttl = r.I32();
        if (!r.Ok() || c.room == nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "not in a room");
        RoomData& room = *c.room;
        // Every member builds its match from these: one writer, the master client.
        if (c.actor != room.master) {
          LogRefusal(c, "room properties refused: actor " + std::to_string(c.actor) + " is not the master client");
          return Fail(c, type, ErrorCode::InvalidOperation, "only the master client writes the room's properties", true);
        }
        // The change is tried on a copy, so the limits apply to the merged result and a refusal
        // leaves the room as it was. Ten keys that fit alone may still exceed the bound with those
        // already stored.
        RoomOptions next = room.options;
        for (const auto& [k, v] : props) next.customProperties[k] = v;
        if (flags & kSetPlayerTtl) next.playerTtlMs = ttl;
        if (const std::string why = OutOfBounds(next); !why.empty()) {
          LogRefusal(c, "room properties refused: " + why);
          return Fail(c, type, ErrorCode::InvalidOperation, why, true);
        }
        for (const auto& [k, v] : props) room.options.customProperties[k] = v;
        if (flags & kSetVisible) room.options.isVisible = visible;
        if (flags & kSetOpen) room.options.isOpen = open;
        if (flags & kSetPlayerTtl) room.options.playerTtlMs = ttl;
        WireWriter w{uint8_t(ServerMsg::RoomPropertiesChanged)};
        // Carries only the properties that changed but the full current values of the two switches
        // and the time-to-live. It goes to the sender too, so all members, the master included,
        // apply changes in the order the service made them.
        w.Props(props).Bool(room.options.isVisible).Bool(room.options.isOpen).I32(room.options.playerTtlMs);
        Broadcast(room, w.Bytes());
        return;
      }
      case ClientMsg::SetPlayerProperties: {
        Properties props = r.Props();
        if (!r.Ok() || c.room == nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "not in a room");
        // A member writes its own properties only; the actor is the sender's, never one it names.
        Actor& a = c.room->actors.at(c.actor);
        Properties next = a.properties;
        for (const auto& [k, v] : props) next[k] = v;
        if (PropertyBytes(next) > settings.maxPlayerPropertyBytes) {
          LogRefusal(c, "player properties refused: larger than " + std::to_string(settings.maxPlayerPropertyBytes) + " bytes");
          return Fail(c, type, ErrorCode::InvalidOperation, "player properties too large", true);
        }
        a.properties = std::move(next);
        WireWriter w{uint8_t(ServerMsg::PlayerPropertiesChanged)};
        w.I32(a.number).Props(props);
        Broadcast(*c.room, w.Bytes());
        return;
      }
      case ClientMsg::RaiseEvent: {
        const uint8_t code = r.U8();
        const auto receivers = ReceiverGroup(r.U8());
        auto payload = r.Blob();
        if (!r.Ok() || c.room == nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "not in a room");
        WireWriter w{uint8_t(ServerMsg::Event)};
        // The sender's number comes from its connection, so receivers can rely on it. The event is
        // passed on and not stored: a member who is away or joins later does not get it.
        w.U8(code).I32(c.actor).Blob(payload);
        RoomData& room = *c.room;
        if (receivers == ReceiverGroup::MasterClient) {
          auto it = room.actors.find(room.master);
          if (it != room.actors.end() && it->second.client != nullptr) Send(*it->second.client, w);
        } else {
          Broadcast(room, w.Bytes(), receivers == ReceiverGroup::Others ? c.actor : 0);
        }
        return;
      }
      case ClientMsg::FindFriends: {
        const auto ids = r.Texts();
        if (!r.Ok()) return;
        WireWriter w{uint8_t(ServerMsg::FriendList)};
        w.Var(ids.size());
        for (const auto& id : ids) {
          const Client* found = nullptr;
          // A user may have several connections. One that is in a room is preferred, so an idle
          // second connection does not hide the match the friend is playing.
          for (const auto& [peer, other] : clients)
            if (other->authenticated && other->app == c.app && other->userId == id &&
                (found == nullptr || other->room != nullptr))
              found = other.get();
          // The room is named only to whom may join it: someone it expects or keeps a seat for.
          const RoomData* room = found != nullptr ? found->room : nullptr;
          const bool mayJoin =
              room != nullptr && room->app == c.app &&
              (room->FindUser(c.userId) != nullptr ||
               std::find(room->expectedUsers.begin(), room->expectedUsers.end(), c.userId) != room->expectedUsers.end());
          // Friends poll this often, so the withheld answer is logged as any refusal is:
          // bounded per connection, a repeat in a row counted rather than written again.
          if (room != nullptr && !mayJoin)
            LogRefusal(c, "friend lookup: a user's room withheld from an asker who may not join it");
          // The online flag is answered even when the room is withheld; the asker then sees the
          // friend as connected, with an empty room name.
          w.Text(id).Bool(found != nullptr).Text(mayJoin ? room->name : "");
        }
        Send(c, w);
        return;
      }
      case ClientMsg::RelayJoin: {
        // The last confirmed tick the member already has, 0 for none. It lets a returning member
        // fetch only what it missed.
        const int32_t held = r.I32();
        if (!r.Ok() || c.room == nullptr) return Fail(c, type, ErrorCode::InvalidOperation, "not in a room");
        // One answer per connection: each would send every kept tick again.
        if (c.relayJoined) {
          LogRefusal(c, "relay join refused: actor " + std::to_string(c.actor) + " joined the relay already");
          return Fail(c, type, ErrorCode::InvalidOperation, "joined the relay already", true);
        }
        RoomData& room = *c.room;
        if (!room.relay) {
          // Fixes the number of seats for the whole match; a later change to the room does not
          // alter it. The relay holds at most 16, so larger rooms are cut to that.
          const int count = room.options.maxPlayers == 0 ? RelayRoom::kMaxSeats
                                                         : std::min<int>(room.options.maxPlayers, RelayRoom::kMaxSeats);
          // The room's one seed: every member simulates the same match from it.
          room.relay = std::make_unique<RelayRoom>(count, rng() % 2147483647ull);
          room.relayFirstJoin = Clock::now();
          room.relayFirstJoinUnix = UnixNow();
        }
        const int seat = room.relay->Join(c.actor);
        if (seat < 0) return Fail(c, type, ErrorCode::GameFull, "no free seat in the match");
        // Set only once a seat is given, so a member refused for want of one may ask again.
        c.relayJoined = true;
        const int32_t last = room.relay->LastTick();
        Log("room " + Printable(room.name) + ": actor " + std::to_string(c.actor) + " joined the relay at seat " +
            std::to_string(seat) + " (tick " + std::to_string(last) + ")");
        if (held < 0 || held > last)
          Log("relay join: held tick " + std::to_string(held) + " outside 0.." + std::to_string(last) + "; sending all");
        // With tick 45 confirmed, a member holding 40 is sent 41 to 45. One claiming 50 cannot be
        // right about this match and gets everything from tick 1.
        const int32_t from = held < 0 || held > last ? 0 : held;
        WireWriter w{uint8_t(ServerMsg::RelayStarted)};
        w.U64(room.relay->Seed()).U8(uint8_t(seat)).U8(uint8_t(room.relay->PlayerCount())).I32(settings.relayTickRate);
        // The member's proof of this match, for the backend to take its result by.
        w.Text(IssueMatchProof(settings.sessionKey, c.userId, room.name, room.relay->Seed(), room.relayFirstJoinUnix,
                               UnixNow() + kMatchProofLifetimeSeconds));
        Send(c, w, kChannelRelay);
        // The confirmed ticks it lacks, in order, before any new one.
        for (int32_t t = from + 1; t <= last; ++t)
          SendBytes(c, room.relay->Encoded(t), kChannelRelay);
        return;
      }
      case ClientMsg::RelayInput: {
        // Nothing is answered on any path of this case; the sender learns what became of its input
        // from the confirmed tick.
        const int32_t tick = r.I32();
        RelayPlayerInput in;
        in.input = r.Blob(kMaxRelayInputBytes);
        in.command = r.Blob(kMaxRelayCommandBytes);
        in.playerData = r.Blob(kMaxRelayRecordBytes);
        if (!r.Ok()) {
          if (!c.warnedBudget) Log("relay input refused: larger than the game sends or unreadable");
          // Set even for a failure that is only unreadable, so a client that keeps sending broken
          // inputs costs one log line.
          c.warnedBudget = true;
          return;
        }
        if (c.room == nullptr || !c.room->relay) return;
        // The seat is the sender's own, found from its connection.
        const auto result = c.room->relay->SubmitInput(c.actor, tick, std::move(in));
        if (result == RelayRoom::Submit::Late) ++stats.lateInputs;
        if (result == RelayRoom::Submit::OverBudget && !c.warnedBudget) {
          c.warnedBudget = true;
          Log("relay input refused: actor " + std::to_string(c.actor) + " sent more commands and records than a match holds");
        }
        return;
      }
      case ClientMsg::RelayChecksum: {
        const int32_t tick = r.I32();
        const uint64_t checksum = r.U64();
        if (!r.Ok() || c.room == nullptr || !c.room->relay) return;
        // The seat is the sender's own; the relay compares it with the others' reports.
        const auto desync = c.room->relay->SubmitChecksum(c.actor, tick, checksum);
        // Empty for a matching report, an ignored one, and those after the first desync, so the
        // message below goes out at most once per relay.
        if (!desync) return;
        Log("room " + Printable(c.room->name) + " desync at tick " + std::to_string(desync->tick) + ": seat " +
            std::to_string(desync->firstSeat) + " checksum " + Hex(desync->firstChecksum) + ", seat " +
            std::to_string(desync->otherSeat) + " checksum " + Hex(desync->otherChecksum));
        WireWriter w{uint8_t(ServerMsg::RelayDesync)};
        w.I32(desync->tick).U8(uint8_t(desync->firstSeat)).U64(desync->firstChecksum);
        w.U8(uint8_t(desync->otherSeat)).U64(desync->otherChecksum);
        Broadcast(*c.room, w.Bytes(), 0, kChannelRelay);
        return;
      }
      default:
        // The refused type byte is echoed in the answer, so the client can tell which request it
        // belongs to.
        Fail(c, type, ErrorCode::InvalidOperation, "unknown operation");
    }
  }

  // Decodes the room part shared by CreateRoom and JoinRandomOrCreate. It does not check Ok(): the
  // caller does, after this last read.
  static EnterRoomParams ReadEnter(WireReader& r) {
    EnterRoomParams e;
    e.roomName = r.Text();
    e.lobby.name = r.Text();
    e.lobby.sqlFilters = r.Bool();
    e.options = r.Options();
    e.expectedUsers = r.Texts();
    return e;
  }

  void Authenticate(Client& c, WireReader& r) {
    const std::string appId = r.Text(), version = r.Text(), region = r.Text();
    std::string userId = r.Text(), nick = r.Text();
    const std::string ticket = r.Text();
    // Both outcomes append to this one writer, so exactly one of them may run: refuse on any
    // failure, or the success line at the end.
    WireWriter w{uint8_t(ServerMsg::AuthResult)};
    auto refuse = [&](const std::string& why) {
      // The connection stays open after a refusal and may try again until authTimeout runs out,
      // counted from when it connected.
      Log("authentication refused: " + why);
      w.Bool(false).Text("authentication failed: " + why).Var(0);
      Send(c, w);
    };
    if (!r.Ok() || c.authenticated || appId.empty() || appId.size() > 256 || version.size() > 64 ||
        region.size() > 64 || nick.size() > 256)
      return refuse("an application id, a version, a region and a nickname of bounded size are needed");
    if (settings.sessionKey.empty()) return refuse("the service has no key to check tickets with");
    const SessionCheck check = CheckSessionTicket(settings.sessionKey, ticket, UnixNow());
    if (!check.ok) return refuse(check.error);
    // The user is the ticket's; a client naming another is refused, not renamed.
    if (!userId.empty() && userId != check.guid) return refuse("the user id is not the ticket's");
    size_t sameUser = 0;
    // This client is not authenticated yet and so not in the sum: with a limit of 2, the third
    // connection finds 2 and is refused. In-process connections are not in the map and are not
    // counted.
    for (const auto& [peer, other] : clients) sameUser += other->authenticated && other->userId == check.guid;
    if (sameUser >= settings.maxConnectionsPerUser) return refuse("the user has too many connections");
    c.authenticated = true;
    // Clients of another application, version or region never meet.
    c.app = appId + '\n' + version + '\n' + region;
    c.userId = check.guid;
    c.nickname = std::move(nick);
    char serviceTicket[17];
    std::snprintf(serviceTicket, sizeof serviceTicket, "%016llx", static_cast<unsigned long long>(rng()));
    // The number after the message is the count of name and value pairs that follow, here two; a
    // refusal sends 0. The count must change with any pair added.
    w.Bool(true).Text("").Var(2).Text("UserId").Text(c.userId).Text("Ticket").Text(serviceTicket);
    Send(c, w);
  }

  // ---- time ----
  void RunRelays(Clock::time_point now) {
    // Whole nanoseconds, so a rate of 60 gives 16,666,666. The lower bound of 1 keeps a rate of 0
    // from dividing by zero. NextDue computes the same period and has to stay in step.
    const auto period = std::chrono::nanoseconds(1000000000LL / std::max(settings.relayTickRate, 1));
    for (auto& [key, room] : rooms) {
      RelayRoom* relay = room->relay.get();
      if (relay == nullptr) continue;
      if (!relay->AnyActive()) {
        if (room->relayTicking)
          Log("room " + Printable(room->name) + ": relay paused at tick " + std::to_string(relay->LastTick()) +
              ", no member in it");
        // Makes the next active member start a new epoch below. Without that, the time spent
        // paused would count as ticks overdue and be run off in a burst.
        room->relayTicking = false;  // frozen until a member is back
        continue;
      }
      if (!room->relayTicking) {
        // The connected members of the room, whether or not they joined the relay: AllJoined
        // compares them with the seats taken.
        std::vector<int32_t> active;
        for (const auto& [n, a] : room->actors)
          if (a.client != nullptr) active.push_back(n);
        const bool everyone = relay->AllJoined(active);
        // Only a match that has not begun waits, until all connected members have joined or
        // relayStartWait has passed since the first did. A paused one goes on as soon as one
        // member is back in the relay.
        if (!everyone && relay->LastTick() == 0 && now - room->relayFirstJoin < settings.relayStartWait) continue;
        room->relayTicking = true;
        Log("room " + Printable(room->name) + ": relay " +
            (relay->LastTick() == 0 ? "started with " + std::to_string(relay->PlayerCount()) + " seats, " +
                                          std::to_string(settings.relayTickRate) + " ticks a second"
                                    : "resumed at tick " + std::to_string(relay->LastTick())));
        room->relayEpoch = now;
        room->relayEpochTick = relay->LastTick();
      }
      // Tick t is due `t` periods after the epoch; a late poll catches up, at most a second's worth at once.
      int budget = std::max(settings.relayTickRate, 1);
      // At 50 ticks a second with the epoch at tick 100 and tick 103 confirmed, tick 104 is due 4
      // * 20 ms = 80 ms after the epoch. After a 3 s stall this confirms 50 ticks; the other 100
      // stay due, as the epoch does not move, and follow in the next polls.
      while (budget-- > 0 &&
             room->relayEpoch + period * (relay->LastTick() + 1 - room->relayEpochTick) <= now) {
        const auto& bytes = relay->ConfirmNext();
        ++stats.relayTicks;
        Broadcast(*room, bytes, 0, kChannelRelay);
      }
    }
  }

  Clock::time_point NextDue() const {
    // The maximum means no relay is ticking. A relay still waiting to start is not considered, so
    // its start is noticed at the next Poll, within the caller's own maxWait.
    auto best = Clock::time_point::max();
    const auto period = std::chrono::nanoseconds(1000000000LL / std::max(settings.relayTickRate, 1));
    for (const auto& [key, room] : rooms)
      if (room->relay && room->relayTicking)
        best = std::min(best, room->relayEpoch + period * (room->relay->LastTick() + 1 - room->relayEpochTick));
    return best;
  }

  void Expire(Clock::time_point now) {
    // Connections that do not authenticate in time give their slot back.
    std::vector<ENetPeer*> late;
    // Collected first and dropped afterwards, because dropping erases from clients and would break
    // the loop over it.
    for (auto& [peer, client] : clients)
      if (!client->authenticated && client->peer != nullptr && now - client->connectedAt > settings.authTimeout &&
          peer->state == ENET_PEER_STATE_CONNECTED)
        late.push_back(peer);
    for (ENetPeer* peer : late) {
      Log("connection dropped: not authenticated within " + std::to_string(settings.authTimeout.count()) + " ms");
      LetGoUnauthenticated(peer);
    }
    for (auto it = rooms.begin(); it != rooms.end();) {
      RoomData& r = *it->second;
      // A seat kept for an expected user lasts the room's player time-to-live.
      const auto wait = std::max(std::chrono::duration_cast<Clock::duration>(settings.minExpectedUserWait),
                                 std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(r.options.playerTtlMs)));
      // An expected user waits the longer of minExpectedUserWait and the player time-to-live: with
      // 10 s and 3 s it is 10 s. Enter removes the names of those who came, so the ones left here
      // are still missing.
      for (auto e = r.expectedUsers.begin(); e != r.expectedUsers.end();) {
        auto since = r.expectedSince.find(*e);
        if (since != r.expectedSince.end() && now - since->second < wait) {
          ++e;
          continue;
        }
        // Must come before the vector's erase: *e is the key, and after that erase the iterator
        // refers to the next name.
        r.expectedSince.erase(*e);
        e = r.expectedUsers.erase(e);
        Log("expected user's seat freed: not come within " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + " ms");
      }
      // Ends kept seats whose time ran out. The members heard of an inactive actor when it
      // dropped; this second PlayerLeft, with false, says the seat itself is gone. The relay needs
      // no call, since Leave already marked the seat inactive.
      for (auto a = r.actors.begin(); a != r.actors.end();) {
        const bool expired = a->second.client == nullptr && r.options.playerTtlMs > 0 &&
                             now - a->second.inactiveSince >= std::chrono::milliseconds(r.options.playerTtlMs);
        if (!expired) {
          ++a;
          continue;
        }
        const int32_t number = a->first;
        Log("room " + Printable(r.name) + ": actor " + std::to_string(number) + "'s kept seat expired");
        a = r.actors.erase(a);
        WireWriter w{uint8_t(ServerMsg::PlayerLeft)};
        w.I32(number).Bool(false);
        Broadcast(r, w.Bytes());
      }
      // Kept seats hold a room open only while they can still expire by themselves; with a player
      // time-to-live of 0 a room without a connected member counts as empty.
      const bool empty = r.actors.empty() ||
                         (r.ActiveCount() == 0 && r.options.playerTtlMs == 0);
      // Both times run from the same departure. If the last member drops with a 10 s seat and a 5
      // s empty-room time, the room closes at 10 s, when the seat goes; with 5 s and 8 s it closes
      // at 8 s.
      if (r.ActiveCount() == 0 && empty && now - r.emptySince >= std::chrono::milliseconds(r.options.emptyRoomTtlMs)) {
        Log("room " + Printable(r.name) + " closed" +
            (r.relay ? ", its relay ended at tick " + std::to_string(r.relay->LastTick()) : std::string()));
        it = rooms.erase(it);
      } else
        ++it;
    }
  }

  void OnDisconnect(ENetPeer* peer) {
    // Ends the service's side of a connection, however it ended. A peer without an entry is
    // ignored, which covers connections refused in Poll and peers already let go.
    auto it = clients.find(peer);
    if (it == clients.end()) return;
    Client& c = *it->second;
    // Cleared before Leave, so nothing sent while leaving is queued on the dead peer.
    c.peer = nullptr;
    Leave(c, true);
    // Reads the address from the client, so it has to come before the erase that destroys it.
    if (--perAddress[c.address] == 0) perAddress.erase(c.address);
    clients.erase(it);
  }

  // Connections not yet authenticated from one address are few: a new one pushes out
  // the oldest, so a flood of them cannot keep a newcomer of that address out.
  void MakeRoomForPending(uint32_t from) {
    ENetPeer* oldest = nullptr;
    size_t pending = 0;
    Clock::time_point oldestAt = Clock::time_point::max();
    for (auto& [peer, c] : clients)
      if (c->address == from && !c->authenticated) {
        ++pending;
        if (c->connectedAt < oldestAt) oldestAt = c->connectedAt, oldest = peer;
      }
    // Called before the newcomer is counted: with a limit of 4 and 4 pending, the oldest goes and
    // the newcomer makes it 4 again.
    if (pending < settings.maxPendingPerAddress || oldest == nullptr) return;
    Log("connection dropped: " + std::to_string(pending) + " unauthenticated connections from its address");
    LetGoUnauthenticated(oldest);
  }

  // A connection dropped before it signed in has nothing in flight worth finishing, so it
  // is let go at once (ENet sends its disconnect once, unacknowledged). Waiting for the
  // acknowledgement, as a graceful disconnect does, kept each dropped one in its address's
  // count and in an ENet slot until it came, or until ENet's timeout when it came late or
  // not at all: a flood pushed out still held its address at the cap of connections, and a
  // newcomer of that address was refused.
  void LetGoUnauthenticated(ENetPeer* peer) {
    // The bookkeeping has to be done by hand, because an immediate disconnect raises no disconnect
    // event for Poll to handle.
    OnDisconnect(peer);
    enet_peer_disconnect_now(peer, 0);
  }

  // A peer that stops reading would make the service hold all it is sent: past its
  // bound it is dropped (its seat kept as for any drop), the room goes on.
  void DropSlowReaders() {
    std::vector<ENetPeer*> slow;
    for (auto& [peer, c] : clients) {
      if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
      // Counts what waits to be sent together with what was sent and not yet acknowledged; a peer
      // that stops acknowledging grows the two between them.
      const size_t queued = enet_list_size(&peer->outgoingCommands) + enet_list_size(&peer->sentReliableCommands);
      if (queued > settings.maxQueuedPackets) slow.push_back(peer);
    }
    for (ENetPeer* peer : slow) {
      Log("connection dropped: more than " + std::to_string(settings.maxQueuedPackets) + " packets it does not read");
      OnDisconnect(peer);
      // Frees the slot without telling the other side and without an event, which is why
      // OnDisconnect is called first. The member can come back on a new connection to its kept
      // seat.
      enet_peer_reset(peer);
    }
  }
};

MultiplayerServer::MultiplayerServer(MultiplayerServerSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
}
MultiplayerServer::~MultiplayerServer() = default;

// Opens the loopback socket. On false the reason is in LastError() and there is no host, so Poll
// returns at once and Port() gives 0.
bool MultiplayerServer::Start() {
  if (enet_initialize() != 0) {
    impl_->error = "ENet did not initialise";
    return false;
  }
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = impl_->settings.port;
  // One host with room for maxClients peers; the two zeros leave the bandwidth unlimited in both
  // directions.
  impl_->host = enet_host_create(&address, impl_->settings.maxClients, kChannelCount, 0, 0);
  if (impl_->host == nullptr) {
    impl_->error = "cannot listen on 127.0.0.1:" + std::to_string(impl_->settings.port);
    return false;
  }
  // ENet's own bounds, applied before a message reaches OnMessage: the size of one packet, and the
  // data it holds for a peer until it is delivered. They are set before the first Poll, so they
  // cover every connection.
  impl_->host->maximumPacketSize = kMaxMessageBytes;
  impl_->host->maximumWaitingData = kMaxWaitingBytesPerConnection;
  return true;
}

// Reads the host's address rather than the setting, so that with port 0 the caller learns which
// port was picked.
uint16_t MultiplayerServer::Port() const { return impl_->host != nullptr ? impl_->host->address.port : 0; }
const std::string& MultiplayerServer::LastError() const { return impl_->error; }

void MultiplayerServer::Poll(std::chrono::milliseconds maxWait) {
  Impl& s = *impl_;
  if (s.host == nullptr) return;
  auto now = Clock::now();
  const auto due = s.NextDue();
  // Sleeps no longer than until the next relay tick. The cast drops part of a millisecond, so 1.6
  // ms waits 1 ms and the next Poll waits 0: the service wakes slightly early rather than late.
  auto wait = maxWait;
  if (due != Clock::time_point::max())
    wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(due > now ? due - now : Clock::duration(0)));
  ENetEvent ev;
  // Only this first call waits for the network; the loop then drains the events already received
  // without waiting, so a busy socket does not hold up the relays.
  int rc = enet_host_service(s.host, &ev, enet_uint32(std::max<int64_t>(wait.count(), 0)));
  while (rc > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const uint32_t from = ev.peer->address.host;
        if (s.perAddress[from] >= s.settings.maxConnectionsPerAddress) {
          s.Log("connection refused: " + std::to_string(s.perAddress[from]) + " connections from its address already");
          // No Client was stored and nothing counted for this peer, so there is nothing to undo.
          enet_peer_disconnect_now(ev.peer, 0);
          break;
        }
        s.MakeRoomForPending(from);
        ++s.perAddress[from];
        auto c = std::make_unique<Client>();
        c->peer = ev.peer;
        c->address = from;
        c->connectedAt = Clock::now();
        // Times out a silent peer: 0 keeps ENet's default retry limit, and a reliable packet left
        // unacknowledged ends the connection after 5 s at the earliest and 15 s at the latest.
        enet_peer_timeout(ev.peer, 0, 5000, 15000);
        s.clients[ev.peer] = std::move(c);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        auto it = s.clients.find(ev.peer);
        // Packets of a peer already let go find no client and are dropped. The packet is destroyed
        // only after OnMessage returns, because the reader works on its bytes directly.
        if (it != s.clients.end()) s.OnMessage(*it->second, ev.packet->data, ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: s.OnDisconnect(ev.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
    rc = enet_host_check_events(s.host, &ev);
  }
  // Taken again because the wait and the messages used up time; with the earlier value, ticks that
  // came due meanwhile would slip to the next Poll.
  now = Clock::now();
  s.RunRelays(now);
  // Expiry walks all rooms and clients, so it runs at most every 50 ms; the time-to-lives and the
  // bound on unread packets are therefore enforced with about that delay.
  if (now - s.lastExpiry >= std::chrono::milliseconds(50)) {
    s.lastExpiry = now;
    s.Expire(now);
    s.DropSlowReaders();
  }
  // Sends what this round queued now instead of at the next service call, so a confirmed tick does
  // not wait for it.
  enet_host_flush(s.host);
}

void MultiplayerServer::Run() {
  while (!impl_->stop.load()) Poll(std::chrono::milliseconds(5));
}

// Only stores the flag, so a signal handler can call it. Run sees it after the Poll in progress,
// which waits at most 5 ms for the network.
void MultiplayerServer::Stop() { impl_->stop.store(true); }

// Adds a connection without a socket and returns its number. It still has to authenticate through
// DeliverInProcess, but it has no authentication timeout and no address count, and the answers
// addressed to it are dropped.
int MultiplayerServer::AttachInProcess() {
  auto c = std::make_unique<Client>();
  c->connectedAt = Clock::now();
  impl_->inProcess.push_back(std::move(c));
  return static_cast<int>(impl_->inProcess.size()) - 1;
}

void MultiplayerServer::DeliverInProcess(int connection, std::span<const uint8_t> message) {
  // A number that was never handed out is ignored.
  if (connection < 0 || static_cast<size_t>(connection) >= impl_->inProcess.size()) return;
  impl_->OnMessage(*impl_->inProcess[static_cast<size_t>(connection)], message.data(), message.size());
}

// Advances the relays to a time the caller chooses. It is compared with times taken from
// Clock::now(), such as the first relay join, so it should be built from that clock.
void MultiplayerServer::RunRelaysAt(Clock::time_point now) { impl_->RunRelays(now); }

// Works on a copy, so the sums added here do not pile up from call to call. replacedInputs covers
// the relays of rooms that still exist, and clients leaves out in-process connections.
MultiplayerServerStats MultiplayerServer::Stats() const {
  MultiplayerServerStats st = impl_->stats;
  st.rooms = int64_t(impl_->rooms.size());
  st.clients = int64_t(impl_->clients.size());
  for (const auto& [k, r] : impl_->rooms)
    if (r->relay) st.replacedInputs += r->relay->Replaced();
  return st;
}

}  // namespace ht::mp
