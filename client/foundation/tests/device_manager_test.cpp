/*
 * Checks how the device director classifies screens, measures notch insets and moves UI
 * containers, and how device profiles load. The director tests start a new engine on a made-up
 * profile, add the update and device directors and run one frame, so that the first check has been
 * made before anything is read. After the device is turned, a run of frames gives the change time
 * to reach the containers, whose anchors are then compared in pixels.
 */
#include "client/foundation/device_manager.h"

#include <gtest/gtest.h>

#include "client/foundation/game_settings.h"
#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/update_manager.h"
#include "platform/engine/rect_transform.h"

namespace ht::test {
namespace {

class DeviceManagerTest : public ClientTest {
 protected:
  // Start destroys the previous engine, so a pointer returned for an earlier profile must not be
  // used after the next call.
  DeviceManager* StartDevice(const DeviceProfile& profile) {
    Start(profile);
    GameObject* root = GameObject::Create("Directors");
    root->AddComponent<UpdateManager>();
    DeviceManager* d = root->AddComponent<DeviceManager>();
    Frame();
    return d;
  }
};

// The ratio is the longer side over the shorter, and 1.55 itself still counts as a tablet: 1550 by
// 1000 gives 1.55, a tablet, while 1551 by 1000 gives 1.551, a phone. The last case would fail if
// width were divided by height, as 1000 / 2220 is about 0.45.
TEST_F(DeviceManagerTest, PhoneOrTabletByAspectRatio) {
  struct Case {
    int32_t width, height;
    ScreenOrientation orientation;
    bool tablet;
  };
  const Case cases[] = {
      {2220, 1000, ScreenOrientation::LandscapeLeft, false},
      {1330, 1000, ScreenOrientation::LandscapeRight, true},
      {1550, 1000, ScreenOrientation::LandscapeLeft, true},  // exactly 1.55
      {1551, 1000, ScreenOrientation::LandscapeLeft, false},
      {1000, 1550, ScreenOrientation::Portrait, true},  // upright: height over width
      {1000, 2220, ScreenOrientation::PortraitUpsideDown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    DeviceProfile p = Phone(4096, c.width, c.height);
    p.orientation = c.orientation;
    DeviceManager* d = StartDevice(p);
    EXPECT_EQ(d->isIpad, c.tablet);
    EXPECT_EQ(d->GetCanvasScaler(), c.tablet ? 0.0f : 1.0f);
    EXPECT_EQ(d->currentResolution, (Vector2{static_cast<float>(c.width), static_cast<float>(c.height)}))
        << "the check after the first frame stores the real size";
  }
}

// Anchors are fractions of the parent's width, so 90 pixels of 2400 move one by 0.0375. For Left,
// Both turns 0..600 into 90..690, OnlyNearNotch moves just the edge at the screen's side (90..600)
// and OnlyFarNotch just the inner edge (0..690). On the right the shift goes inwards, so
// 1800..2400 becomes 1710..2310.
TEST_F(DeviceManagerTest, NotchInsetsAndContainersPerOrientation) {
  struct Case {
    ScreenOrientation orientation;
    ContainerFixRatio::AnchorType type;
    ContainerFixRatio::AnchorChange change;
    float minX, maxX;  // in pixels of a 2400-wide screen
  };
  using T = ContainerFixRatio::AnchorType;
  using C = ContainerFixRatio::AnchorChange;
  // The container spans pixels 0..600 (Left) or 1800..2400 (Right); the safe area leaves
  // 90 pixels on the left edge, which is the top edge in LandscapeLeft.
  const Case cases[] = {
      {ScreenOrientation::LandscapeLeft, T::Left, C::Both, 90, 690},
      {ScreenOrientation::LandscapeLeft, T::Left, C::OnlyNearNotch, 90, 600},
      {ScreenOrientation::LandscapeLeft, T::Left, C::OnlyFarNotch, 0, 690},
      {ScreenOrientation::LandscapeLeft, T::Right, C::Both, 1800, 2400},  // no inset on that side
      {ScreenOrientation::LandscapeRight, T::Left, C::Both, 0, 600},
      {ScreenOrientation::LandscapeRight, T::Right, C::Both, 1710, 2310},
      {ScreenOrientation::LandscapeRight, T::Right, C::OnlyNearNotch, 1800, 2310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << ToString(c.orientation) << " type " << static_cast<int>(c.type) << " change "
                                      << static_cast<int>(c.change));
    DeviceProfile p = Phone(4096, 2400, 1080);
    p.orientation = ScreenOrientation::LandscapeLeft;
    // The expected insets follow from this rectangle: 90 pixels to its left and 2400 - (90 + 2310)
    // = 0 to its right. Each case starts in LandscapeLeft, so notchTop is 90 even where the device
    // is turned later.
    p.safeArea = {90, 0, 2310, 1080};
    DeviceManager* d = StartDevice(p);
    EXPECT_EQ(d->notchTop, 90);
    EXPECT_EQ(d->notchBottom, 0);

    GameObject* panel = GameObject::Create("Panel");
    panel->SetActive(false);  // set up as the editor would, before it wakes
    auto* rect = panel->AddComponent<RectTransform>();
    rect->anchorMin = {c.type == T::Left ? 0.0f : 0.75f, 0};
    rect->anchorMax = {c.type == T::Left ? 0.25f : 1.0f, 1};
    auto* fix = panel->AddComponent<ContainerFixRatio>();
    fix->anchorType = c.type;
    fix->anchorChange = c.change;
    panel->SetActive(true);
    if (c.orientation != ScreenOrientation::LandscapeLeft) {
      // Turning the device: the insets keep their values, the roles of the sides swap.
      Device::Current().SetOrientation(c.orientation);
      // Forty frames of 1/60 second are about 0.67 seconds, time for the director to notice the
      // turn and for the container to follow.
      for (int i = 0; i < 40; ++i) Frame();
    }
    fix->ChangeContainer(c.orientation);  // again: nothing accumulates
    EXPECT_FLOAT_EQ(rect->anchorMin.x * 2400, c.minX);
    EXPECT_FLOAT_EQ(rect->anchorMax.x * 2400, c.maxX);
  }
}

TEST_F(DeviceManagerTest, AContainerMadeBeforeTheFirstFrameWaitsForAnOrientationChange) {
  DeviceProfile p = Phone(4096, 2400, 1080);
  p.safeArea = {90, 0, 2310, 1080};
  Start(p);
  GameObject* root = GameObject::Create("Directors");
  root->AddComponent<UpdateManager>();
  root->AddComponent<DeviceManager>();
  auto* rect = GameObject::Create("Panel")->AddComponent<RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {0.25f, 1};
  rect->gameObject()->AddComponent<ContainerFixRatio>();
  Frame();
  EXPECT_FLOAT_EQ(rect->anchorMin.x, 0) << "no orientation was known when it was made";
  // The trip through LandscapeRight makes the return to LandscapeLeft a real change, and that
  // change applies the 90 pixel inset the first frame did not.
  Device::Current().SetOrientation(ScreenOrientation::LandscapeRight);
  for (int i = 0; i < 40; ++i) Frame();
  Device::Current().SetOrientation(ScreenOrientation::LandscapeLeft);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_FLOAT_EQ(rect->anchorMin.x * 2400, 90);
}

TEST_F(DeviceManagerTest, ResizeUIFollowsTheLowestResolutionTier) {
  GameSettings::SetTier(ToggleUIMod::ToggleUIType::Resolution, 0);
  GameObject* kept = GameObject::Create("Joystick");
  GameObject* gone = GameObject::Create("Button");
  GameObject* holder = GameObject::Create("Holder");
  holder->SetActive(false);
  auto* resize = holder->AddComponent<ResizeUI>();
  // Targets and sizes are paired by index. The destroyed first target must be passed over without
  // shifting the pairs, so kept still goes with {2, 2, 2}, which the lowest tier enlarges to 3.
  resize->targets = {gone, kept};
  resize->originalSize = {{1, 1, 1}, {2, 2, 2}};
  Object::Destroy(gone);
  holder->SetActive(true);
  EXPECT_EQ(kept->transform().localScale(), (Vector3{3, 3, 3}));

  GameSettings::SetTier(ToggleUIMod::ToggleUIType::Resolution, 1);
  GameSettings::UpdateResolution();
  EXPECT_EQ(kept->transform().localScale(), (Vector3{2, 2, 2}));
  holder->SetActive(false);
  EXPECT_FALSE(EventsManager::OnChangeResolution.HasHandlers());
}

TEST_F(DeviceManagerTest, DeviceProfileFiles) {
  auto dir = std::filesystem::path(HT_SOURCE_DIR) / "data" / "devices";
  DeviceProfile phone = DeviceProfile::LoadFile(dir / "phone_3gb.json");
  EXPECT_EQ(phone.systemMemoryMB, 3072);
  EXPECT_EQ(phone.safeArea, (Rect{90, 0, 2310, 1080}));
  EXPECT_EQ(DeviceProfile::LoadFile(dir / "tablet_4gb.json").safeArea, (Rect{0, 0, 2048, 1536}));
  EXPECT_EQ(DeviceProfile::LoadFile(dir / "phone_2gb.json").orientation, ScreenOrientation::LandscapeRight);

  struct Bad {
    const char* text;
    const char* reason;
  };
  // Each reason is searched for as a part of the message, so the wording around it may change but
  // these fragments must stay.
  for (Bad b : {Bad{"[1]", "not a JSON object"}, {R"({"screenWidth": 0})", "positive"},
                {R"({"systemMemoryMB": "lots"})", "'systemMemoryMB'"}, {R"({"orientation": "Sideways"})", "Sideways"},
                {R"({"safeArea": 3})", "'safeArea'"}}) {
    try {
      DeviceProfile::FromJsonText(b.text);
      ADD_FAILURE() << b.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.reason), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(DeviceProfile::LoadFile(dir / "missing.json"), std::runtime_error);
}

}  // namespace
}  // namespace ht::test
