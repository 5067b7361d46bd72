/*
 * Setup arms the bullet, and Update then sends it to Advance while canMove holds and to Expire
 * once it does not. Advance casts along the coming stretch with RaycastCollision before moving,
 * and a hit goes to Impact, which places the effect and leaves the fade to later updates. The
 * simulation counts in fixed point and the scene in floats, so positions are converted on both
 * sides of the cast.
 */
#include "client/view/characters/projectile_fake.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/foundation/app_phase.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

namespace {
// Raw is the value times 65536, rounded to nearest: 1.5 gives 98304 and 0.1 gives 6554.
FP ToFP(float v) { return FP::FromRaw(int64_t(std::llround(double(v) * 65536.0))); }
FPVector3 ToFP(Vector3 v) { return {ToFP(v.x), ToFP(v.y), ToFP(v.z)}; }
Vector3 ToVector(const FPVector3& v) {
  return {float(v.X.raw) / 65536.0f, float(v.Y.raw) / 65536.0f, float(v.Z.raw) / 65536.0f};
}
float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A bullet's hits along one stretch, nearest first; kept between calls so a warm flight
// allocates nothing.
std::vector<Hit3D>& Scratch() {
  // One list shared by the bullets: clear it before use, and finish with it before another cast
  // starts.
  static std::vector<Hit3D> hits;
  return hits;
}
}  // namespace

ProjectileImpactArea::ProjectileImpactArea() : fxsArea(RecycledStorage<std::vector<ParticleSystem*>>::Take()) {}
ProjectileImpactArea::~ProjectileImpactArea() {
  // The list only points at the effects, so emptying it destroys none; handed on unemptied, it
  // would pass these pointers to the next impact.
  fxsArea.clear();
  RecycledStorage<std::vector<ParticleSystem*>>::Keep(std::move(fxsArea));
}

void ProjectileImpactArea::Setup(float radius) {
  for (ParticleSystem* fx : fxsArea) {
    if (fx == nullptr) continue;
    fx->startSize = 2 * radius;
    fx->Play();
  }
}

void ProjectileImpactArea::Update() {
  lifetime -= Time::DeltaTime();
  if (lifetime <= 0) Object::Destroy(gameObject());
}

void ProjectileFake::Setup(EntityRef projectile, EntityRef shooter, int weapon, int skin, Vector3 from, Vector3 to,
                           float speed, float distanceValue, float area, float gravityValue) {
  entityRefProjectile = projectile;
  source = shooter;
  idWeapon = weapon;
  idSkinWeapon = skin;
  origin = from;
  distance = distanceValue;
  impactArea = area;
  gravity = gravityValue;
  transform().SetPosition(origin);
  const Vector3 towards = to - from;
  const float length = Length(towards);
  // Scaling by speed / length turns the offset into a velocity: 10 units along z at speed 50 give
  // a factor of 5 and (0, 0, 50). The test keeps a zero length out of the division.
  direction = length > 0 ? towards * (speed / length) : Vector3::Zero();
  timeLive = trailTime;
  impacted = hitCharacter = false;
  setUp_ = true;
  canMove = true;
  // A shot with nowhere to go (its origin is its impact) ends where it starts.
  if (length <= 0 || speed <= 0) {
    canMove = false;
    if (model != nullptr) model->SetActive(false);
  }
}

void ProjectileFake::Update() {
  if (!setUp_) return;
  const float dt = Time::DeltaTime();
  if (!canMove) {
    Expire(dt);
    return;
  }
  if (!AppPhaseSource::InMatch()) return;
  SimulationRunner* game = SimulationRunner::running;
  // With no running game there is nothing to cast against, and the bullet flies untested until its
  // distance is used up.
  Advance(game != nullptr ? game->PredictedFrame() : nullptr, dt);
}

void ProjectileFake::Expire(float seconds) {
  timeLive -= seconds;
  if (timeLive <= 0) {
    // Cleared so that an Update arriving before the object is gone does nothing. With 0.25 s of
    // trail and frames of 0.1 s, the third fade step gets here.
    setUp_ = false;
    Object::Destroy(gameObject());
  }
}

