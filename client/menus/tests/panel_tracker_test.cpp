// The horror's tracker: mark angles, the nearest kids marked up to trackAmount, fading
// with distance, and equal minimum and maximum distances that divide by nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "client/foundation/tests/client_fixture.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tracker.h"
#include "platform/engine/panel_library.h"

namespace ht::test {
namespace {

// Facing +z, the right hand is +x, so a kid at (5, 0, 0) gives -90 and one at (-5, 0, 0) gives 90.
TEST(PanelTrackerMath, AnglesAreZeroAheadAndNegativeToTheRight) {
  const Vector3 at{0, 0, 0}, north{0, 0, 1};
  EXPECT_NEAR(PanelTracker::GetAngle(at, north, {0, 0, 5}), 0, 1e-4);
  EXPECT_NEAR(PanelTracker::GetAngle(at, north, {5, 0, 0}), -90, 1e-3);
  EXPECT_NEAR(PanelTracker::GetAngle(at, north, {-5, 0, 0}), 90, 1e-3);
  // Straight behind, 180 and -180 are the same direction, so the sign is left out of the check.
  EXPECT_NEAR(std::abs(PanelTracker::GetAngle(at, north, {0, 0, -5})), 180, 1e-3);
  EXPECT_NEAR(PanelTracker::GetAngle(at, north, {0, 7, 5}), 0, 1e-4) << "height does not turn a mark";
  // There is no direction to a point one stands on, so the answer is fixed at exactly 0.
  EXPECT_EQ(PanelTracker::GetAngle(at, north, at), 0) << "a kid on the horror's spot";
}

TEST(PanelTrackerMath, TheFadeIsClampedAndEqualDistancesDivideByNothing) {
  EXPECT_EQ(PanelTracker::Fade(2, 10, 1), 0);
  // (6 - 2) / (10 - 2) = 0.5. At 1 the same sum gives -0.125 and at 50 it gives 6, which are
  // clamped to 0 and 1.
  EXPECT_EQ(PanelTracker::Fade(2, 10, 6), 0.5f);
  EXPECT_EQ(PanelTracker::Fade(2, 10, 10), 1);
  EXPECT_EQ(PanelTracker::Fade(2, 10, 50), 1);
  // With both ends at 5 the range is 0 wide and the fade becomes a step: 0 up to and including 5,
  // 1 from just above it.
  for (float d : {0.0f, 5.0f, 5.0001f, 100.0f}) {
    const float f = PanelTracker::Fade(5, 5, d);
    EXPECT_TRUE(std::isfinite(f)) << d;
    EXPECT_EQ(f, d <= 5 ? 0.0f : 1.0f) << d;
  }
}

class PanelTrackerTest : public ClientTest {
 protected:
  PanelTrackerTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    canvas = menu_widgets::MakeCanvas(nullptr, "Hud", 40);
    PanelRegistry::Get().Add<PanelTracker>(PanelTracker::kPanel, [this] { return canvas; });
  }
  // The entry's callback captures the fixture, so it must not stay in the shared registry.
  ~PanelTrackerTest() override { PanelRegistry::Get().Clear(); }
  GameObject* canvas = nullptr;
};

TEST_F(PanelTrackerTest, OnlyTheNearestKidsInRangeAreMarkedAndAKidAtTheMaximumIsTransparent) {
  auto* tracker = PanelRegistry::Get().Instance<PanelTracker>(PanelTracker::kPanel);
  ASSERT_NE(tracker, nullptr);
  // Each kid is a position and its distance from the horror at the origin. They are listed nearest
  // first, so mark 0 belongs to the kid at 2.
  std::vector<PanelTracker::TrackPlayer> kids = {
      {{0, 0, 2}, 2}, {{3, 0, 0}, 3}, {{0, 0, 10}, 10}, {{0, 0, 11}, 11}, {{0, 0, 12}, 12}};
  // The last three numbers are the most marks to draw, the minimum distance and the maximum
  // distance.
  tracker->DrawTrack({0, 0, 0}, {0, 0, 1}, kids, 3, 2, 10);
  EXPECT_TRUE(tracker->MarkShown(0));
  EXPECT_TRUE(tracker->MarkShown(1));
  EXPECT_TRUE(tracker->MarkShown(2));
  EXPECT_FALSE(tracker->MarkShown(3)) << "trackAmount 3";
  EXPECT_FALSE(tracker->MarkShown(4));
  EXPECT_FLOAT_EQ(tracker->MarkColor(0).a, tracker->closeColor.a) << "at the minimum: the close colour";
  // The fade works towards transparency: 0 at distance 2 keeps the close colour's alpha, and 1 at
  // distance 10 takes it to nothing.
  EXPECT_FLOAT_EQ(tracker->MarkColor(2).a, 0) << "at exactly the maximum: fully transparent";
  // Out of range kids are not marked however many marks there are.
  tracker->DrawTrack({0, 0, 0}, {0, 0, 1}, kids, 5, 2, 10);
  // Five marks are allowed now, but the kid at 11 is beyond the maximum of 10.
  EXPECT_FALSE(tracker->MarkShown(3));
  // Equal distances: no division, the marks still come.
  tracker->DrawTrack({0, 0, 0}, {0, 0, 1}, kids, 5, 10, 10);
  // The maximum is inclusive, so the kid at exactly 10 is still marked.
  EXPECT_TRUE(tracker->MarkShown(2));
  EXPECT_TRUE(std::isfinite(tracker->MarkColor(0).a));
}

}  // namespace
}  // namespace ht::test
