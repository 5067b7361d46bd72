// Relay throughput: the cost of one tick of one 16-player room.
//
// RelayTick: the relay's own work per room tick: decode the 16 players'
// input messages, hold them, confirm the tick (standing in for missing ones)
// and encode the confirmed set once.
// RelayTickOverEnet: the same with real ENet on loopback in this process: 16
// client hosts each send their input, the service host receives and decodes
// them, confirms the tick and sends the one packet to all 16, and the clients
// drain it. Only the service host's part (receiving, decoding, confirming,
// sending, acknowledging) is timed; the clients' part runs untimed between.
//
// Rooms one core keeps at 60 ticks a second = 1 s / (60 x time per iteration).
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <chrono>
#include <vector>

#include "platform/net/multiplayer_wire.h"
#include "servers/multiplayer/input_relay.h"

namespace {

using namespace ht::mp;

constexpr int kPlayers = 16;

std::vector<uint8_t> InputMessage(int32_t tick, int player) {
  WireWriter w{uint8_t(ClientMsg::RelayInput)};
  const uint8_t b = uint8_t(tick + player);
  std::vector<uint8_t> input = {b, uint8_t(b + 1), uint8_t(b + 2), uint8_t(b + 3), uint8_t(b + 4)};
  w.I32(tick).Blob(input).Blob({}).Blob({});
  return w.Bytes();
}

void Submit(RelayRoom& relay, int player, const uint8_t* data, size_t size) {
  WireReader r(std::span<const uint8_t>(data, size));
  const int32_t tick = r.I32();
  RelayPlayerInput in;
  in.input = r.Blob(kMaxRelayInputBytes);
  in.command = r.Blob();
  in.playerData = r.Blob();
  if (r.Ok()) relay.SubmitInput(player + 1, tick, std::move(in));
}

void BM_RelayTick(benchmark::State& state) {
  RelayRoom relay(kPlayers, 1);
  for (int p = 0; p < kPlayers; ++p) relay.Join(p + 1);
  int32_t tick = 0;
  std::vector<std::vector<uint8_t>> messages(kPlayers);
  for (auto _ : state) {
    ++tick;
    state.PauseTiming();
    for (int p = 0; p < kPlayers; ++p) messages[size_t(p)] = InputMessage(tick, p);
    state.ResumeTiming();
    // One in sixteen inputs is missing, so the stand-in path is measured too.
    for (int p = 0; p < kPlayers; ++p)
      if ((tick + p) % 16 != 0) Submit(relay, p, messages[size_t(p)].data(), messages[size_t(p)].size());
    benchmark::DoNotOptimize(relay.ConfirmNext().data());
  }
  state.counters["rooms_at_60Hz"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RelayTick);

void BM_RelayTickOverEnet(benchmark::State& state) {
  if (enet_initialize() != 0) {
    state.SkipWithError("ENet does not initialise");
    return;
  }
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* server = enet_host_create(&address, kPlayers, kChannelCount, 0, 0);
  std::vector<ENetHost*> clients;
  std::vector<ENetPeer*> serverPeers;
  for (int p = 0; p < kPlayers; ++p) {
    ENetHost* c = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = server->address.port;
    enet_host_connect(c, &to, kChannelCount, uint32_t(p));
    clients.push_back(c);
  }
  ENetEvent ev;
  while (serverPeers.size() < size_t(kPlayers)) {
    for (auto* c : clients)
      while (enet_host_service(c, &ev, 0) > 0) {}
    while (enet_host_service(server, &ev, 1) > 0)
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        ev.peer->data = reinterpret_cast<void*>(intptr_t(ev.data));
        serverPeers.push_back(ev.peer);
      }
  }
  for (auto* c : clients)
    while (enet_host_service(c, &ev, 0) > 0) {}

  RelayRoom relay(kPlayers, 1);
  for (int p = 0; p < kPlayers; ++p) relay.Join(p + 1);
  int32_t tick = 0;
  for (auto _ : state) {
    ++tick;
    for (int p = 0; p < kPlayers; ++p) {
      auto msg = InputMessage(tick, p);
      enet_peer_send(&clients[size_t(p)]->peers[0], kChannelRelay,
                     enet_packet_create(msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE));
      enet_host_flush(clients[size_t(p)]);
    }
    using Clock = std::chrono::steady_clock;
    auto begin = Clock::now();
    Clock::duration serviceTime{};
    int received = 0;
    while (received < kPlayers) {
      if (enet_host_service(server, &ev, 1) <= 0) continue;
      if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
      Submit(relay, int(intptr_t(ev.peer->data)), ev.packet->data, ev.packet->dataLength);
      enet_packet_destroy(ev.packet);
      ++received;
    }
    const auto bytes = relay.ConfirmNext();
    ENetPacket* out = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    for (auto* peer : serverPeers) enet_peer_send(peer, kChannelRelay, out);
    enet_host_flush(server);
    serviceTime += Clock::now() - begin;
    int drained = 0;
    while (drained < kPlayers) {
      for (auto* c : clients)
        while (enet_host_service(c, &ev, 0) > 0)
          if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(ev.packet);
            ++drained;
          }
      begin = Clock::now();
      enet_host_service(server, &ev, 0);  // acknowledgements
      serviceTime += Clock::now() - begin;
    }
    state.SetIterationTime(std::chrono::duration<double>(serviceTime).count());
  }
  state.counters["rooms_at_60Hz"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  for (auto* c : clients) enet_host_destroy(c);
  enet_host_destroy(server);
}
BENCHMARK(BM_RelayTickOverEnet)->UseManualTime();

}  // namespace
