// AIAimSystem: where a bot looks. Every tick of a started match it turns each
// acting bot's character and writes its view rotation (fullRotation, as a
// player's camera would) so the weapon rules aim from it: at a visible enemy
// while armed, around during a look-around, else along the agent's path. A
// horror bot in the tutorial faces its goal.
#pragma once

#include <memory>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/system.h"

namespace ht {

struct CharacterFields;
struct IABehaviour;

// The last turns the system worked out per entity slot, with all they were
// worked out from (ai_aim_system.cpp): the match's own, going with it.
struct KeptAimTurns;

class AIAimSystem : public SystemBase {
 public:
  AIAimSystem();
  ~AIAimSystem() override;
  void Update(Frame& f) override;
  // The look-around: a one-second turn toward a drawn direction, held until
  // 4 s have passed.
  static void LookTargetBehaviour(Frame& f, EntityRef character, CharacterFields& c,
                                  IABehaviour& b, Transform3D& t);

  // Whether a view at yaw `from` turning toward Euler(pitch, yaw, roll), as
  // EulerYaw reads that rotation back, turns by more than half a circle (the
  // view's yaw is then brought into range first). A turn about y alone with
  // from and yaw in [0, 360) is told without the rotation, from how far
  // below its yaw the read-back can lie, unless it is that near the border.
  static bool TurnWrapsAround(FP from, FP pitch, FP yaw, FP roll);
  // EulerYaw of Euler(0, yaw, 0) for a yaw in [0, 360) (raw degrees) lies
  // in [yaw - kYawReadBackBelowRaw, yaw]: found over every such yaw.
  static constexpr int64_t kYawReadBackBelowRaw = 16959;

 private:
  std::unique_ptr<KeptAimTurns> kept_;
};

}  // namespace ht
