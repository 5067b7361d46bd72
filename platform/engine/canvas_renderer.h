// CanvasRenderer: what a UI graphic hands the renderer: a mesh (vertices with colours and
// UVs, triangles), the material it draws with and that material's texture, and whether
// the rectangle clipping of masks above applies. Components that build their own mesh
// (mesh images) or draw through stencil materials (stencil masks) set it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

struct Mesh {
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<int32_t> triangles;
};

class CanvasRenderer : public Component {
 public:
  void Clear();
  void SetMesh(std::shared_ptr<const Mesh> newMesh) { meshData = std::move(newMesh); }
  std::shared_ptr<const Mesh> mesh() const { return meshData; }
  void SetMaterial(std::shared_ptr<Material> newMaterial, std::string textureName);
  std::shared_ptr<Material> GetMaterial() const { return materialData; }
  const std::string& texture() const { return textureData; }
  int32_t materialCount = 0;
  bool rectClipping = true;
  void DisableRectClipping() { rectClipping = false; }

  // The material every UI graphic uses without one of its own.
  static std::shared_ptr<Material> DefaultUIMaterial();

 private:
  std::shared_ptr<const Mesh> meshData;
  std::shared_ptr<Material> materialData;
  std::string textureData;
};

}  // namespace ht
