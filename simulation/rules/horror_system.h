// HorrorSystem: the horror's hit checks.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class HorrorSystem : public SystemBase {
 public:
  HorrorSystem() : SystemBase("HorrorSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
