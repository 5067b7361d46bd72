#include "client/view/characters/projectile_fake.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"

namespace ht {

void ProjectileFake::Setup(EntityRef projectile, EntityRef shooter, int weapon, int skin, Vector3 from, Vector3 to,
                           float speedValue, float distanceValue, float area, float gravityValue) {
  entityRefProjectile = projectile;
  source = shooter;
  idWeapon = weapon;
  idSkinWeapon = skin;
  origin = from;
  impactPoint = to;
  speed = speedValue;
  distance = distanceValue;
  impactArea = area;
  gravity = gravityValue;
  transform().SetPosition(origin);
  const float length = Vector3::Distance(origin, impactPoint);
  const Vector3 direction = length > 0 ? (impactPoint - origin) * (1 / length) : Vector3::Zero();
  velocity = direction * speed;
  // The bullet goes no further than the impact point, nor past the weapon's range.
  travel_ = distance > 0 ? std::min(length, distance) : length;
  lifetime = (speed > 0 ? travel_ / speed : 0) + trailTime;
  flown_ = age_ = 0;
  moving = true;
  stopped = false;
}

void ProjectileFake::Update() {
  if (!moving) return;
  const float dt = Time::DeltaTime();
  age_ += dt;
  if (!stopped) {
    flown_ = std::min(flown_ + speed * dt, travel_);
    const float t = speed > 0 ? flown_ / speed : 0;
    transform().SetPosition(origin + velocity * t);
    if (flown_ >= travel_) stopped = true;
  }
  if (age_ >= lifetime) {
    moving = false;
    Object::Destroy(gameObject());
  }
}

}  // namespace ht
