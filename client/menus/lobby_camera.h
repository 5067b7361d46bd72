// The menu scene's camera move into the lobby and back out of it.
//
// LobbyCameraRig (a component of the menu scene) holds what the move touches: the
// characters camera the menu looks through, the target camera that frames the selected
// kid, the matchmaking camera that travels between the two, the horror's and a duo
// partner's model anchors with their models, and the point the models hide at.
//
// LobbyCameraMove::Apply places them for one progress value p (0 the menu view, 1 the
// lobby's): t = curve(p), c = t limited to 0..1;
//   matchmaking camera position = lerp(characters camera, target camera + up × neckHeight, c),
//   its rotation and field of view the characters camera's blended towards the target's by t,
//   each model = lerp(its anchor, hide point, c), and the global shader value "_Transition" = t.
// The lobby runs it every frame, p rising by the frame time while it opens and falling by
// 1.5 times it once it closes (from wherever p stood), until p leaves -0.1..1.1.
#pragma once

#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"

namespace ht {

class Camera;
class Transform;

class LobbyCameraRig final : public Component {
 public:
  static inline LobbyCameraRig* instance = nullptr;

  Camera* charactersCam = nullptr;
  Camera* targetCam = nullptr;
  Camera* matchmakingCam = nullptr;
  Transform* geoHorror = nullptr;
  Transform* geoKidFriend = nullptr;
  Transform* geoHorrorFriend = nullptr;
  Transform* posHorrorHide = nullptr;
  Transform* modelHorror = nullptr;
  Transform* modelKidFriend = nullptr;     // absent without a duo partner
  Transform* modelHorrorFriend = nullptr;  // absent without a duo partner

  void Awake() override;
  void OnDestroy() override;

  // The menu scene's rig under `parent`: the cameras looking at the preview characters'
  // stage and the models on their anchors, the hide point behind them.
  static LobbyCameraRig* Build(Transform& parent);
};

struct LobbyCameraMove {
  // Progress to blend: an ease in and out from (0, 0) to (1, 1).
  static AnimationCurve DefaultCurve();
  // Places the rig for progress `p` (no rig: only the shader value); `neckHeight` raises
  // the target camera to the selected kid's neck.
  static void Apply(const LobbyCameraRig* rig, const AnimationCurve& curve, float p, float neckHeight);
  static constexpr float kLower = -0.1f, kUpper = 1.1f, kBackSpeed = 1.5f;
};

}  // namespace ht
