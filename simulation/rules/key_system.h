// KeySystem: coloured keys, the locked doors they open, and the groups of
// items of which only one may be taken.
//
// At the start one key of each colour, drawn at random, stays on the map.
// A character carries at most one key: one that already carries a key
// cannot take another, which stays on the map for anyone. A locked door of the key's colour takes the key and opens.
#pragma once

#include <vector>

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class KeySystem : public SystemBase,
                  public ISignalOnGetKey,
                  public ISignalOnUseKey,
                  public ISignalOnAutoDestruct {
 public:
  KeySystem() : SystemBase("KeySystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnGetKey(Frame& f, EntityRef character, EntityRef interactable) override;
  void OnUseKey(Frame& f, EntityRef character, EntityRef interactable) override;
  void OnAutoDestruct(Frame& f, EntityRef interactable) override;

  static bool CheckIndexInList(int32_t colorId, const std::vector<int32_t>& list);
};

}  // namespace ht
