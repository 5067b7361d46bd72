// PanelTracker (data/ui/PanelTracker.json): the horror's tracker, part of the match
// HUD. While the local player is the horror, arrow marks around the screen point towards
// the nearest kids and fade with distance: the HUD hands DrawTrack the horror's place and
// facing and the tracked kids nearest first (defeated and hidden ones far away). A mark
// is used for the i-th kid when i < trackAmount and the kid is no farther than
// trackMaxDistance; it turns to GetAngle and takes lerp(closeColor, transparent, f) with
// f the kid's place between the two distances (0 at or below the minimum, 1 at the
// maximum; with equal distances 0 up to them and 1 beyond).
#pragma once

#include <array>
#include <vector>

#include "client/menus/panel_transitions.h"
#include "platform/engine/math.h"

namespace ht {

class Image;

class PanelTracker final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelTracker";
  static constexpr int kMarks = 5;
  struct TrackPlayer {
    Vector3 position;
    float distanceHorror = 0;
  };

  Color closeColor{1.0f, 0.25f, 0.2f, 1};

  void Bind() override;
  void DrawTrack(Vector3 horrorPosition, Vector3 horrorForward, const std::vector<TrackPlayer>& trackList,
                 int trackAmount, float trackMinDistance, float trackMaxDistance);

  // The signed angle in degrees about the up axis from the direction towards `target` to
  // the source's forward: 0 straight ahead, negative to the right.
  static float GetAngle(Vector3 sourcePosition, Vector3 sourceForward, Vector3 target);
  // How far `distance` lies from `min` (0) to `max` (1), clamped; equal bounds divide by nothing.
  static float Fade(float min, float max, float distance);

  bool MarkShown(int i) const;
  Color MarkColor(int i) const;

 private:
  std::array<Image*, kMarks> marks{};
};

}  // namespace ht
