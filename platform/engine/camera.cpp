#include "platform/engine/camera.h"

#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"

namespace ht {

void Graphics::Blit(const RenderTexture& source, RenderTexture& destination, const Material* material) {
  if (destination.width == 0) {
    destination.width = source.width;
    destination.height = source.height;
  }
  Engine::Current().recorder().Record("renderer", destination.name, "Blit",
                                      {source.name, material != nullptr ? material->name : std::string()});
}

void Camera::SetReplacementShader(const Shader* shader, std::string tag) {
  replacement = shader;
  replacementTagName = std::move(tag);
}

void Camera::ResetReplacementShader() {
  replacement = nullptr;
  replacementTagName.clear();
}

RenderTexture Camera::Render() {
  ++frames;
  RenderTexture image{gameObject()->name + " image", Screen::width(), Screen::height()};
  int pass = 0;
  for (const auto& c : gameObject()->GetComponents()) {
    auto* effect = dynamic_cast<ImageEffect*>(c.get());
    if (effect == nullptr || effect->IsDestroyed() || !effect->isActiveAndEnabled()) continue;
    RenderTexture out{gameObject()->name + " pass " + std::to_string(++pass), 0, 0};
    effect->OnRenderImage(image, out);
    image = out;
  }
  return image;
}

Camera* Camera::main() {
  for (Camera* c : GameObject::FindObjectsOfType<Camera>())
    if (c->enabled() && c->gameObject()->name == "Main Camera") return c;
  return nullptr;
}

}  // namespace ht
