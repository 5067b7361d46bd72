// AIQueryInjectionSystem: the bots' physics queries, handed to the physics step ahead.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class AIQueryInjectionSystem : public SystemBase {
 public:
  AIQueryInjectionSystem() : SystemBase("AIQueryInjectionSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
