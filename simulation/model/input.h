// The per-player, per-tick input record: stick direction, camera angles, the
// chosen weapon slot and eight buttons, with its 40-bit wire form and the
// press/release edges kept per tick.
//
// On the wire an Input is AngleX, AngleY, EncodedDirection, WeaponSlot (8 bits
// each) and one bit per button (1 = down) in storage order: 5 bytes. In the
// tick state each button keeps the ticks of its last press, last release and
// last update; storing a tick's wire input turns the down/up states into
// edges, so a button held over several ticks is pressed only in its first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/simengine/bit_stream.h"
#include "platform/simengine/byte_stream.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/state_record.h"

namespace ht {

class Frame;

// The buttons as flags, in their declaration order (for printing only).
enum class InputButtons : uint8_t {
  ButtonWeapon = 1,
  ButtonMelee = 2,
  ButtonRanged = 4,
  ButtonCrouch = 8,
  ButtonAim = 16,
  ButtonHorrorSummon = 32,
  ButtonHorrorAbility = 64,
  ButtonHealFriend = 128,
};

// One stored button. All-zero: never pressed nor released.
struct InputButton {
  int32_t pressTick = 0;
  int32_t releaseTick = 0;
  int32_t updateTick = 0;

  bool IsDown() const { return pressTick > releaseTick; }
  bool WasPressed(int32_t tick) const { return pressTick == tick && pressTick > 0; }
  bool WasReleased(int32_t tick) const { return releaseTick == tick && releaseTick > pressTick; }
  // Takes this tick's down state: going down when up records the press,
  // going up when down records the release; the update tick always moves.
  void Update(bool down, int32_t tick) {
    if (down && !IsDown()) pressTick = tick;
    else if (!down && IsDown()) releaseTick = tick;
    updateTick = tick;
  }

  template <class V>
  void Stream(V& v) {
    HT_FIELD(pressTick);
    HT_FIELD(releaseTick);
    HT_FIELD(updateTick);
  }
  HT_STATE_RECORD(InputButton, 1021);
};

// The camera angle of each byte in raw fixed point: byte * 2^32 / 45875
// (about 0.7 * 65536) less 180 degrees.
inline constexpr auto kCameraAngles = [] {
  std::array<int64_t, 256> angles{};
  for (int byte = 0; byte < 256; ++byte)
    angles[size_t(byte)] = (int64_t(byte) << 32) / 45875 - 180LL * FP::kOneRaw;
  return angles;
}();

struct Input {
  static constexpr int kWireBytes = 5;
  static constexpr int kButtonCount = 8;

  uint8_t AngleX = 0;
  uint8_t AngleY = 0;
  uint8_t EncodedDirection = 0;
  uint8_t WeaponSlot = 0;
  InputButton ButtonAim;
  InputButton ButtonCrouch;
  InputButton ButtonHealFriend;
  InputButton ButtonHorrorAbility;
  InputButton ButtonHorrorSummon;
  InputButton ButtonMelee;
  InputButton ButtonRanged;
  InputButton ButtonWeapon;

  // Stick direction (code 0 = no direction, 1..180 in 2-degree steps from up).
  FPVector2 Direction() const { return DecodeDirection(EncodedDirection); }
  void SetDirection(FPVector2 stick) { EncodedDirection = EncodeDirection(stick); }
  // Camera angles in degrees (x horizontal, y vertical).
  FPVector2 FullRotation() const { return DecodeCamera(AngleX, AngleY); }
  void SetFullRotation(FPVector2 degrees);

  // The buttons in storage order (alphabetical).
  InputButton& Button(int i);
  const InputButton& Button(int i) const { return const_cast<Input*>(this)->Button(i); }

  static uint8_t EncodeDirection(FPVector2 stick);
  static FPVector2 DecodeDirection(uint8_t code);
  static uint8_t EncodeCameraAngle(FP degrees);
  static FP DecodeCameraAngle(uint8_t byte);
  // Every tick decodes every character's camera: a table of the 256 angles.
  static FPVector2 DecodeCamera(uint8_t x, uint8_t y) {
    if (x == 0 && y == 0) return FPVector2::Zero();
    return {FP::FromRaw(kCameraAngles[x]), FP::FromRaw(kCameraAngles[y])};
  }

  template <class V>
  void Stream(V& v) {
    HT_FIELD(AngleX);
    HT_FIELD(AngleY);
    HT_FIELD(EncodedDirection);
    HT_FIELD(WeaponSlot);
    HT_FIELD(ButtonAim);
    HT_FIELD(ButtonCrouch);
    HT_FIELD(ButtonHealFriend);
    HT_FIELD(ButtonHorrorAbility);
    HT_FIELD(ButtonHorrorSummon);
    HT_FIELD(ButtonMelee);
    HT_FIELD(ButtonRanged);
    HT_FIELD(ButtonWeapon);
  }
  HT_STATE_RECORD(Input, 1031);
};
static_assert(PlainStateData<Input>);

// What travels on the wire: the four bytes and each button's down state.
struct WireInput {
  uint8_t AngleX = 0;
  uint8_t AngleY = 0;
  uint8_t EncodedDirection = 0;
  uint8_t WeaponSlot = 0;
  uint8_t buttonsDown = 0;  // bit i = button i in storage order

  bool IsDown(int button) const { return (buttonsDown >> button) & 1; }
  void SetDown(int button, bool down) {
    buttonsDown = uint8_t(down ? buttonsDown | (1u << button) : buttonsDown & ~(1u << button));
  }
  void Serialize(BitStream& s);
  friend bool operator==(const WireInput&, const WireInput&) = default;
};

std::vector<uint8_t> EncodeWireInput(const WireInput& in);
// The same bytes written over `into` (a client polls one every frame: its storage is kept).
void EncodeWireInput(const WireInput& in, std::vector<uint8_t>& into);
// False with `error` set when the bytes are not exactly one wire input.
bool DecodeWireInput(std::span<const uint8_t> bytes, WireInput& out, std::string* error);

// Stores a player's wire input into the tick's input array (the engine's
// per-tick hook). No bytes mean the player sent nothing: every button up, no
// stick, no camera. Malformed bytes leave the stored record as it was.
// Throws std::out_of_range naming "player" for an index of 16 or more.
void StoreInput(Frame& f, int player, std::span<const uint8_t> wire);
// The stored input of a player index (same range rule).
Input& GetPlayerInput(Frame& f, int player);
const Input& GetPlayerInput(const Frame& f, int player);

}  // namespace ht
