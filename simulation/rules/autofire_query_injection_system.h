// AutofireQueryInjectionSystem: automatic fire and aim queries, handed to the physics step ahead.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class AutofireQueryInjectionSystem : public SystemBase {
 public:
  AutofireQueryInjectionSystem() : SystemBase("AutofireQueryInjectionSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
