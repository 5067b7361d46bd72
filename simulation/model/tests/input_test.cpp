/*
 * Checks player input from the packed wire bytes to the button state that game code reads. A
 * WireInput travels as five bytes: two camera angles, a direction, a weapon slot and one bit per
 * button. StoreInput decodes them into the player's record in the frame and turns held bits into
 * press and release ticks, using the frame's current tick number. That number must therefore be
 * set before input is stored.
 */
#include "simulation/model/input.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/simengine/frame.h"
#include "simulation/model/game_globals.h"

namespace ht {
namespace {

FPVector2 V(int x, int y) { return {FP(x), FP(y)}; }

TEST(InputDirectionTest, EncodesTheTableOfAngles) {
  // 359.5 degrees: half a degree clockwise of up.
  FP rad = FP::FromRaw(-(FP::kOneRaw / 2) * fp::Deg2Rad.raw / FP::kOneRaw);
  FPVector2 almostUp = FPVector2::Rotate(FPVector2::Up(), rad);
  // Code 0 means no direction. Otherwise the code is 1 plus the whole number of 2-degree steps
  // counterclockwise from up: (-1, 1) lies at 45 degrees, which holds 22 full steps and gives 23,
  // and 359.5 degrees holds 179 and gives 180. Length plays no part, as (0, 5) shows.
  struct Case {
    FPVector2 v;
    int code;
  } cases[] = {{V(0, 0), 0}, {V(0, 1), 1}, {V(-1, 1), 23}, {V(-1, -1), 68},
               {V(1, 1), 158}, {almostUp, 180}, {V(0, -1), 90} /* Pi in fixed point is a hair below 180 degrees */, {V(0, 5), 1}};
  for (const auto& c : cases)
    EXPECT_EQ(Input::EncodeDirection(c.v), c.code) << c.v.X.ToString() << "," << c.v.Y.ToString();
}

TEST(InputDirectionTest, DecodesCodesToUnitVectors) {
  EXPECT_EQ(Input::DecodeDirection(0), FPVector2::Zero());
  EXPECT_EQ(Input::DecodeDirection(1), FPVector2::Up());
  for (int code = 1; code <= 180; ++code) {
    FPVector2 d = Input::DecodeDirection(uint8_t(code));
    EXPECT_NEAR(double(d.Magnitude().raw) / 65536.0, 1.0, 0.01) << code;
    // Re-encoding lands on the same code or its neighbour (2-degree steps).
    int again = Input::EncodeDirection(d);
    // Codes 1 and 180 are neighbours across the wrap. They differ by 179, which the modulo turns
    // into 0.
    EXPECT_LE(std::abs(again - code) % 179, 1) << code;
  }
}

TEST(InputCameraTest, EncodesAndDecodesAngles) {
  Input in;
  in.SetFullRotation(V(0, 0));
  EXPECT_EQ(in.AngleX, 0);
  EXPECT_EQ(in.AngleY, 0);
  // The byte pair 0, 0 is special: it reads back as no rotation, not as -180 degrees on both axes.
  EXPECT_EQ(in.FullRotation(), FPVector2::Zero());

  // Each byte's angle is byte * 2^32 / 45875 less 180 degrees, in raw units.
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(Input::DecodeCameraAngle(uint8_t(byte)).raw,
              (int64_t(byte) << 32) / 45875 - 180 * FP::kOneRaw) << byte;
  // A zero byte beside a nonzero one is an ordinary angle, here -180 degrees.
  EXPECT_EQ(Input::DecodeCamera(0, 7), (FPVector2{Input::DecodeCameraAngle(0), Input::DecodeCameraAngle(7)}));

  in.SetFullRotation(V(0, 10));
  // One byte step is about 1.4286 degrees, so 126 steps make 180, which decodes to about 0, and
  // 133 steps make 190, which decodes to about 10.
  EXPECT_EQ(in.AngleX, 126);
  EXPECT_EQ(in.AngleY, 133);
  // Decoded angles lie between 0.43 below and 1 degree above the encoded ones.
  for (int deg = -180; deg <= 180; deg += 7) {
    // Y stays at 1 so that the pair never becomes 0, 0, whose special meaning would hide the value
    // of X.
    in.SetFullRotation(V(deg, 1));
    double back = double(in.FullRotation().X.raw) / 65536.0;
    EXPECT_GE(back, deg - 0.44) << deg;
    EXPECT_LE(back, deg + 1.0) << deg;
  }
}

// A frame with the game's global block, for storing input directly.
struct InputFrame {
  SimulationContext ctx;
  Frame f;
  // The comma operator sets the globals size before the frame is built from the context. The
  // context must also stay declared above the frame, since members are constructed in declaration
  // order.
  InputFrame() : f((ctx.gameGlobalsSize = sizeof(GameGlobals), &ctx)) {}
  void Tick(int32_t n, uint8_t buttonsDown, int player = 0) {
    // The tick is set first because StoreInput stamps button changes with it.
    f.Global().tick.number = n;
    WireInput w;
    w.buttonsDown = buttonsDown;
    w.WeaponSlot = 2;
    auto bytes = EncodeWireInput(w);
    StoreInput(f, player, bytes);
  }
  Input& In(int player = 0) { return GetPlayerInput(f, player); }
};

TEST(InputButtonTest, HeldButtonIsPressedOnceAndReleasedOnce) {
  InputFrame t;
  constexpr uint8_t kMelee = 1 << 5;
  int pressed = 0, released = 0;
  // Step i runs as tick i + 1, so the presses fall in ticks 2 and 7 and the single release in tick
  // 5. Holding through ticks 3 and 4 adds no press.
  const uint8_t seq[] = {0, kMelee, kMelee, kMelee, 0, 0, kMelee};
  for (int i = 0; i < 7; ++i) {
    t.Tick(i + 1, seq[i]);
    const InputButton& b = t.In().ButtonMelee;
    EXPECT_EQ(b.IsDown(), seq[i] != 0) << i;
    pressed += b.WasPressed(i + 1);
    released += b.WasReleased(i + 1);
    EXPECT_EQ(b.WasPressed(i + 1), i == 1 || i == 6) << i;
    EXPECT_EQ(b.WasReleased(i + 1), i == 4) << i;
    EXPECT_FALSE(t.In().ButtonRanged.IsDown());
  }
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(t.In().WeaponSlot, 2);
}

TEST(InputButtonTest, DownInTickZeroCountsOnlyFromTheNextTick) {
  InputFrame t;
  constexpr uint8_t kAim = 1;
  t.Tick(0, kAim);
  EXPECT_FALSE(t.In().ButtonAim.IsDown());
  EXPECT_FALSE(t.In().ButtonAim.WasPressed(0));
  // The button was held all along, but tick 0 left no press behind, so tick 1 counts as the start.
  t.Tick(1, kAim);
  EXPECT_TRUE(t.In().ButtonAim.IsDown());
  EXPECT_TRUE(t.In().ButtonAim.WasPressed(1));
}

// Storing a wire input is each button's own Update, whatever the stored ticks
// hold (a restored state may hold any) and whichever buttons turn.
TEST(InputButtonTest, StoringIsEachButtonsUpdateFromAnyState) {
  InputFrame t;
  std::mt19937 rng(3);
  for (int round = 0; round < 2000; ++round) {
    // The current tick runs from -1 to 5 and the stored ones from -2 to 6, so stored ticks fall
    // before, on and after the current one.
    const int32_t tick = int32_t(rng() % 7) - 1;
    Input& stored = t.In();
    for (int b = 0; b < Input::kButtonCount; ++b) {
      stored.Button(b).pressTick = int32_t(rng() % 9) - 2;
      stored.Button(b).releaseTick = int32_t(rng() % 9) - 2;
      stored.Button(b).updateTick = int32_t(rng() % 9) - 2;
    }
    const std::vector<uint8_t> wire = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()),
                                       uint8_t(rng()), uint8_t(rng())};
    // The expected record is copied before StoreInput runs, because stored refers to the very
    // record that the call changes.
    Input want = stored;
    WireInput in;
    ASSERT_TRUE(DecodeWireInput(wire, in, nullptr));
    want.AngleX = in.AngleX;
    want.AngleY = in.AngleY;
    want.EncodedDirection = in.EncodedDirection;
    want.WeaponSlot = in.WeaponSlot;
    for (int b = 0; b < Input::kButtonCount; ++b) want.Button(b).Update(in.IsDown(b), tick);
    t.f.Global().tick.number = tick;
    StoreInput(t.f, 0, wire);
    // Comparing whole records also catches a change to a button that should have kept its ticks.
    ASSERT_EQ(std::memcmp(&t.In(), &want, sizeof(Input)), 0) << "round " << round;
  }
}

