// MeshImage: a UI image that draws its own mesh: a quadrilateral whose corners can be
// pushed by offsets, a colour per corner blended across the surface, an optional
// triangular bite cut into one edge, UVs with skew, scale and offset, and an optional
// textured (noise) material. It can show an external mesh scaled to its rectangle
// instead, and it can write a parent mask's stencil or be clipped by one. It never takes
// touches. MeshCanvasGroup only holds references.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/canvas.h"
#include "platform/engine/canvas_renderer.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

class RendererSorting;

class MeshImage : public Image {
 public:
  enum class BiteSide : int32_t { none = 0, left = 1, up = 2, right = 3, down = 4 };
  enum class UVMode : int32_t { flat = 0, snapped = 1 };
  enum class NoiseMode : int32_t { uv = 0, screenSpace = 1 };
  enum class NoiseChannel : int32_t { R = 0, G = 1, B = 2 };

  std::vector<Vector3> newVertices;
  std::vector<int32_t> newTriangles{0, 1, 2, 0, 2, 3};
  std::string texture;
  std::shared_ptr<const Mesh> externalMesh;
  std::shared_ptr<const Mesh> finalMesh;
  Vector2 offsetVertexDL{}, offsetVertexUL{}, offsetVertexUR{}, offsetVertexDR{};
  Color colDL = Color::White(), colUL = Color::White(), colUR = Color::White(), colDR = Color::White();
  float biteTip = 0.5f, biteDepth = 0, biteA = 0.5f, biteB = 0.5f;
  bool autoSkew = false;
  float skewUV = 0;
  Vector4 UVOffset{1, 1, 0, 0};
  bool isMask = false;
  BiteSide biteSide = BiteSide::none;
  UVMode uvMode = UVMode::flat;
  bool textured = false;
  NoiseMode noiseMode = NoiseMode::uv;
  NoiseChannel noiseTexture = NoiseChannel::R;
  Vector4 noiseST{1, 1, 0, 0};
  Vector4 horizontalNoise{-1.5f, 1.5f, -1.5f, 1.5f}, verticalNoise{-1.5f, 1.5f, -1.5f, 1.5f};
  Color noiseColor = Color::White();
  float noiseIntensity = 0.5f;
  bool noiseClip = false;
  float noiseClipValue = 0.5f;
  float hardness = 1;
  bool texturedReady = false;
  std::shared_ptr<Material> referencedMaterial;

  void OnEnable() override;
  void OnDisable() override;
  void UpdateGeometry() { Recalculate(); }  // the UI asks after a size, colour or state change

  void SetTexturedMaterial();
  void UnsetTexturedMaterial(bool recalculate);
  void Recalculate();
  const std::vector<Vector2>& uvs() const { return lastUVs; }
  const std::vector<Color>& colors() const { return lastColors; }

 private:
  CanvasRenderer* Renderer();
  std::vector<Vector2> lastUVs;
  std::vector<Color> lastColors;
};

class MeshCanvasGroup : public Component {
 public:
  std::vector<Ref<RendererSorting>> renderSortings;
  Ref<Canvas> afterRenderers, beforeRenderers;
};

}  // namespace ht
