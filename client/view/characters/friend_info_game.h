// FriendInfoGame: the name tag over a character, as far as the character view uses it:
// the view hands it its character once the character is announced. Showing the nickname,
// the friend mark and the reviving circle is the HUD's work.
#pragma once

#include "platform/engine/component.h"
#include "platform/simengine/entity.h"

namespace ht {

class FriendInfoGame final : public Component {
 public:
  EntityRef character;
  int setups = 0;
  void Setup(EntityRef entity) {
    character = entity;
    ++setups;
  }
};

}  // namespace ht