TEST(InputWireTest, FortyBitsInStorageOrder) {
  WireInput w{10, 20, 30, 4, 0b10000001};  // aim and weapon down
  auto bytes = EncodeWireInput(w);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{10, 20, 30, 4, 0b10000001}));
  WireInput back;
  ASSERT_TRUE(DecodeWireInput(bytes, back, nullptr));
  EXPECT_EQ(back, w);
}

TEST(InputWireTest, TheByteFormIsWhatTheBitStreamWrites) {
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    WireInput w{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    BitStream s = BitStream::ForWriting(Input::kWireBytes);
    WireInput copy = w;
    copy.Serialize(s);
    ASSERT_EQ(EncodeWireInput(w), s.Bytes()) << "round " << round;
  }
}

TEST(InputWireTest, MalformedBytesKeepTheStoredRecord) {
  InputFrame t;
  t.Tick(1, 0xFF);
  Input before = t.In();
  std::mt19937 rng(7);
  // The sizes avoid 0 as well as 5, since empty input is valid and means that the player sent
  // nothing.
  for (size_t n : {1u, 2u, 4u, 6u, 16u}) {
    std::vector<uint8_t> junk(n);
    for (auto& b : junk) b = uint8_t(rng());
    std::string error;
    WireInput w;
    EXPECT_FALSE(DecodeWireInput(junk, w, &error));
    EXPECT_NE(error.find("input"), std::string::npos);
    // The tick moves on while the bytes are refused, so buttons held in tick 1 stay held and are
    // not released by a malformed packet.
    t.f.Global().tick.number = 2;
    StoreInput(t.f, 0, junk);
    EXPECT_EQ(std::memcmp(&t.In(), &before, sizeof(Input)), 0) << n;
  }
  // Any five bytes are a valid input.
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> five(5);
    for (auto& b : five) b = uint8_t(rng());
    WireInput w;
    ASSERT_TRUE(DecodeWireInput(five, w, nullptr));
    EXPECT_EQ(EncodeWireInput(w), five);
    // The direct decode reads what the general bit-stream form reads.
    BitStream s = BitStream::ForReading(five);
    WireInput streamed;
    streamed.Serialize(s);
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(w, streamed);
  }
  // No bytes: the player sent nothing, every button goes up.
  t.f.Global().tick.number = 3;
  StoreInput(t.f, 0, {});
  EXPECT_FALSE(t.In().ButtonAim.IsDown());
  EXPECT_TRUE(t.In().ButtonAim.WasReleased(3));
}

TEST(InputWireTest, PlayerIndexOutOfRangeNamesPlayer) {
  InputFrame t;
  for (int bad : {16, -1}) {
    try {
      GetPlayerInput(t.f, bad);
      FAIL();
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "player");
    }
    // The player index is checked even when there are no bytes to store.
    EXPECT_THROW(StoreInput(t.f, bad, {}), std::out_of_range);
  }
  EXPECT_NO_THROW(GetPlayerInput(t.f, 15));
}

TEST(InputRecordTest, SnapshotKeepsButtonTicks) {
  InputFrame t;
  t.Tick(5, 0b1000);
  ByteWriter w;
  t.In().Serialize(w);
  // Four single bytes come first, then eight buttons with three 4-byte ticks each, 100 bytes in
  // all.
  EXPECT_EQ(w.Bytes().size(), 4u + 8 * 12);
  Input back;
  ByteReader r(w.Bytes());
  ASSERT_TRUE(back.Deserialize(r));
  EXPECT_EQ(back.ButtonHorrorAbility.pressTick, 5);
  EXPECT_EQ(back.Hash(), t.In().Hash());
}

}  // namespace
}  // namespace ht
