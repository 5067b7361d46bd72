/*
 * Reads the tutorial's JSON guide into checked lists, shapes the ground line towards the goal and
 * steps the wall fade. For the line, Aim places the goal end and the middle anchor, Anchor the
 * character end, and Reshape derives the handles between them from those points, so it has to run
 * after both. Sample then turns the finished points into positions for drawing. PlayerWeight keeps
 * no state; it only picks a direction that can be handed to Reshape as a weight.
 */
#include "client/view/world/tutorial_guide.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ht {

namespace {

float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The unit vector along v; the zero vector for a (near) zero v, never a division by it.
Vector3 Normalised(Vector3 v) {
  const float l = Length(v);
  return l > 1e-5f ? v * (1.0f / l) : Vector3{};
}

// The output is cleared only once the list is found, and a bad entry stops the loop, so after a
// false return it may hold old points or only the first few.
bool ReadPoints(const nlohmann::json& j, const char* name, size_t least, std::vector<Vector3>& out,
                std::string& error) {
  const auto it = j.find(name);
  if (it == j.end() || !it->is_array()) {
    error = std::string("the list '") + name + "' is missing";
    return false;
  }
  out.clear();
  for (const auto& p : *it) {
    if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number()) {
      error = std::string("an entry of '") + name + "' is not a point [x, y, z]";
      return false;
    }
    out.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
  }
  if (out.size() < least) {
    error = std::string("'") + name + "' lists " + std::to_string(out.size()) + " points, the script reaches " +
            std::to_string(least);
    return false;
  }
  return true;
}

}  // namespace

bool TutorialGuideData::Parse(const std::string& text, std::string& error) {
  // With exceptions switched off, malformed text comes back as a discarded value and is reported
  // through `error` like the other faults.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the guide file is not a JSON object";
    return false;
  }
  if (!ReadPoints(j, "arrowTargets", kArrowTargets, arrowTargets, error) ||
      !ReadPoints(j, "targetWaypoints", kWaypoints, targetWaypoints, error) ||
      !ReadPoints(j, "complexTargetWaypoints", kWaypoints, complexTargetWaypoints, error) ||
      !ReadPoints(j, "stepsPath", 2, stepsPath, error))
    return false;
  // The bound is inclusive and is tested on the JSON number before conversion: for the shot count
  // 1 passes, 0.5 is refused, and 2.7 is stored as 2.
  const auto number = [&](const char* name, auto& value, double least) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_number() || it->template get<double>() < least) {
      error = std::string("the setting '") + name + "' is missing or below " + std::to_string(least);
      return false;
    }
    value = it->template get<std::remove_reference_t<decltype(value)>>();
    return true;
  };
  return number("amountShotsToHeal", amountShotsToHeal, 1) &&
         number("amountCameraMoveToChange", amountCameraMoveToChange, 0) &&
         number("amountWaitForAbility", amountWaitForAbility, 0);
}

bool TutorialGuideData::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "the guide file " + path + " cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

// ---- the guide line ------------------------------------------------------------------------

void GuidePath::Aim(Vector3 goal, Vector3 middle) {
  pathSimple[0] = goal;
  pathComplex[0] = goal;
  pathComplex[3] = middle;
  // One notice for each of the two paths.
  toolNotices += 2;
}

void GuidePath::Anchor(Vector3 character) {
  pathSimple[3] = character;
  pathComplex[6] = character;
}

