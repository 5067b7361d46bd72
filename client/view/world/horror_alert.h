// The horror widgets of the match HUD:
//   - CharacterAlertBoss: a kid's horror proximity overlay. While a horror of another
//     team is in the match a heartbeat pulses the overlay, faster and stronger the
//     nearer the nearest horror is; its tint runs from a far to a close colour and two
//     global post-processing values ("_BlackInput", "_Saturation") darken and desaturate
//     the picture. The pulse is the overlay's own per-frame step, so it ends with the
//     HUD, and the global values go back to rest (0.05, 0.4) whenever it stops.
//   - HorrorIcons: the horror's three button sprites by the horror's id.
//   - HorrorInfoUI: another horror's bar (name, time left, shock).
#pragma once

#include <string>

#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class CanvasGroup;
class GameObject;
class Image;
class Text;

class CharacterAlertBoss final : public Component {
 public:
  static constexpr float kBlackRest = 0.05f, kSaturationRest = 0.4f;
  CanvasGroup* canvasGroup = nullptr;
  float maxDistanceRange = 180;
  float currentDistance = 50;
  Image* alertVFX = nullptr;
  Text* distanceLabel = nullptr;  // what the overlay says, for a person reading the screen
  float heartbeatValue = 0;
  AnimationCurve heartbeatCurve, alertCurve;
  Color colorClose{1, 0.1f, 0.1f, 1}, colorFar{0.55f, 0.1f, 0.6f, 1};
  bool heartBeating = false;
  float beat = 0;  // where in one heartbeat the pulse is (0..1)

  // The overlay under `o` ("Vfx" image, optional "Label" text, its canvas group).
  static CharacterAlertBoss* Bind(GameObject* o);
  void SetDistance(bool enable, float distance);
  static void ResetPostpro();
  void Update() override;
  void OnDisable() override;
};

class HorrorIcons {
 public:
  Image* bossIcon = nullptr;
  Image* bossSkill = nullptr;
  Image* bossAttack = nullptr;
  void SetIcons(int32_t id);
};

class HorrorInfoUI final : public Component {
 public:
  Text* horrorName = nullptr;
  Image* timerBar = nullptr;
  Image* stunBar = nullptr;
  static HorrorInfoUI* Bind(GameObject* o);  // "Name", "TimerBar/Fill", "StunBar"
  void UpdateHorrorInfo(const std::string& nick, float rTime, float rShock);
};

}  // namespace ht
