/*
 * Exercises a byte that packs a one-decimal number into two four-bit halves, a component that
 * fills the local player of a debug match, and one that turns simulation log events into debug
 * rays. Both component tests create the object inactive, set its fields and then activate it. The
 * hooks networkDirectorExists and setGamePhase are static, so the test that replaces them clears
 * them again at its end.
 */
#include <gtest/gtest.h>

#include "client/foundation/test_tools.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "client/foundation/tests/client_fixture.h"
#include "platform/simengine/event.h"
#include "simulation/model/events.h"

namespace ht::test {
namespace {

using Bits = FourBitsTest::BitsManipulator;
using Byte = FourBitsTest::CustomByte;

TEST(FourBitsTest, ANumberWithOneDecimalPacksIntoOneByte) {
  const struct {
    float in, out;
    int whole, digit;
  } cases[] = {{3.95f, 3.9f, 3, 9}, {7.38f, 7.3f, 7, 3}, {20.0f, 15.0f, 15, 0}, {0.7f, 0.7f, 0, 7},
               {15.99f, 15.9f, 15, 9}, {-2.5f, 0.0f, 0, 0}};
  // The low half holds the whole part and the high half the tenths: 7.38 is stored as 7 and 3, the
  // byte 0x37. Further decimals are cut, not rounded. Above the range 20 becomes 15.0, while 15.99
  // still keeps its 9, and a negative number becomes 0.
  for (const auto& c : cases) {
    Byte b;
    b.number(c.in);
    EXPECT_FLOAT_EQ(b.number(), c.out) << c.in;
    EXPECT_EQ(b.completeBits.b() & 0x0f, c.whole) << c.in;
    EXPECT_EQ(b.completeBits.b() >> 4, c.digit) << c.in;
  }
}

TEST(FourBitsTest, BitsReadAndWriteTheByteTheyHold) {
  Bits bits(0b10100101);
  EXPECT_TRUE(bits.GetBit(0));
  EXPECT_FALSE(bits.GetBit(1));
  EXPECT_TRUE(bits.GetBit(7));
  // Bit 0 is the lowest, so setting bit 1 adds 2 to the value.
  bits.SetBit(1, true);
  EXPECT_EQ(bits.b(), 0b10100111);
  bits.bitArray.push_back(true);
  EXPECT_EQ(bits.b(), 0) << "not exactly eight bits";
}

class TestToolsTest : public ClientTest {};

TEST_F(TestToolsTest, TestPlayerDataFillsTheLocalMatchOnlyInAMapSceneOpenedOnItsOwn) {
  for (const bool withDirector : {false, true}) {
    SetTestPlayerData::networkDirectorExists = [withDirector] { return withDirector; };
    bool phaseSet = false;
    // Refers to a local of this pass, so the hook must be replaced or cleared before anything
    // calls it after the pass ends.
    SetTestPlayerData::setGamePhase = [&] { phaseSet = true; };
    LocalDebugRunner runner;
    GameExtraData extra;
    GameObject* o = GameObject::Create("Test");
    o->SetActive(false);  // fields are set before it wakes, as a scene's are
    auto* tool = o->AddComponent<SetTestPlayerData>();
    tool->simRunnerLocalDebug = &runner;
    tool->gameExtraData = &extra;
    tool->nickName = "AVeryLongTestNicknameIndeed";
    tool->idMap = 2;
    tool->ia = false;
    tool->idKid = 3;
    tool->idBackpack = 7;
    o->SetActive(true);
    const RuntimePlayer& p = runner.players.front();
    if (withDirector) {
      EXPECT_FALSE(runner.enabled) << "reached through the normal match flow: nothing";
      EXPECT_FALSE(p.Nickname.has_value());
      EXPECT_FALSE(phaseSet);
      continue;
    }
    EXPECT_TRUE(runner.enabled);
    EXPECT_EQ(extra.idMap, 2);
    EXPECT_FALSE(extra.enableIA);
    EXPECT_TRUE(extra.doRandomSpawns);
    EXPECT_EQ(p.Nickname.value(), "AVeryLongTestNi") << "cut to 15 characters";
    EXPECT_EQ(p.teamId.value(), "AAAAAAA");
    EXPECT_EQ(p.idKid, 3);
    EXPECT_EQ(p.idSkinBackpack, 7);
    EXPECT_EQ(p.idSkinHorror, 4);
    EXPECT_EQ(p.idSkinWeapons.value(), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(p.coinsRemainDay, 500);
    EXPECT_TRUE(phaseSet);
  }
  SetTestPlayerData::networkDirectorExists = nullptr;
  SetTestPlayerData::setGamePhase = nullptr;
}

TEST_F(TestToolsTest, SimLogDrawsDebugRaysOnlyWhileEnabled) {
  EventDispatcher events;
  GameObject* o = GameObject::Create("SimLog");
  o->SetActive(false);
  auto* log = o->AddComponent<SimLog>();
  log->events = &events;
  o->SetActive(true);
  // Raw 65536 stands for 1, which is why the recorded start of the ray reads "1 0 0".
  const FPVector3 a{FP::FromRaw(65536), FP::FromRaw(0), FP::FromRaw(0)};
  const FPVector3 b{FP::FromRaw(0), FP::FromRaw(2 * 65536), FP::FromRaw(0)};
  EventCollector tick;
  tick.Begin(1, true);
  tick.Raise<EventDebugRay>(a, b);
  tick.Raise<EventLog>(std::string("hello"));
  events.Deliver(tick.Events(), nullptr);
  EXPECT_EQ(engine->recorder().Count("debug", "DrawRay"), 1);
  EXPECT_EQ(engine->recorder().Find("debug", "DrawRay").front().values.at(0), "1 0 0");
  o->SetActive(false);
  tick.Begin(2, true);
  tick.Raise<EventDebugRay>(a, b);
  events.Deliver(tick.Events(), nullptr);
  // The recorder counts from the start of the test, so 1 means that the second delivery added
  // nothing.
  EXPECT_EQ(engine->recorder().Count("debug", "DrawRay"), 1) << "unsubscribed when disabled";
}

}  // namespace
}  // namespace ht::test