void GuidePath::Reshape(Vector3 facing, Vector3 weightSimple, Vector3 weightComplex) {
  const Vector3 F = Flat(facing);
  if (simpleShown) {
    const Vector3 T = pathSimple[0], Q = pathSimple[3];
    const Vector3 V = Flat(Q - T);
    const Vector3 n = Normalised(V);
    // The distance is capped at 6 so that far goals do not stretch the handles: 10 units away
    // gives d = 6, which puts the character's handle 4.8 units out for a unit weight. The goal's
    // handle uses F + n unnormalised; a character facing straight at the goal cancels n, and the
    // handle falls on the goal itself.
    const float d = std::clamp(Length(V), 0.0f, 6.0f);
    pathSimple[2] = Q + weightSimple * (0.8f * d);
    pathSimple[1] = T + (F + n) * (0.45f * d);
    ++toolNotices;
  }
  if (complexShown) {
    const Vector3 T = pathComplex[0], M = pathComplex[3], Q = pathComplex[6];
    const Vector3 Vc = Flat(M - Q), Vm = Flat(T - M);
    const Vector3 u = Normalised(Vc), w = Normalised(Vm);
    const float du = std::clamp(Length(Vc), 0.0f, 6.0f), dw = std::clamp(Length(Vm), 0.0f, 6.0f);
    // Each handle's length comes from its own segment, but the two beside the middle anchor take
    // their direction from the other segment: point 2 continues the way from the character, point
    // 4 lies back along the way to the goal.
    pathComplex[1] = T - w * (0.45f * dw);
    pathComplex[2] = M + u * (0.45f * dw);
    pathComplex[4] = M - w * (0.45f * du);
    pathComplex[5] = Q + weightComplex * (0.8f * du);
    ++toolNotices;
  }
}

Vector3 GuidePath::PlayerWeight(Vector3 P, Vector3 B, Vector3 R, bool hitForward, bool hitRight, bool hitLeft) {
  // For unit vectors, below -0.8 means more than about 143 degrees apart. With P = (0,0,1), B =
  // (0,0,-1), R = (1,0,0) and no hits, P becomes the diagonal (0.71, 0, 0.71), so the line swings
  // round the right side.
  if (Dot(P, B) < -0.8f) {  // the character faces away from the path
    if (!hitRight) P = Normalised(P + R);
    else if (hitLeft) P = P * -1.0f;
    else P = Normalised(P - R);
  }
  if (!hitForward) return P;
  if (!hitRight) return R;
  if (!hitLeft) return R * -1.0f;
  return B;
}

std::vector<Vector3> GuidePath::Sample(int perSegment) const {
  std::vector<Vector3> out;
  if (!meshShown) return out;
  const auto cubic = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    // Both ends are included, so 12 gives 13 points per segment, and the complex path lists its
    // middle anchor twice. perSegment must be at least 1, as it divides.
    for (int i = 0; i <= perSegment; ++i) {
      const float t = float(i) / float(perSegment), s = 1 - t;
      out.push_back(a * (s * s * s) + b * (3 * s * s * t) + c * (3 * s * t * t) + d * (t * t * t));
    }
  };
  // The simple path wins when both are marked shown.
  if (simpleShown) {
    cubic(pathSimple[0], pathSimple[1], pathSimple[2], pathSimple[3]);
  } else if (complexShown) {
    cubic(pathComplex[0], pathComplex[1], pathComplex[2], pathComplex[3]);
    cubic(pathComplex[3], pathComplex[4], pathComplex[5], pathComplex[6]);
  }
  return out;
}

// ---- the visible wall --------------------------------------------------------------------------

void TutorialWallFade::FadeIn() {
  t = 0;
  direction = 1;
  firstStep = true;
}

void TutorialWallFade::FadeOut() {
  t = 1;
  direction = -1;
  firstStep = true;
}

void TutorialWallFade::Step(float deltaSeconds) {
  if (direction == 0) return;
  const bool done = !firstStep && (direction > 0 ? t >= 1 : t <= 0);
  firstStep = false;
  if (done) {
    t = direction > 0 ? 1.0f : 0.0f;
    direction = 0;  // the value stays that of the last step
    return;
  }
  // The value is written before t advances. Fading in with 0.4 s frames writes 0, 0.4 and 0.8; t
  // is then 1.2, so the next call only stops the fade and the value rests at 0.8.
  fade = std::clamp(t, 0.0f, 1.0f);
  t += direction > 0 ? deltaSeconds : -deltaSeconds;
}

}  // namespace ht
