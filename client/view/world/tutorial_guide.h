// The scripted tutorial's guide and walls, as data and shape:
//
// - TutorialGuideData: the tutorial map's guide file (`<map>.tutorial.json` beside the
//   map): the target arrow's goals (`arrowTargets`, by the director's arrow index), the
//   guide line's end points (`targetWaypoints`) and middle anchors
//   (`complexTargetWaypoints`, by its waypoint index), the footprint course
//   (`stepsPath`) and the director's settings (hits that end the crouch lesson, camera
//   turning that ends the camera lesson, the scripted horror's pause). Load refuses a
//   file that lacks any of them, or lists fewer than the script reaches, naming why.
// - GuidePath: the line drawn on the ground from the character to the next goal, two
//   cubic Bézier paths standing in for the path tool (a one-segment `pathSimple`,
//   points 0..3, and a two-segment `pathComplex`, points 0..6; point 0 is the goal and
//   the last point the character), the floating target arrow and the footprints.
//   Reshape() bends the paths' handles around the character's facing (the direction
//   from PlayerWeight); Sample() gives points along a shown path for drawing.
// - TutorialWallFade: the visible part of a tutorial wall, fading in and out over
//   frames (its value is that of the last step, not the curve's end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace ht {

struct TutorialGuideData {
  std::vector<Vector3> arrowTargets, targetWaypoints, complexTargetWaypoints, stepsPath;
  int32_t amountShotsToHeal = 2;
  float amountCameraMoveToChange = 60;  // degrees turned
  float amountWaitForAbility = 2;       // seconds

  // What the script reaches: arrow targets up to index 8, waypoints up to index 5.
  static constexpr size_t kArrowTargets = 9, kWaypoints = 6;
  // False with `error` naming the fault (a missing list, too few entries, a bad number).
  bool Parse(const std::string& text, std::string& error);
  bool Load(const std::string& path, std::string& error);
};

struct GuidePath {
  std::vector<Vector3> pathSimple = std::vector<Vector3>(4), pathComplex = std::vector<Vector3>(7);
  bool simpleShown = false, complexShown = true, meshShown = true;
  Vector3 targetArrow;
  bool targetArrowShown = false;
  Vector3 targetArrowForward{0, 0, 1};
  std::vector<Vector3> footprints;  // laid when the camera lesson starts
  int32_t toolNotices = 0;          // changes reported to the path tool (the mesh rebuilds)

  // Points 0 of both paths at the goal, point 3 of the complex path at the middle anchor.
  void Aim(Vector3 goal, Vector3 middle);
  // Both paths' last point on the character (no notice).
  void Anchor(Vector3 character);
  // The handles (CalculateBezierWeights): `facing` the character's horizontal forward,
  // `weight` the direction PlayerWeight chose for the handle at the character.
  void Reshape(Vector3 facing, Vector3 weightSimple, Vector3 weightComplex);
  // Points along the shown path (none while the guide or both paths are hidden).
  std::vector<Vector3> Sample(int perSegment = 12) const;
  // The direction the handle at the character leaves it by (CalculatePlayerWeight): the
  // facing P, the path direction B, the character's right R, and whether the three line
  // tests (forward, right, left) hit a solid.
  static Vector3 PlayerWeight(Vector3 P, Vector3 B, Vector3 R, bool hitForward, bool hitRight, bool hitLeft);
  static Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
};

struct TutorialWallFade {
  float fade = 1;  // the shader value "_Fade"
  float t = 0;
  int direction = 0;  // +1 fading in, -1 fading out, 0 still
  bool firstStep = false;
  void FadeIn();
  void FadeOut();
  // One rendered frame of `deltaSeconds`; the curve maps t to the value (linear here).
  void Step(float deltaSeconds);
  bool Running() const { return direction != 0; }
};

}  // namespace ht
