// PxSystem: the special coin.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class PxSystem : public SystemBase, public ISignalOnPx {
 public:
  PxSystem() : SystemBase("PxSystem") {}
  void Update(Frame& f) override;
  void OnPx(Frame& f, EntityRef character, EntityRef interactable) override;
};

}  // namespace ht
