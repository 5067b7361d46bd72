/*
 * Starts a simulated phone, lets the screen fill its two labels during one frame, and compares
 * prefixes, single lines and line counts. A later device change must leave the text alone.
 */
#include "client/foundation/system_info_screen.h"

#include <gtest/gtest.h>

#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

class SystemInfoScreenTest : public ClientTest {};

TEST_F(SystemInfoScreenTest, LabelsListTheDeviceOnceWhenItStarts) {
  DeviceProfile p = Phone(3072);
  // Device values have to be in the profile before Start, as the labels are not refreshed later.
  p.systemInfo["graphicsMultiThreaded"] = SystemValue{true};
  Start(p);
  GameObject* o = GameObject::Create("Info");
  auto* screen = o->AddComponent<SystemInfoTest>();
  screen->text1 = GameObject::Create("Left")->AddComponent<Text>();
  screen->text2 = GameObject::Create("Right")->AddComponent<Text>();
  Frame();
  const std::string& left = screen->text1->text;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(left.rfind("BATERY LEVEL: -1\n BATERY STATUS: Unknown\n CONSTANT BUFFER OFFSET: False", 0), 0u) << left;
  EXPECT_NE(left.find("\n GRAPHICS MULTITHREAD: True"), std::string::npos);
  EXPECT_NE(left.find("\n MAX COMPUTE WORK GROUP SIZE X,Y,Z: 1024, 1024, 64"), std::string::npos);
  EXPECT_NE(left.find("\n SYSTEM MEMORY SIZE: 3072"), std::string::npos) << "from the device's memory";
  // 26 line breaks mean 27 entries, so adding or removing an entry changes this number.
  EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 26);
  const std::string& right = screen->text2->text;
  EXPECT_EQ(right.rfind("SUPPORTED RANDOM WRITE TARGET: 8\n SUPPORTED RENDER TARGET COUNT: 8", 0), 0u);
  EXPECT_NE(right.find("\n USES REVERSED Z BUFFER: True"), std::string::npos);
  EXPECT_EQ(std::count(right.begin(), right.end(), '\n'), 32);
  // left refers to the live label, so a copy is needed to notice a change.
  const std::string before = left;
  Device::Current().Apply(Phone(1024));
  Frame();
  EXPECT_EQ(screen->text1->text, before) << "filled once";
}

}  // namespace
}  // namespace ht::test
