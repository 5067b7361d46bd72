// ProjectileFake: the bullet a character view shows for one shot. It flies in a straight
// line from the muzzle towards the impact point the simulation computed (no further than
// the weapon's range), stops there, and removes itself once its trail has faded. It is only a
// picture: hits and damage are the simulation's.
//
// This is the least the character view needs of the world view's bullet: the collision
// with the predicted frame's physics and the impact effects belong to the world view.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

class ProjectileFake : public Component {
 public:
  float trailTime = 0.25f;  // seconds the trail takes to fade once the bullet stopped

  EntityRef entityRefProjectile, source;
  int idWeapon = 0, idSkinWeapon = 0;
  Vector3 origin, impactPoint, velocity;
  float speed = 0, distance = 0, impactArea = 0, gravity = 0;  // kept for the impact effects
  float lifetime = 0;  // from its trail: the flight to the impact point plus the fade
  bool moving = false, stopped = false;

  void Setup(EntityRef projectile, EntityRef shooter, int weapon, int skin, Vector3 from, Vector3 to, float speed,
             float distance, float impactArea, float gravity);
  void Update() override;

 private:
  float flown_ = 0, age_ = 0, travel_ = 0;
};

}  // namespace ht
