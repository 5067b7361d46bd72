// A transform tweened along a Catmull-Rom path through waypoints at an even speed: the
// curve passes every waypoint (the ends are doubled so it starts and stops on them), is
// sampled with `resolution` points per segment, and the eased progress is a share of
// the sampled length. The rotation is left alone. OnWaypoint(i) runs once for each
// waypoint as the object reaches it: 0 when the tween starts, the last at the end.
//
//   Tweens... PathTweens::Move(camPoint, {a, b, c, d}, 5.0f, 10)->OnWaypoint([](int i) {...});
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/tween.h"

namespace ht {

class Transform;

// The point at t in [0, 1] of the Catmull-Rom segment from p1 to p2.
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);

class PathTween final : public Tween {
 public:
  PathTween(Transform& target, std::vector<Vector3> waypoints, float duration, int resolution);
  PathTween* OnWaypoint(std::function<void(int)> callback);
  // The sampled path (the first waypoint to the last) and its length.
  const std::vector<Vector3>& Samples() const { return samples; }
  float Length() const { return cumulative.empty() ? 0 : cumulative.back(); }
  Vector3 PointAt(float share) const;

 protected:
  void Apply(float easedProgress, bool starting) override;

 private:
  Transform* transform;
  std::vector<Vector3> points, samples;
  std::vector<float> cumulative;
  std::vector<int> sampleOfWaypoint;
  std::function<void(int)> onWaypoint;
  int reached = -1;
};

class PathTweens {
 public:
  // Starts the tween (registered with the engine's tweens, targeting the transform's object).
  static std::shared_ptr<PathTween> Move(Transform& target, std::vector<Vector3> waypoints, float duration,
                                         int resolution = 10);
};

}  // namespace ht
