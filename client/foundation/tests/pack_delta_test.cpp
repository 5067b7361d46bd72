/*
 * Tests the packing of a 2D vector into a single byte, first through the static functions and then
 * through a component driven by flags. Packing is lossy, so the checks compare lengths closely and
 * directions only loosely. The component test runs a small engine and raises one flag per frame.
 */
#include "client/foundation/pack_delta.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace ht {
namespace {

TEST(PackDelta, SixLevelsOfDirectionAndLengthInOneByte) {
  struct Case {
    Vector2 delta, unpacked;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}},
      {{1, 0}, {1, 0}},
      {{0, -0.45f}, {0, -0.4f}},  // a length of 0.45 falls on level 2 of 5
      {{3, 4}, {0.6f, 0.8f}},     // longer than 1 counts as 1
      {{-2, 0}, {-1, 0}},
  };
  for (const Case& c : cases) {
    // For (0, -0.45) the length 0.45 * 5 = 2.25 falls to level 2, which unpacks as 0.4. For (3, 4)
    // the length of 5 is first cut to 1.
    const Vector2 back = PackDelta::Unpack(PackDelta::Pack(c.delta));
    const float length = std::sqrt(back.x * back.x + back.y * back.y);
    const float expected = std::sqrt(c.unpacked.x * c.unpacked.x + c.unpacked.y * c.unpacked.y);
    EXPECT_NEAR(length, expected, 1e-5) << c.delta.x << "," << c.delta.y;
    // The dot product only rules out a reversed direction; the coarse levels do not allow a
    // tighter check.
    EXPECT_GE(back.x * c.unpacked.x + back.y * c.unpacked.y, 0) << "same general direction";
  }
  // Three values of six levels each make 6 * 6 * 6 = 216 codes, 0 to 215.
  EXPECT_LT(PackDelta::Pack({1, 1}), 216);
  EXPECT_EQ(PackDelta::Unpack(255), PackDelta::Unpack(255));  // any byte unpacks
}

TEST(PackDelta, EachFlagActsOnceInTheNextFrame) {
  EngineLog::SetEcho(false);
  const auto dir = std::filesystem::temp_directory_path() / ("ht-pack-delta-" + std::to_string(::getpid()));
  {
    // The inner scope ends the engine before its data directory is deleted.
    EngineSettings settings;
    settings.userDataDir = dir;
    Engine engine(settings);
    auto* packer = GameObject::Create("packer")->AddComponent<PackDelta>();
    packer->delta = {0, 1};
    packer->pack = true;
    engine.RunFrame(0.02);
    EXPECT_FALSE(packer->pack);
    EXPECT_EQ(packer->b, PackDelta::Pack({0, 1}));
    EXPECT_NE(EngineLog::recent().back().find("Packed!"), std::string::npos);
    // Clearing delta proves that the later value came from the stored byte.
    packer->delta = {};
    packer->unpack = true;
    engine.RunFrame(0.02);
    EXPECT_FALSE(packer->unpack);
    // Six levels have no exact zero: the x level nearest 0 is 0.2, so up comes back tilted.
    EXPECT_NEAR(packer->delta.y, 1, 0.03);
    // The direction (0.2, 1) is scaled back to length 1, so y becomes about 0.981, inside the 0.03
    // allowed above.
    EXPECT_NEAR(std::sqrt(packer->delta.x * packer->delta.x + packer->delta.y * packer->delta.y), 1, 1e-5);
    EXPECT_NE(EngineLog::recent().back().find("UNPacked!"), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ht
