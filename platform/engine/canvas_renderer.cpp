/*
 * Stores what a graphic draws with and hands out one default UI material per engine, its shader
 * looked up on demand.
 */
#include "platform/engine/canvas_renderer.h"

#include "platform/engine/engine.h"

namespace ht {

namespace {
struct DefaultMaterials {
  std::shared_ptr<Material> ui = std::make_shared<Material>("Default UI Material", nullptr);
};
}  // namespace

void CanvasRenderer::Clear() {
  meshData = nullptr;
  materialData = nullptr;
  textureData.clear();
  materialCount = 0;
}

void CanvasRenderer::SetMaterial(std::shared_ptr<Material> newMaterial, std::string textureName) {
  materialData = std::move(newMaterial);
  textureData = std::move(textureName);
  // A count already set, say 2, is kept; only 0 becomes 1.
  if (materialCount == 0) materialCount = 1;
}

std::shared_ptr<Material> CanvasRenderer::DefaultUIMaterial() {
  auto& m = Engine::Current().State<DefaultMaterials>();
  // While the shader is null, each call looks again.
  if (!m.ui->shader) m.ui->shader = Shader::Find("UI/Default");
  return m.ui;
}

}  // namespace ht
