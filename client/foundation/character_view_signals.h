// Announcements of character views. The character view (PlayerView, in the character
// presentation layer above) raises them; foundation components such as the light manager
// hear them without depending on that layer.
#pragma once

#include "platform/engine/signal.h"

namespace ht {

class PlayerView;

struct CharacterViewSignals {
  static inline Signal<PlayerView*> OnLocalPlayerInstantiated;
  static inline Signal<PlayerView*> OnOtherPlayerInstantiated;
};

}  // namespace ht
