/*
 * The constructor turns the waypoints into a polyline once, together with the running distance to
 * each sample, and nothing changes it afterwards. On each step Apply gives the eased progress to
 * PointAt, which turns it into a distance, finds the two samples around it and interpolates
 * between them. Waypoints are kept as sample indices, so their callbacks compare distances on the
 * same scale as the movement.
 */
#include "platform/engine/path_tween.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/transform.h"

namespace ht {

Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  // At t = 0 this leaves 0.5 * 2b, which is b; at t = 1 the a and d terms cancel and it gives c.
  // Neighbouring segments therefore meet exactly on the waypoint they share.
  auto axis = [&](float a, float b, float c, float d) {
    return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
  };
  return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y), axis(p0.z, p1.z, p2.z, p3.z)};
}

PathTween::PathTween(Transform& target, std::vector<Vector3> waypoints, float duration, int resolution)
    : transform(&target), points(std::move(waypoints)) {
  length = duration;
  ease = Ease::Linear;
  // Keeps the division below away from zero; at 1 the samples are just the waypoints, joined by
  // straight lines.
  resolution = std::max(resolution, 1);
  const int n = static_cast<int>(points.size());
  for (int i = 0; i < n; ++i) {
    sampleOfWaypoint.push_back(static_cast<int>(samples.size()));
    if (i == n - 1) {
      samples.push_back(points[size_t(i)]);
      break;
    }
    const Vector3 p0 = points[size_t(std::max(i - 1, 0))], p1 = points[size_t(i)], p2 = points[size_t(i + 1)],
                  p3 = points[size_t(std::min(i + 2, n - 1))];
    // Stops short of t = 1, because that point is the next segment's first sample. Four waypoints
    // at resolution 10 give 31 samples, with the waypoints at 0, 10, 20 and 30.
    for (int s = 0; s < resolution; ++s) samples.push_back(CatmullRom(p0, p1, p2, p3, float(s) / float(resolution)));
  }
  float total = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i > 0) total += Vector3::Distance(samples[i - 1], samples[i]);
    cumulative.push_back(total);
  }
}

PathTween* PathTween::OnWaypoint(std::function<void(int)> callback) {
  onWaypoint = std::move(callback);
  return this;
}

Vector3 PathTween::PointAt(float share) const {
  if (samples.empty()) return transform != nullptr ? transform->position() : Vector3{};
  const float want = std::clamp(share, 0.0f, 1.0f) * Length();
  // Finds the first sample at or past the distance. With distances 0, 2, 5 and want = 3 that is
  // index 2, and t = (3 - 2) / 3.
  auto it = std::lower_bound(cumulative.begin(), cumulative.end(), want);
  if (it == cumulative.begin()) return samples.front();
  if (it == cumulative.end()) return samples.back();
  const size_t i = size_t(it - cumulative.begin());
  const float span = cumulative[i] - cumulative[i - 1];
  const float t = span > 0 ? (want - cumulative[i - 1]) / span : 1;
  return Vector3::Lerp(samples[i - 1], samples[i], t);
}

void PathTween::Apply(float easedProgress, bool starting) {
  if (samples.empty() || transform == nullptr) return;
  if (starting) reached = -1;
  transform->SetPosition(PointAt(easedProgress));
  // Waypoints passed: those whose distance along the path is behind the object.
  const float at = std::clamp(easedProgress, 0.0f, 1.0f) * Length();
  const int count = static_cast<int>(sampleOfWaypoint.size());
  // A long step can pass several waypoints, and each is still reported in order. At full progress
  // the remaining ones are reported whatever the rounding of the distances. Since `reached` only
  // grows during a run, an ease that swings back repeats none.
  while (reached + 1 < count) {
    const int next = reached + 1;
    const float waypointAt = cumulative[size_t(sampleOfWaypoint[size_t(next)])];
    if (waypointAt > at + 1e-5f && !(easedProgress >= 1)) break;
    reached = next;
    if (onWaypoint) onWaypoint(reached);
  }
}

std::shared_ptr<PathTween> PathTweens::Move(Transform& target, std::vector<Vector3> waypoints, float duration,
                                            int resolution) {
  auto tween = MakeRecycled<PathTween>(target, std::move(waypoints), duration, resolution);
  tween->SetTarget(target.gameObject());
  Engine::Current().tweens().Add(tween);
  return tween;
}

}  // namespace ht
