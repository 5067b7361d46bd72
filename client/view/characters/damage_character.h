// DamageCharacter: the floating damage numbers over a character that the watched character
// hit. It sits on every character's view with a small pool of number texts used in turn;
// hits that come while a number starts wait in a queue and come out one a frame, in order.
// A number rises along its own direction slot (spread by `distribution`), a head shot
// larger with its mark and farther out, and fades by its curves over `animTime` seconds.
// While a number shows the object faces the way the follow camera faces. Nothing is shown
// for a killed target. It reads the verified frame and writes nothing.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "client/foundation/hub_scope.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"
#include "platform/simengine/entity.h"

namespace ht {

class EntityView;
class GameObject;

// One number text of the pool (a 3D text in the scene).
class DamageNumber final : public Component {
 public:
  std::string text;
  Color color = Color::White();
  GameObject* headShotMark = nullptr;  // the text's first child
};

class DamageCharacter final : public ViewCallbacks {
 public:
  struct DamageInfo {
    float damange = 0;
    bool headShot = false;
  };
  EntityView* entityView = nullptr;
  std::vector<DamageNumber*> listDamageTexts;
  int currentId = 0;
  bool isShowing = false;
  std::deque<DamageInfo> listDamageAmounts;
  Color normalHitColor = Color::White(), headShotColor{1, 0.85f, 0.1f, 1};
  AnimationCurve gravityCurve = AnimationCurve::Linear(0, 0, 1, 0.3f);
  AnimationCurve alphaCurve = AnimationCurve::Linear(0, 1, 1, 0);
  AnimationCurve distance = AnimationCurve::Linear(0, 0.5f, 1, 1.2f);
  AnimationCurve headshotDistance = AnimationCurve::Linear(0, 0.7f, 1, 1.6f);
  float distribution = 4;
  float animTime = 0.8f;
  std::vector<bool> slots;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Setup();
  void ShowDamageInfo(DamageInfo info);
  int availableSlot();
  // Where a number of `damage` stands at normalised time u in slot `slot` (r: its jitter).
  Vector3 NumberPosition(int slot, float r, float u, float damage, bool headShot) const;

 private:
  Sequence NumberVFX(DamageNumber* number, int id, float damage, bool headShot);
  Sequence WaitForNextDamage();
  void DoUpdate();
  HubScope hub_;
};

}  // namespace ht
