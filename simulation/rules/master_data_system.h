// MasterDataSystem: holds its place in the system list, ahead of every
// system that reads the match set-up.
//
// The set-up itself (record, catalogue, interactables table) belongs to the
// simulation: it is built from the content and the running map before the
// first tick, whether the match starts fresh or from a restored frame, and
// installed into MasterData at the start of every tick (the game definition
// wires this up), so there is nothing left to load here.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class MasterDataSystem : public SystemBase {
 public:
  MasterDataSystem() : SystemBase("MasterDataSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
