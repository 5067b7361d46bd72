// Lights and baked lighting.
//
// Light: a light component (its object's active flag and the component's enabled flag
// both switch it); cullingMask is the layer mask of what it lights.
// LightProbes: a baked set of probe positions with their lighting coefficients; the
// renderer interpolates between them through a tetrahedral mesh that must be rebuilt
// (Tetrahedralize) after probes are added or replaced.
// LightmapSettings: the baked lighting in use: the lightmaps and the probes (none: no
// probe lighting).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

enum class LightType : int32_t { Spot = 0, Directional = 1, Point = 2, Area = 3 };

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::White();
  float intensity = 1;
  float range = 10;
  int32_t cullingMask = -1;  // every layer
};

struct LightProbes {
  std::vector<Vector3> positions;
  std::vector<std::array<float, 27>> coefficients;  // third-order spherical harmonics, one set per probe
  int32_t count() const { return static_cast<int32_t>(positions.size()); }
};

struct LightmapData {
  std::string colorMap;  // texture names
  std::string directionMap;
};

class LightmapSettings {
 public:
  static LightmapSettings& Current();

  std::vector<LightmapData> lightmaps;
  std::shared_ptr<const LightProbes> lightProbes;  // null: none loaded
  int32_t tetrahedralizeCount = 0;

  // Rebuilds the probes' interpolation mesh.
  static void Tetrahedralize();
};

}  // namespace ht