void ProjectileFake::Advance(const Frame* predicted, float seconds) {
  Vector3 point, normal;
  EntityRef hit;
  if (predicted != nullptr && RaycastCollision(*predicted, seconds, point, normal, hit)) {
    Impact(point, normal, hit);
    return;
  }
  // Same direction and seconds as the cast above; gravity bends the direction only afterwards, so
  // the stretch flown is the stretch tested.
  transform().SetPosition(transform().position() + direction * seconds);
  // The shot's gravity is a pull per simulation tick; applied per second of flight here.
  const float tick = predicted != nullptr && predicted->DeltaTime().raw > 0 ? float(predicted->DeltaTime().raw) / 65536.0f
                                                                            : 1.0f / 60.0f;
  // With ticks of 1/60 s, a frame of 1/30 s spans two, so a gravity of 0.5 takes 1 unit per second
  // off the vertical speed.
  direction = direction + Vector3{0, -gravity * (seconds / tick), 0};
  // Measured straight from the origin after the move, so the bullet can pass the limit by part of
  // a frame's stretch. Ending this way shows no impact effect.
  if (Vector3::Distance(origin, transform().position()) >= distance) {
    canMove = false;
    if (model != nullptr) model->SetActive(false);
  }
}

bool ProjectileFake::RaycastCollision(const Frame& frame, float seconds, Vector3& hitPoint, Vector3& hitNormal,
                                      EntityRef& hitEntity) {
  const Vector3 from = transform().position();
  const Vector3 to = from + direction * seconds;
  if (from == to) return false;
  const auto& setup = MasterData::gameExtraData();
  const int32_t mask = setup.layerSetup.bulletLayermask;
  std::vector<Hit3D>& hits = Scratch();
  hits.clear();
  for (const Hit3D& h : Physics3D::LineCastAll(frame, ToFP(from), ToFP(to), mask, kHitAllDetailed)) hits.push_back(h);
  // The loop takes the first hit that counts, so it relies on this order: with the shooter at 0.5,
  // a killed character at 4 and a wall at 7, the wall is returned.
  std::sort(hits.begin(), hits.end(), [](const Hit3D& a, const Hit3D& b) { return a.castDistance.raw < b.castDistance.raw; });
  for (const Hit3D& h : hits) {
    if (h.IsStatic()) {
      hitPoint = ToVector(h.point);
      hitNormal = ToVector(h.normal);
      hitEntity = EntityRef::None();
      transform().SetPosition(hitPoint);
      return true;
    }
    const CharacterFields* c = frame.Get<CharacterFields>(h.entity);
    // An entity without CharacterFields does not stop the bullet either.
    if (c == nullptr || h.entity == source) continue;
    // A killed or hidden character is no obstacle: the bullet goes on to what lies behind.
    if (c->isKilled || c->isHide) continue;
    hitPoint = ToVector(h.point);
    hitNormal = ToVector(h.normal);
    hitEntity = h.entity;
    transform().SetPosition(hitPoint);
    return true;
  }
  return false;
}

void ProjectileFake::Impact(Vector3 point, Vector3 normal, EntityRef hit) {
  canMove = false;
  impacted = true;
  hitCharacter = hit.IsValid();
  impactPoint = point;
  if (model != nullptr) model->SetActive(false);
  // Written in place: a fight strikes something every few frames.
  char pathText[64];
  const auto written = idSkinWeapon == kOwnResourceSkin
                           ? fmt::format_to_n(pathText, sizeof pathText, "Projectiles/FXImpactBullet{:02d}_{}", idWeapon, idSkinWeapon)
                           : fmt::format_to_n(pathText, sizeof pathText, "Projectiles/FXImpactBullet{:02d}", idWeapon);
  // The size reported is what the whole text would need, which can exceed the buffer, and no
  // terminator is written; hence the min and the explicit length. Weapon 7 with skin 389 ends in
  // FXImpactBullet07_389.
  const std::string_view path(pathText, std::min(written.size, sizeof pathText));
  try {
    SimulationRunner* game = SimulationRunner::running;
    EntityView* view = hitCharacter && game != nullptr ? game->views.ViewOf(hit) : nullptr;
    // Caught below: a missing view or effect is only logged, and the bullet, already stopped and
    // hidden, still fades out.
    if (hitCharacter && view == nullptr) throw std::runtime_error("the character hit has no view");
    // A character's effect moves with it; a wall's stays in the scene where it struck.
    GameObject* fx = Resources::Instantiate(path, view != nullptr ? &view->transform() : nullptr);
    if (fx == nullptr) throw std::runtime_error("no impact effect " + std::string(path));
    fx->transform().SetPosition(point);
    // A zero normal gives no direction to face, so the effect then keeps its own rotation.
    if (Length(normal) > 0) fx->transform().SetRotation(Quaternion::LookRotation(normal));
    if (auto* area = fx->GetComponent<ProjectileImpactArea>(); area != nullptr && impactArea > 0) area->Setup(impactArea);
    impactEffect = fx;
  } catch (const std::exception& e) {
    EngineLog::Info(fmt::format("ERROR PROJECTILE FAKE WEAPON {} ERROR: {}", idWeapon, e.what()));
  }
}

}  // namespace ht
