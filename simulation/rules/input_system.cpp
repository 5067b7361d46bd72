#include "simulation/rules/input_system.h"

#include "simulation/model/character_fields.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"
#include "simulation/model/signals.h"

namespace ht {

namespace {

bool SlotInInventory(Frame& f, EntityRef character, int32_t slot) {
  const CharacterFields* c = f.Get<CharacterFields>(character);
  return c && f.ResolveList(c->inventorySlots()).InRange(slot);
}

}  // namespace

void InputSystem::Update(Frame& f) {
  const int32_t tick = f.Number();
  for (EntityRef character : f.Filter<CharacterFields>()) {
    const CharacterFields* c = f.Get<CharacterFields>(character);
    if (!c || !c->Player.IsValid() || c->Player.Index() >= GameGlobals::kPlayers) continue;
    // A copy: handlers may change the state, never this tick's input.
    const Input input = GetPlayerInput(f, c->Player.Index());

    if (input.ButtonWeapon.WasPressed(tick) && SlotInInventory(f, character, input.WeaponSlot))
      f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, character,
               input.WeaponSlot);
    if (input.ButtonCrouch.WasPressed(tick))
      f.Signal(&ISignalOnInputPressCrouch::OnInputPressCrouch, character);
    if (input.ButtonHealFriend.WasPressed(tick))
      f.Signal(&ISignalOnInputPressHealFriend::OnInputPressHealFriend, character);
    if (input.ButtonAim.WasPressed(tick))
      f.Signal(&ISignalOnInputPressAim::OnInputPressAim, character);
    if (input.ButtonHorrorSummon.WasPressed(tick))
      f.Signal(&ISignalOnInputPressHorrorSummon::OnInputPressHorrorSummon, character);
    if (input.ButtonHorrorAbility.WasPressed(tick))
      f.Signal(&ISignalOnInputPressHorrorAbility::OnInputPressHorrorAbility, character);
    if (input.ButtonMelee.WasPressed(tick))
      f.Signal(&ISignalOnInputPressAttackMelee::OnInputPressAttackMelee, character,
               QBoolean(true));
    else if (input.ButtonMelee.WasReleased(tick))
      f.Signal(&ISignalOnInputPressAttackMelee::OnInputPressAttackMelee, character,
               QBoolean(false));
    if (input.ButtonRanged.WasPressed(tick))
      f.Signal(&ISignalOnInputPressAttackRanged::OnInputPressAttackRanged, character,
               QBoolean(true));
    else if (input.ButtonRanged.WasReleased(tick))
      f.Signal(&ISignalOnInputPressAttackRanged::OnInputPressAttackRanged, character,
               QBoolean(false));
  }
}

}  // namespace ht
