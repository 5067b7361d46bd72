// MasterDataSystem: loads the match set-up record and the catalogue into the master data.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class MasterDataSystem : public SystemBase {
 public:
  MasterDataSystem() : SystemBase("MasterDataSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
