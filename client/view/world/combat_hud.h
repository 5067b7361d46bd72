// The HUD's combat feedback and teammate card, bound to widgets of the HUD panel:
//   AimTarget     the crosshair: one shape per aim type, red while auto-fire has a target
//                 (changed once per change), a size punch when the watched character fires
//                 (the fired weapon's aim values), and the hit indicator when it hits
//                 someone (yellow for a head shot);
//   DamageMarker  one directional mark of the damage panel, pointing from the watched
//                 character towards where the attacker stood, fading over a second;
//   PanelDamage   the damage panel's marks: a hit on the watched character takes the first
//                 idle mark, or the oldest when all are in use;
//   FriendInfoUI  the duo card: the teammate's name, health or dying countdown, skull,
//                 portal icon, help arrows and healing ring.
// They read the verified frame and the simulation's events; nothing here writes the match.
// Fades and punches advance by elapsed time, so they last as long at any frame rate.
#pragma once

#include <string>
#include <vector>

#include "client/online/view_callbacks.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"
#include "platform/simengine/entity.h"

namespace ht {

class CanvasGroup;
class EventCharacterDoDamage;
class Frame;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;

class AimTarget final : public ViewCallbacks {
 public:
  static constexpr float kRestSize = 128;
  RectTransform* transformAim = nullptr;
  std::vector<GameObject*> targetAims;  // one shape per aim type
  std::vector<Image*> cross;
  CanvasGroup* hitIndicator = nullptr;
  RectTransform* hitIndicatorRectTransform = nullptr;
  bool targetLocked = false, targetWasLocked = false;
  int aimSelected = 0;
  std::vector<Image*> hitIndicators;
  int32_t currentWeapon = 0;  // the weapon id whose aim values drive the punch: the last fired
  Color red{1, 0.15f, 0.15f, 1}, yellow{1, 0.85f, 0.1f, 1};

  void Awake() override;
  void OnDestroy() override;
  void Setup();
  // Shows the shape of `newAimType`; one outside the list changes nothing.
  void SetAimType(int newAimType);
  void ShowHitIndicator(bool headshot);
  void OnUpdateView(SimulationRunner& game) override;

 private:
  void ShotPunch(int32_t weaponId);
  void ShowShape(int index, bool shown);
};

class PanelDamage;

class DamageMarker final : public Component {
 public:
  Image* damageMark = nullptr;
  Vector3 hitPosition;
  PanelDamage* panel = nullptr;
  float fadeSeconds = 1;  // how long a mark fades, at any frame rate

  void ShowDamage(Vector3 hitPos);
  void Stop();
  bool Fading() const { return fade_.IsRunning(); }
  // The signed angle in degrees about the world up axis from (targetPos − source) to the
  // source's forward; 0 when the two points are one (no direction to point).
  static float GetAngle(const Transform& source, Vector3 targetPos);
  float Rotation() const { return rotation_; }

 private:
  Sequence DoShowDamage();
  SequenceHandle fade_;
  float rotation_ = 0;
};

class PanelDamage final : public Component {
 public:
  static inline PanelDamage* instance = nullptr;
  std::vector<DamageMarker*> damageMarks;
  std::vector<DamageMarker*> usedMarks;  // showing, oldest first
  Color hitColor{1, 0.1f, 0.1f, 0.9f};

  void OnEnable() override;   // hears the match's damage events
  void OnDisable() override;
  void OnDestroy() override;
  void GetHit(const EventCharacterDoDamage& e);
  // Every mark stopped and hidden, and none left in use.
  void DisableDamageMarks();
  void Release(DamageMarker* mark);
};

class FriendInfoUI final : public ViewCallbacks {
 public:
  Text* nameFriend = nullptr;
  Image* backBar = nullptr;
  Image* lifeBar = nullptr;
  GameObject* skullDie = nullptr;
  GameObject* iconPortal = nullptr;
  Image* revivingCircle = nullptr;
  Text* timerDying = nullptr;
  GameObject* arrows = nullptr;
  EntityRef character;
  Color friendHealthBar{0.3f, 0.85f, 0.35f, 1}, friendTimeDying{0.95f, 0.55f, 0.1f, 1}, friendDie{0.4f, 0.4f, 0.4f, 1};

  void Setup(EntityRef teammate);
  // Binds the card to the local character's teammate in the running match's verified
  // frame (none: unbound); true when there is one.
  bool FollowLocalTeammate();
  void OnUpdateView(SimulationRunner& game) override;
  void Refresh(const Frame& verified);
  // "0:" and the seconds rounded to the nearest whole, at least two digits.
  static std::string DyingText(float seconds);
};

}  // namespace ht
