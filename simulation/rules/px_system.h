// PxSystem: the special coin. One coin, drawn at random, stays on the map;
// every character may take it once.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class PxSystem : public SystemBase, public ISignalOnPx {
 public:
  PxSystem() : SystemBase("PxSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnPx(Frame& f, EntityRef character, EntityRef interactable) override;

  // Whether the character has already taken this coin.
  static bool CheckContain(Frame& f, EntityRef character, EntityRef coin);
};

}  // namespace ht
