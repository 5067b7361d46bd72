#include "simulation/rules/input_system.h"

#include "simulation/model/character_fields.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/signals.h"

namespace ht {

namespace {

enum Edge : uint32_t {
  kPressWeapon = 1u << 0,
  kPressCrouch = 1u << 1,
  kPressHealFriend = 1u << 2,
  kPressAim = 1u << 3,
  kPressHorrorSummon = 1u << 4,
  kPressHorrorAbility = 1u << 5,
  kPressMelee = 1u << 6,
  kReleaseMelee = 1u << 7,
  kPressRanged = 1u << 8,
  kReleaseRanged = 1u << 9,
};

// The buttons' WasPressed / WasReleased at `tick` as one set of Edge bits.
// A press needs the tick above 0, and then is a press at this tick.
uint32_t EdgesAt(const Input& in, int32_t tick) {
  auto released = [tick](const InputButton& b, Edge bit) {
    return b.releaseTick == tick && tick > b.pressTick ? uint32_t(bit) : 0u;
  };
  const uint32_t releases =
      released(in.ButtonMelee, kReleaseMelee) | released(in.ButtonRanged, kReleaseRanged);
  if (tick <= 0) return releases;
  auto pressed = [tick](const InputButton& b, Edge bit) {
    return b.pressTick == tick ? uint32_t(bit) : 0u;
  };
  return releases | pressed(in.ButtonWeapon, kPressWeapon) | pressed(in.ButtonCrouch, kPressCrouch) |
         pressed(in.ButtonHealFriend, kPressHealFriend) | pressed(in.ButtonAim, kPressAim) |
         pressed(in.ButtonHorrorSummon, kPressHorrorSummon) |
         pressed(in.ButtonHorrorAbility, kPressHorrorAbility) |
         pressed(in.ButtonMelee, kPressMelee) | pressed(in.ButtonRanged, kPressRanged);
}

// The handlers of a character's edges, in their fixed order. Apart from the
// walk: most characters have no edge in a tick.
[[gnu::noinline]] void Dispatch(Frame& f, EntityRef character, uint32_t edges, uint8_t weaponSlot) {
  // Any slot number: the weapon rules end attacks and an unfinished heal
  // first and check the number against the inventory themselves.
  if (edges & kPressWeapon)
    f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, character, weaponSlot);
  if (edges & kPressCrouch) f.Signal(&ISignalOnInputPressCrouch::OnInputPressCrouch, character);
  if (edges & kPressHealFriend)
    f.Signal(&ISignalOnInputPressHealFriend::OnInputPressHealFriend, character);
  if (edges & kPressAim) f.Signal(&ISignalOnInputPressAim::OnInputPressAim, character);
  if (edges & kPressHorrorSummon)
    f.Signal(&ISignalOnInputPressHorrorSummon::OnInputPressHorrorSummon, character);
  if (edges & kPressHorrorAbility)
    f.Signal(&ISignalOnInputPressHorrorAbility::OnInputPressHorrorAbility, character);
  if (edges & kPressMelee)
    f.Signal(&ISignalOnInputPressAttackMelee::OnInputPressAttackMelee, character, QBoolean(true));
  else if (edges & kReleaseMelee)
    f.Signal(&ISignalOnInputPressAttackMelee::OnInputPressAttackMelee, character, QBoolean(false));
  if (edges & kPressRanged)
    f.Signal(&ISignalOnInputPressAttackRanged::OnInputPressAttackRanged, character, QBoolean(true));
  else if (edges & kReleaseRanged)
    f.Signal(&ISignalOnInputPressAttackRanged::OnInputPressAttackRanged, character,
             QBoolean(false));
}

}  // namespace

void InputSystem::Update(Frame& f) {
  const int32_t tick = f.Number();
  const auto& inputs = f.GameGlobals<GameGlobals>().input;
  ForEachKept<const CharacterFields>(f, [&](EntityRef character, const CharacterFields& c) {
    if (!c.Player.IsValid() || c.Player.Index() >= GameGlobals::kPlayers) return;
    // This tick's edges, all read before any handler runs: handlers may
    // change the state, never this tick's input. Most characters have none.
    const Input& input = inputs[size_t(c.Player.Index())];
    const uint32_t edges = EdgesAt(input, tick);
    if (edges != 0) Dispatch(f, character, edges, input.WeaponSlot);
  });
}

}  // namespace ht
