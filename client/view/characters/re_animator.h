// ReAnimator: restarts a model's IK master by switching its object off and on across two
// frame ends, which runs the master's disable and enable hooks afresh. A restarter on the
// master's own object (or below it) runs the restart on the app object, since switching
// the object off would otherwise end the restart half-way.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ht {

class GameObject;
class IkMaster;

class ReAnimator final : public Component {
 public:
  IkMaster* ikMaster = nullptr;
  bool reAnimating = false;

  void Reset();

 private:
  static Sequence Restart(Ref<ReAnimator> self, Ref<GameObject> master);
};

}  // namespace ht
