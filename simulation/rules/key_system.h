// KeySystem: keys and locks.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class KeySystem : public SystemBase,
                  public ISignalOnGetKey,
                  public ISignalOnUseKey,
                  public ISignalOnAutoDestruct {
 public:
  KeySystem() : SystemBase("KeySystem") {}
  void Update(Frame& f) override;
  void OnGetKey(Frame& f, EntityRef character, EntityRef interactable) override;
  void OnUseKey(Frame& f, EntityRef character, EntityRef interactable) override;
  void OnAutoDestruct(Frame& f, EntityRef interactable) override;
};

}  // namespace ht
