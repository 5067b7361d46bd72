// How a match ended and what a pick-up was: 16-bit flag sets, carried by
// events and by the end-of-match signal.
#pragma once

#include <cstdint>

namespace ht {

enum class EndGameType : uint16_t {
  None = 0,
  KillMe = 1,
  KillLast = 2,
  EnterPortal = 4,
  FinishTime = 8,
};

enum class PickItemType : uint16_t {
  None = 0,
  Weapon = 1,
  Chest = 2,
  POC = 4,
  Apple = 8,
  HealKit = 16,
  Ammo = 32,
};

}  // namespace ht
