// InputSystem: turns the stored button edges into input signals.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class InputSystem : public SystemBase {
 public:
  InputSystem() : SystemBase("InputSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
