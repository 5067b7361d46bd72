/*
 * Points the HUD's arrow marks at tracked players and fades them with distance. Bind finds the
 * icons once; every DrawTrack call then sets all the marks afresh, using the static helpers
 * GetAngle and Fade, so no mark keeps state from an earlier call.
 */
#include "client/menus/panel_tracker.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
constexpr float kDegrees = 57.29577951308232f;
}

void PanelTracker::Bind() {
  for (int i = 0; i < kMarks; ++i) marks[size_t(i)] = Widget<Image>(fmt::format("Marks/Mark{}/Icon", i));
}

float PanelTracker::GetAngle(Vector3 source, Vector3 forward, Vector3 target) {
  // On the ground plane: from = towards the target, to = forward; the sign is that of
  // (from x to) along up.
  const float fx = target.x - source.x, fz = target.z - source.z;
  const float tx = forward.x, tz = forward.z;
  // A target on the same spot, or a vertical forward, has no direction on the ground, so the mark
  // stays unturned.
  if ((fx == 0 && fz == 0) || (tx == 0 && tz == 0)) return 0;
  // Facing +z with the target at +x gives crossUp -1 and dot 0, so -90 degrees.
  const float crossUp = fz * tx - fx * tz;
  const float dot = fx * tx + fz * tz;
  return std::atan2(crossUp, dot) * kDegrees;
}

float PanelTracker::Fade(float min, float max, float distance) {
  // Written negated so that a NaN bound also lands here, not in the division.
  if (!(max > min)) return distance <= min ? 0.0f : 1.0f;
  return std::clamp((distance - min) / (max - min), 0.0f, 1.0f);
}

void PanelTracker::DrawTrack(Vector3 horrorPosition, Vector3 horrorForward, const std::vector<TrackPlayer>& trackList,
                             int trackAmount, float trackMinDistance, float trackMaxDistance) {
  for (int i = 0; i < kMarks; ++i) {
    Image* icon = marks[size_t(i)];
    // The parent is switched and turned, while the icon below it takes the colour.
    GameObject* mark = icon->gameObject()->transform().parent()->gameObject();
    const bool used = i < trackAmount && size_t(i) < trackList.size() &&
                      trackList[size_t(i)].distanceHorror <= trackMaxDistance;
    mark->SetActive(used);
    if (!used) continue;
    const TrackPlayer& kid = trackList[size_t(i)];
    mark->transform().SetLocalRotation(Quaternion::Euler(0, 0, GetAngle(horrorPosition, horrorForward, kid.position)));
    // With bounds 5 and 25, a distance of 10 gives 0.25, so alpha 0.75 for an opaque closeColor.
    const float f = Fade(trackMinDistance, trackMaxDistance, kid.distanceHorror);
    Color clear = closeColor;
    clear.a = 0;
    icon->color = Color::Lerp(closeColor, clear, f);
  }
}

bool PanelTracker::MarkShown(int i) const {
  return marks[size_t(i)]->gameObject()->transform().parent()->gameObject()->activeSelf();
}

Color PanelTracker::MarkColor(int i) const { return marks[size_t(i)]->color; }

}  // namespace ht
