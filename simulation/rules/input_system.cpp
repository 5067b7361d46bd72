#include "simulation/rules/input_system.h"

#include "simulation/model/character_fields.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"
#include "simulation/model/signals.h"

namespace ht {

void InputSystem::Update(Frame& f) {
  const int32_t tick = f.Number();
  for (EntityRef character : f.Filter<CharacterFields>()) {
    const CharacterFields* c = f.Get<CharacterFields>(character);
    if (!c || !c->Player.IsValid() || c->Player.Index() >= GameGlobals::kPlayers) continue;
    // A copy: handlers may change the state, never this tick's input.
    const Input input = GetPlayerInput(f, c->Player.Index());

    // Any slot number: the weapon rules end attacks and an unfinished heal
    // first and check the number against the inventory themselves.
    if (input.ButtonWeapon.WasPressed(tick))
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
