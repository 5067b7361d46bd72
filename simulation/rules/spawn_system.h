// SpawnSystem: frees every spawn point at the start of a match, so the
// character set-up can claim them team by team.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class SpawnSystem : public SystemBase {
 public:
  SpawnSystem() : SystemBase("SpawnSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
};

}  // namespace ht
