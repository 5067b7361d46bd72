// Scene dressing: small components of the map scenes that touch only rendering, each on
// its own object with its settings from the scene.
//   BillyBoar          turns to look at the follow camera's camera (after the frame's updates);
//   Rotate             spins about the world up axis at 100 degrees a second;
//   LightHelper        flickers a lamp: intensity and colour from its curve and gradient;
//   VolLightHelper     a volumetric light shape: its colour, and the light event of its entity;
//   CarColor           paints every renderer of a car with one colour;
//   RandomPictureFrame shows one random picture of a 4 x 4 sheet (rare ones on request);
//   SetFakeLightProbe  lights a renderer as a fixed probe would;
//   PropShading        bakes a prop's box-corner shading values from its vertex colours;
//   ItCanOnlyBeOne     keeps the first object that carries it over scene loads;
// and data holders the map build reads (VertexColoring, WallTiler, Grass, MoveProps,
// MergeColliders). Material values go through each renderer's property block.
#pragma once

#include <string>
#include <vector>

#include "client/online/view_callbacks.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"

namespace ht {

class EntityView;
class Light;
class MeshRenderer;
class Renderer;
class Transform;

class BillyBoar final : public Component {
 public:
  Transform* camR = nullptr;
  void LateUpdate() override;
};

class Rotate final : public Component {
 public:
  static constexpr float kDegreesPerSecond = 100;
  Vector3 angle;  // the turn so far about the world axes, degrees (only y grows)
  void Start() override;
  void Update() override;

 private:
  Quaternion start_;
};

class LightHelper final : public Component {
 public:
  Light* lightComponent = nullptr;
  bool animated = false;
  Gradient colors;
  AnimationCurve flicker;
  float flickerTime = 1;
  float t = 0;
  bool perVertex = false;  // the light is set to per-vertex lighting when it wakes
  void OnEnable() override;

 private:
  Sequence Flicker();
};

class VolLightHelper final : public ViewCallbacks {
 public:
  MeshRenderer* mr = nullptr;
  Color lightColor = Color::White();
  EntityView* lightEntityView = nullptr;
  void OnEnable() override;
  void OnDisable() override;
};

class CarColor final : public Component {
 public:
  Color color = Color::White();
  std::vector<Renderer*> renderers;
  void OnEnable() override;
};

class RandomPictureFrame final : public Component {
 public:
  enum class MaterialNumber { mat0 = 0, mat1 = 1 };
  enum class Orientation { vertical = 0, horizontal = 1 };
  MeshRenderer* meshRenderer = nullptr;
  MaterialNumber matnumber = MaterialNumber::mat0;
  Orientation orientation = Orientation::vertical;
  float rareProbability = 1;  // percent
  int cell = -1;              // the picture shown
  void OnEnable() override;
  // The cell for a draw r in [0, 100] and a second draw u in [0, 1).
  static int PickCell(Orientation orientation, float rareProbability, float r, float u);
};

class SetFakeLightProbe final : public Component {
 public:
  MeshRenderer* mr = nullptr;
  Vector4 SHAr, SHAg, SHAb, SHBr, SHBg, SHBb;  // first- and second-order coefficients per colour
  void OnEnable() override;
};

class PropShading final : public Component {
 public:
  MeshRenderer* meshRend = nullptr;
  std::vector<Vector3> vertices;  // the prop's mesh, local space
  std::vector<Color> colors;      // one per vertex
  Vector4 dimensions, topBake, botBake;
  Color lightCol = Color::White();
  AnimationCurve propagation;
  void Setup();
  // Bakes the corner values from the vertices' colours (black for vertices left of x 0).
  void SetColors(const std::vector<Color>& inColors);
  void ShowVertexColors();
};

class ItCanOnlyBeOne final : public Component {
 public:
  void Awake() override;
  static int64_t Id();  // 0 until the first instance records itself (one per engine)
};

// Data holders with no behaviour while the game runs.
class VertexColoring final : public Component {
 public:
  std::string mesh;
  const std::string& GetMesh() const { return mesh; }
};
class WallTiler final : public Component {
 public:
  MeshRenderer* meshRend = nullptr;
  int tileNo = 0;
};
class Grass final : public Component {
 public:
  std::vector<Renderer*> groundRenderers, obstacleRenderers;
  Vector2 distribution{1, 1}, worldSize{1, 1};
};
class MoveProps final : public Component {
 public:
  int32_t layerMaskField = 1;
  Vector3 previousPosition, posInit;
  bool useGroundNormal = false;
};
class MergeColliders final : public Component {};

}  // namespace ht
