// One message to the multiplayer service from an authenticated member of a room whose
// relay runs (another member joined it and ticks are confirmed), as ENet would hand it
// over: the whole input is the message, type byte first. The service runs in-process
// with in-process connections (no sockets), so each input is a fresh service.
#include <chrono>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/crypto/session_ticket.h"
#include "platform/net/multiplayer_wire.h"
#include "servers/multiplayer/multiplayer_server.h"

namespace {
using namespace ht::mp;
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

void Send(MultiplayerServer& server, int connection, const WireWriter& w) {
  server.DeliverInProcess(connection, w.Bytes());
}

void Authenticate(MultiplayerServer& server, int connection, const std::string& guid) {
  WireWriter w{uint8_t(ClientMsg::Authenticate)};
  w.Text("fuzz").Text("1").Text("eu").Text(guid).Text(guid);
  w.Text(ht::IssueSessionTicket(kKey, guid, "", ht::UnixNow() + 3600));
  Send(server, connection, w);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MultiplayerServerSettings settings;
  settings.sessionKey = kKey;
  settings.relayStartWait = std::chrono::milliseconds(0);
  std::vector<std::string> log;
  settings.log = [&](const std::string& line) { log.push_back(line); };
  MultiplayerServer server(settings);
  const int member = server.AttachInProcess(), other = server.AttachInProcess();
  Authenticate(server, member, "FUZZMEMBER1");
  Authenticate(server, other, "FUZZMEMBER2");
  WireWriter create{uint8_t(ClientMsg::CreateRoom)};
  RoomOptions options;
  options.maxPlayers = 4;
  options.playerTtlMs = 20000;
  create.Text("fuzz-room").Text("").Bool(false).Options(options).Texts({});
  Send(server, member, create);
  WireWriter join{uint8_t(ClientMsg::JoinRoom)};
  join.Text("fuzz-room").Bool(false).Texts({});
  Send(server, other, join);
  WireWriter relay{uint8_t(ClientMsg::RelayJoin)};
  relay.I32(0);
  Send(server, other, relay);
  const auto start = MultiplayerServer::Clock::now();
  server.RunRelaysAt(start);
  server.RunRelaysAt(start + std::chrono::milliseconds(200));

  server.DeliverInProcess(member, {data, size});
  server.RunRelaysAt(start + std::chrono::milliseconds(400));
  return 0;
}
