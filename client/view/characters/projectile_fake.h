// ProjectileFake: the bullet a character view shows for one shot. It flies from the muzzle
// towards the impact point the simulation computed, tests each rendered frame's stretch of
// its path against the predicted frame's physics (bullet layers: walls, props, characters)
// and stops at the first valid obstacle, shows the weapon's impact effect there (attached
// to a character it hit, so the effect moves with it), and removes itself once its trail
// has faded. It is only a picture: hits and damage are the simulation's.
//
// It moves by the rendered frame's elapsed time (its speed and gravity are per second of
// match time, the gravity given per simulation tick as the shot event carries it), so its
// speed on screen does not depend on the frame rate. Along one stretch the hits are taken
// nearest first: its own shooter is skipped, and a killed or hidden character is passed
// through to the next hit (the wall behind it still stops the bullet). A shot whose origin
// is its impact point has no direction and ends at once. It flies only in a match or the
// tutorial, and its stopped trail still fades and goes outside them.
//
// Templates: "Projectiles/Projectile" + two-digit weapon + "Base" (or "_389" for the skin
// with its own bullet), and the impact "Projectiles/FXImpactBullet" + two-digit weapon
// (or + "_389").
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;
class GameObject;
class ParticleSystem;

// Sizes an impact's area effects; the effect object goes once its burst is over.
class ProjectileImpactArea final : public Component {
 public:
  // The effects' list takes a gone impact's storage and leaves its own to the next one.
  ProjectileImpactArea();
  ~ProjectileImpactArea() override;
  std::vector<ParticleSystem*> fxsArea;
  float lifetime = 1;  // seconds the effect stays
  void Setup(float radius);
  void Update() override;
};

class ProjectileFake : public Component {
 public:
  static constexpr int kOwnResourceSkin = 389;
  float trailTime = 0.25f;  // the trail's fade time: how long a stopped bullet stays

  GameObject* model = nullptr;  // the visible body
  EntityRef entityRefProjectile, source;
  Vector3 direction;  // units per second
  float distance = 0, impactArea = 0, gravity = 0;
  Vector3 origin;
  bool canMove = false;
  float timeLive = 0;
  int idWeapon = 0, idSkinWeapon = 0;
  // Where it stopped, when it struck something; and whether that was a character.
  bool impacted = false, hitCharacter = false;
  Vector3 impactPoint;
  GameObject* impactEffect = nullptr;

  void Setup(EntityRef projectile, EntityRef shooter, int weapon, int skin, Vector3 from, Vector3 to, float speed,
             float distance, float impactArea, float gravity);
  bool IsSetUp() const { return setUp_; }
  // The path test of one stretch (from the bullet's position, `seconds` of flight): true
  // with the bullet moved to the first valid hit.
  bool RaycastCollision(const Frame& frame, float seconds, Vector3& hitPoint, Vector3& hitNormal, EntityRef& hitEntity);
  // Each rendered frame: the flight on the running match's predicted frame, or the fade.
  void Update() override;

 private:
  void Advance(const Frame* predicted, float seconds);
  void Impact(Vector3 point, Vector3 normal, EntityRef hit);
  void Expire(float seconds);
  bool setUp_ = false;
};

}  // namespace ht
