// NetworkDirector against the multiplayer service in-process, with a plain
// service client as the other member of the room. Each frame polls the
// service and the other client; the director is serviced by the frame.
#include "client/online/network_director.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "client/foundation/events_manager.h"
#include "client/online/tests/room_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace ht {
namespace {

using test::TicketOf;

// Takes the director through entering a room, preparing and starting a match, and refusing rooms
// or events it must not accept. The simulationStarter hook records each start in starts and runs
// no simulation, so a test can count starts exactly. A second, plain client either joins the
// director's room or creates one first, which decides which of the two is master. What that client
// receives shows what the director really sent.
class NetworkDirectorTest : public test::DirectorRoomTest {
 protected:
  NetworkDirectorTest() : DirectorRoomTest(false) {
    NetworkDirector::profile.totalGames = 9;
    MakeDirector();
    director->simulationStarter = [this](bool, bool, bool, int32_t ia) { starts.push_back(ia); };
  }

  // Makes the other client the creator, and so the master, of a room with the given map. A
  // director that then enters by the room's name is an ordinary member.
  void OtherCreates(int32_t idMap) {
    ConnectOther();
    mp::EnterRoomParams e;
    e.lobby = mp::Lobby{room::kLobbyName, true};
    e.options.maxPlayers = 4;
    e.options.customProperties = room::BuildRoomProperties({7, 3, 2, 0, 9, 5, 0}, idMap);
    e.options.lobbyProperties = room::LobbyPropertyKeys();
    ASSERT_TRUE(other->client.OpCreateRoom(e));
    // Callers read the room's name from CurrentRoom, so the join must be complete before this
    // returns.
    ASSERT_TRUE(RunUntil([&] { return other->client.InRoom(); }));
  }

  std::vector<int32_t> starts;
};

TEST_F(NetworkDirectorTest, TheMasterPreparesClosesTheRoomAndStartsOnceEveryMemberStartsOnReceipt) {
  director->EnterConnect();
  ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::Room; }));
  EXPECT_EQ(director->LastLobbyFilter(), "C1 = '7' and C2 = 3 and C3 = 2 and C4 = 0 and C5 >= 5 and C7 <= 1");
  ASSERT_TRUE(NetworkDirector::Client->IsMasterClient());
  EXPECT_EQ(NetworkDirector::gameExtraData.idMap, 3);  // map mode 2 over 4 maps
  // The other member finds the room through the same filter.
  ConnectOther();
  mp::JoinRandomParams j;
  j.lobby = mp::Lobby{room::kLobbyName, true};
  j.sqlFilter = director->LastLobbyFilter();
  ASSERT_TRUE(other->client.OpJoinRandomRoom(j));
  // Both sides must see the join, because the events sent next have to reach the other member and
  // the player count must already be 2.
  ASSERT_TRUE(RunUntil([&] { return other->client.InRoom() && director->currentPlayers() == 2; }));
  EXPECT_EQ(NetworkDirector::gameExtraData.totalPlayers, 2);

  director->PrepareGame();
  ASSERT_TRUE(RunUntil([&] { return other->codes.size() == 1; }));
  EXPECT_EQ(other->codes[0], 109);
  EXPECT_FALSE(other->client.CurrentRoom()->isOpen);
  EXPECT_FALSE(other->client.CurrentRoom()->isVisible);
  // Ten calls stand for a start that is pressed or triggered repeatedly; one start event and one
  // recorded start must come of them.
  for (int i = 0; i < 10; ++i) director->StartGame();
  ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::InGame; }));
  // The extra frames let any duplicate event arrive before the codes are compared.
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(other->codes, (std::vector<uint8_t>{109, 110}));  // the start went out once
  EXPECT_EQ(starts, (std::vector<int32_t>{0}));              // the master starts from its own event
  const auto& props = other->client.CurrentRoom()->customProperties;
  // Both keys are checked first because at() throws when a key is missing, and a failed check
  // reads better than an exception.
  ASSERT_TRUE(props.count("STARTED") && props.count("PLAYERS"));
  EXPECT_EQ(props.at("PLAYERS"), mp::PropertyValue(uint8_t(2)));
  EXPECT_EQ(props.at("STARTED"), mp::PropertyValue(true));
}

