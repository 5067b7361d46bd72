/*
 * Checks the message writer against the reader: a full room state must come back equal, and
 * damaged messages must leave the reader not Ok. The tests build bytes with a WireWriter, which is
 * given the message type first, and decode them with a WireReader, asking Ok() after the read.
 */
#include "platform/net/multiplayer_wire.h"

#include <gtest/gtest.h>

namespace ht::mp {
namespace {

TEST(MultiplayerWire, RoomStateRoundTripsWithTypedProperties) {
  RoomState s;
  s.name = "room-1";
  s.maxPlayers = 16;
  s.isVisible = false;
  s.playerTtlMs = 60000;
  s.masterActor = 2;
  s.properties = {{"C1", PropertyValue("12")}, {"C2", PropertyValue(int32_t(-5))},
                  {"PLAYERS", PropertyValue(uint8_t(4))}, {"STARTED", PropertyValue(true)}};
  s.expectedUsers = {"partner"};
  ActorState a;
  a.actorNumber = 2;
  a.userId = "u2";
  a.nickname = "Ñandú";
  a.inactive = true;
  a.properties = {{"playerData", PropertyValue("{}")}};
  s.actors = {a};
  WireWriter w{uint8_t(ServerMsg::JoinedRoom)};
  // The 7 is a sentinel behind the room: a decoder that took too few or too many bytes would spoil
  // this value or leave AtEnd() false.
  w.Room(s).I32(7);
  WireReader r(w.Bytes());
  EXPECT_EQ(r.Type(), uint8_t(ServerMsg::JoinedRoom));
  RoomState back = r.Room();
  EXPECT_EQ(r.I32(), 7);
  ASSERT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(back.name, s.name);
  EXPECT_EQ(back.properties, s.properties);
  // The single byte stays a byte, not a widened number.
  EXPECT_TRUE(std::holds_alternative<uint8_t>(back.properties.at("PLAYERS").value));
  EXPECT_EQ(back.actors, s.actors);
  EXPECT_EQ(back.expectedUsers, s.expectedUsers);
}

TEST(MultiplayerWire, TruncatedOrHostileMessagesFailWithoutReadingPastTheEnd) {
  WireWriter w{uint8_t(ServerMsg::JoinedRoom)};
  RoomState s;
  s.name = "x";
  s.properties = {{"k", PropertyValue("v")}};
  w.Room(s);
  const auto& full = w.Bytes();
  // Starts at 1 so the type byte is present and stops short of the full size, so each prefix lacks
  // at least the last byte.
  for (size_t n = 1; n < full.size(); ++n) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
    WireReader r(cut);
    r.Room();
    EXPECT_FALSE(r.Ok()) << "cut at " << n;
  }
  // A count of a billion entries is refused before any is read.
  WireWriter huge{uint8_t(ServerMsg::RoomPropertiesChanged)};
  huge.Var(1000000000);
  WireReader r(huge.Bytes());
  EXPECT_TRUE(r.Props().empty());
  EXPECT_FALSE(r.Ok());
  // An unknown property tag.
  WireWriter tag{uint8_t(ServerMsg::RoomPropertiesChanged)};
  // One entry with key "k", then 99 where the value's tag byte belongs.
  tag.Var(1).Text("k").U8(99);
  WireReader t(tag.Bytes());
  t.Props();
  EXPECT_FALSE(t.Ok());
  // A relay input larger than an input record.
  WireWriter big{uint8_t(ServerMsg::RelayTick)};
  RelayPlayerInput p;
  // One byte over the limit, so the check is tried right at its boundary.
  p.input.assign(kMaxRelayInputBytes + 1, 1);
  big.Player(p);
  WireReader b(big.Bytes());
  b.Player();
  EXPECT_FALSE(b.Ok());
}

}  // namespace
}  // namespace ht::mp
