#include "simulation/model/input.h"

#include <bit>
#include <stdexcept>
#include <utility>

#include "platform/simengine/frame.h"
#include "simulation/model/game_globals.h"

namespace ht {

namespace {
constexpr int64_t kDegreesRawPerTurn = 360 * FP::kOneRaw;  // 23592960
constexpr int64_t kDirectionStepRaw = 2286;                // radians per code, about 2 degrees
constexpr int64_t kCameraScale = 45875;                    // about 0.7 * 65536
constexpr int64_t kCameraOffset = 181LL * FP::kOneRaw * kCameraScale;

// The buttons in storage order (as Input::Button numbers them).
constexpr InputButton Input::* kButtons[Input::kButtonCount] = {
    &Input::ButtonAim,          &Input::ButtonCrouch, &Input::ButtonHealFriend,
    &Input::ButtonHorrorAbility, &Input::ButtonHorrorSummon, &Input::ButtonMelee,
    &Input::ButtonRanged,       &Input::ButtonWeapon};
constexpr auto kEveryButton = std::make_index_sequence<Input::kButtonCount>{};

// Bit b: button b is down (written out per button: every player, every tick).
template <size_t... B>
uint32_t DownButtons(const Input& in, std::index_sequence<B...>) {
  return ((uint32_t((in.*kButtons[B]).IsDown()) << B) | ...);
}
template <size_t... B>
void SetUpdateTick(Input& in, int32_t tick, std::index_sequence<B...>) {
  (((in.*kButtons[B]).updateTick = tick), ...);
}
}  // namespace

InputButton& Input::Button(int i) {
  switch (i) {
    case 0: return ButtonAim;
    case 1: return ButtonCrouch;
    case 2: return ButtonHealFriend;
    case 3: return ButtonHorrorAbility;
    case 4: return ButtonHorrorSummon;
    case 5: return ButtonMelee;
    case 6: return ButtonRanged;
    case 7: return ButtonWeapon;
  }
  throw std::out_of_range("button");
}

uint8_t Input::EncodeDirection(FPVector2 stick) {
  if (stick.X.raw == 0 && stick.Y.raw == 0) return 0;
  FP angle = FPVector2::SignedAngleRadians(FPVector2::Up(), stick);
  int64_t degrees = static_cast<int64_t>((static_cast<__int128>(angle.raw) * fp::Rad2Deg.raw) >> 16);
  int64_t d = ((degrees + kDegreesRawPerTurn) % kDegreesRawPerTurn + kDegreesRawPerTurn) %
              kDegreesRawPerTurn;
  return uint8_t(((d / 2) + FP::kOneRaw) >> 16);
}

FPVector2 Input::DecodeDirection(uint8_t code) {
  if (code == 0) return FPVector2::Zero();
  if (code == 1) return FPVector2::Up();
  return FPVector2::Rotate(FPVector2::Up(), FP::FromRaw(int64_t(code - 1) * kDirectionStepRaw));
}

uint8_t Input::EncodeCameraAngle(FP degrees) {
  return uint8_t(uint64_t((degrees.raw * kCameraScale + kCameraOffset) >> 32) & 0xFF);
}

FP Input::DecodeCameraAngle(uint8_t byte) { return FP::FromRaw(kCameraAngles[byte]); }

void Input::SetFullRotation(FPVector2 degrees) {
  if (degrees.X.raw == 0 && degrees.Y.raw == 0) {
    AngleX = AngleY = 0;
    return;
  }
  AngleX = EncodeCameraAngle(degrees.X);
  AngleY = EncodeCameraAngle(degrees.Y);
}

void WireInput::Serialize(BitStream& s) {
  s.Serialize(AngleX);
  s.Serialize(AngleY);
  s.Serialize(EncodedDirection);
  s.Serialize(WeaponSlot);
  for (int b = 0; b < Input::kButtonCount; ++b) {
    bool down = IsDown(b);
    s.Serialize(down);
    if (s.Reading()) SetDown(b, down);
  }
}

// The wire form is byte-aligned: four whole bytes, then one byte whose bit i
// (least significant first, as the bit stream packs them) is button i. So a
// record is written and a right-sized one read byte by byte, skipping the
// general bit stream (every player's input is decoded every tick); reading
// cannot fail past the size check.
std::vector<uint8_t> EncodeWireInput(const WireInput& in) {
  static_assert(Input::kWireBytes == 5 && Input::kButtonCount == 8);
  return {in.AngleX, in.AngleY, in.EncodedDirection, in.WeaponSlot, in.buttonsDown};
}

void EncodeWireInput(const WireInput& in, std::vector<uint8_t>& into) {
  static_assert(Input::kWireBytes == 5);
  into.resize(Input::kWireBytes);
  into[0] = in.AngleX;
  into[1] = in.AngleY;
  into[2] = in.EncodedDirection;
  into[3] = in.WeaponSlot;
  into[4] = in.buttonsDown;
}

bool DecodeWireInput(std::span<const uint8_t> bytes, WireInput& out, std::string* error) {
  if (bytes.size() != size_t(Input::kWireBytes)) {
    if (error)
      *error = "input: " + std::to_string(bytes.size()) + " bytes, expected " +
               std::to_string(Input::kWireBytes);
    return false;
  }
  out.AngleX = bytes[0];
  out.AngleY = bytes[1];
  out.EncodedDirection = bytes[2];
  out.WeaponSlot = bytes[3];
  out.buttonsDown = bytes[4];
  return true;
}

Input& GetPlayerInput(Frame& f, int player) {
  if (player < 0 || player >= GameGlobals::kPlayers) throw std::out_of_range("player");
  return f.GameGlobals<GameGlobals>().input[size_t(player)];
}

const Input& GetPlayerInput(const Frame& f, int player) {
  // The engine gives the game's global block only through a writable frame; this reads it.
  return GetPlayerInput(const_cast<Frame&>(f), player);
}

void StoreInput(Frame& f, int player, std::span<const uint8_t> wire) {
  Input& stored = GetPlayerInput(f, player);
  WireInput in;
  if (!wire.empty() && !DecodeWireInput(wire, in, nullptr)) return;
  stored.AngleX = in.AngleX;
  stored.AngleY = in.AngleY;
  stored.EncodedDirection = in.EncodedDirection;
  stored.WeaponSlot = in.WeaponSlot;
  // Each button's InputButton::Update: most keep their state from tick to
  // tick, and then only the update tick moves; the few that went down or up
  // record their press or release.
  const int32_t tick = f.Number();
  const uint32_t wasDown = DownButtons(stored, kEveryButton);
  for (uint32_t turned = wasDown ^ in.buttonsDown; turned != 0; turned &= turned - 1) {
    const int b = std::countr_zero(turned);
    InputButton& button = stored.*kButtons[b];
    (in.IsDown(b) ? button.pressTick : button.releaseTick) = tick;
  }
  SetUpdateTick(stored, tick, kEveryButton);
}

}  // namespace ht