TEST_F(NetworkDirectorTest, PrepareAndStartFromAMemberThatIsNotTheMasterAreIgnored) {
  // The other client enters first, so it is the master and the director's client becomes actor 2,
  // the number expected in the log line below.
  OtherCreates(2);
  NetworkDirector::profile.gameModeSelected = GameExtraData::GameMode::Private;
  director->privateGameID = other->client.CurrentRoom()->name;
  director->EnterConnect();
  ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::Room; }));
  EXPECT_EQ(NetworkDirector::gameExtraData.idMap, 2);  // the creator's map, not our own draw
  ASSERT_FALSE(NetworkDirector::Client->IsMasterClient());
  // A member that is not the master sends nothing.
  director->PrepareGame();
  director->StartGame();
  // Nothing should arrive, so there is no condition to wait for; the frames only give a wrongly
  // sent event time to show up.
  RunUntil([] { return false; }, 30);
  EXPECT_TRUE(other->codes.empty());
  // The master's own start is honoured; a start from anyone else is not.
  mp::MultiplayerClient& me = *NetworkDirector::Client;
  // The event is raised on the client directly, since StartGame sends nothing from this member. It
  // comes back to the director with a sender who is not the master, which is the case to be
  // refused.
  ASSERT_TRUE(me.OpRaiseEvent(110, {}, mp::ReceiverGroup::All));  // reaches us too
  ASSERT_TRUE(RunUntil([&] { return Logged("ignored room event 110 from actor 2"); }));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(director->currentState, NetworkDirector::States::Room);
  ASSERT_TRUE(other->client.OpRaiseEvent(110, {}, mp::ReceiverGroup::All));
  ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::InGame; }));
  // One start in total: the refused event added none and the master's added one.
  EXPECT_EQ(starts.size(), 1u);
  // Emotes from any member, the sender's own included.
  director->SendEmoji(12);
  ASSERT_TRUE(RunUntil([&] { return !director->ReceivedEmojis().empty(); }));
  EXPECT_EQ(director->ReceivedEmojis()[0], 12);
}

// Map 9 lies outside the four maps of the test catalogue. The director must log this, leave by
// itself and fall back to Connect without taking over the room's map.
TEST_F(NetworkDirectorTest, ARoomWhoseMapIsNotInTheCatalogueIsLeft) {
  OtherCreates(9);
  NetworkDirector::profile.gameModeSelected = GameExtraData::GameMode::Private;
  director->privateGameID = other->client.CurrentRoom()->name;
  // A known value from before the join, so that the last check shows 9 was not copied from the
  // room.
  NetworkDirector::gameExtraData.idMap = 1;
  director->EnterConnect();
  ASSERT_TRUE(RunUntil([&] { return Logged("the room's map 9 is not in the catalogue"); }));
  ASSERT_TRUE(RunUntil([&] { return !NetworkDirector::Client->IsConnected(); }));
  // This cause shows that the director closed the connection itself and was not dropped by the
  // service.
  EXPECT_EQ(NetworkDirector::Client->LastDisconnectCause(), DisconnectCause::DisconnectByClientLogic);
  EXPECT_EQ(director->currentState, NetworkDirector::States::Connect);
  EXPECT_NE(NetworkDirector::gameExtraData.idMap, 9);
}

TEST_F(NetworkDirectorTest, NoConnectionWithoutAUserIdAndNeverAUserIdInTheLog) {
  NetworkDirector::profile.guid = "";
  director->EnterConnect();
  EXPECT_TRUE(Logged("Error: User name not set."));
  EXPECT_EQ(director->currentState, NetworkDirector::States::Connect);
  NetworkDirector::profile.guid = "secret-guid-123";
  // The ticket is made for the same id as guid, so the two agree when the director connects.
  NetworkDirector::profile.sessionTicket = TicketOf("secret-guid-123");
  // The same director is used again, so the earlier refusal must not keep it from connecting once
  // an id is set.
  director->EnterConnect();
  ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::Room; }));
  // The log is searched only after the room is reached, so it covers the lines written while
  // connecting, where the id and ticket are in use. The search is case-sensitive.
  for (const auto& l : EngineLog::recent()) {
    EXPECT_EQ(l.find("secret-guid-123"), std::string::npos) << l;
    EXPECT_EQ(l.find("Ticket"), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace ht
