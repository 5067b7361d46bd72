// CharacterVFXManager: the character's effect manager, as far as the model state uses it:
// the ally flag and stun height it is given, and the freeze and defrost calls it hears.
#pragma once

#include "platform/engine/component.h"

namespace ht {

class CharacterVFXManager final : public Component {
 public:
  bool isAlly = false;
  float stunOffset = 2.188f;
  int freezeCount = 0, defrostCount = 0;  // FreezeKid / Defrost calls
  void FreezeKid() { ++freezeCount; }
  void Defrost() { ++defrostCount; }
};

}  // namespace ht
