// InputSystem: turns each player's stored button edges into the input
// signals, once per tick, so that the systems acting on buttons never read
// the input themselves. Stick and camera are left to MovementSystem.
//
// Per character with a player, in entity order, at most one signal per row:
// weapon slot, crouch, heal friend, aim, horror summon, horror ability, then
// melee and ranged (press, else release). Only edges count. A weapon-slot
// press naming a slot outside the character's inventory is ignored: the byte
// comes from another client.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class InputSystem : public SystemBase {
 public:
  InputSystem() : SystemBase("InputSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
