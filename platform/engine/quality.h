// The renderer's quality controls: the named quality levels and the current one, the
// texture size limit, the level-of-detail bias, anti-aliasing and shadows. Headless, so
// nothing is drawn differently; the values are what the game asked for, read back by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ht {

enum class ShadowResolution : int32_t { Low = 0, Medium = 1, High = 2, VeryHigh = 3 };
enum class ShadowQuality : int32_t { Disable = 0, HardOnly = 1, All = 2 };

class QualitySettings {
 public:
  static QualitySettings& Current();

  std::vector<std::string> names{"Low", "Medium", "High", "Ultra"};
  int32_t level = 3;
  // Out-of-range levels are ignored (and logged).
  void SetQualityLevel(int32_t index);

  int32_t masterTextureLimit = 0;  // 0 full size, 1 half, 2 quarter, ...
  float lodBias = 1;
  int32_t antiAliasing = 0;  // samples: 0, 2, 4 or 8
  ShadowResolution shadowResolution = ShadowResolution::Medium;
  ShadowQuality shadows = ShadowQuality::All;
};

}  // namespace ht
