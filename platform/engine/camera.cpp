/*
 * Projects points between world and screen with a pinhole model, and runs a camera's full-screen
 * passes on texture records that hold a name and a size, not pixels. Both projections share one
 * focal length in pixels, so one reverses the other for points off the camera plane. Render()
 * hands each effect an unsized destination, which Graphics::Blit sizes and logs.
 */
#include "platform/engine/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"

namespace ht {

namespace {
float FocalPixels(float fieldOfView) {
  // The clamp keeps the tangent finite and above zero. A field of view of 60 on a screen 600 high
  // gives 300 / tan(30 degrees), about 519.6 pixels.
  const float half = std::clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * 3.14159265f / 180.0f;
  return static_cast<float>(std::max(1, Screen::height())) * 0.5f / std::tan(half);
}
}  // namespace

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Vector3 local = transform().rotation().Inverse() * (world - transform().position());
  const float f = FocalPixels(fieldOfView);
  const float z = local.z;
  // A point level with the camera would divide by zero, so the divisor is held at 1e-6 while the
  // true z is returned.
  const float w = std::abs(z) < 1e-6f ? 1e-6f : z;
  return {Screen::width() * 0.5f + local.x * f / w, Screen::height() * 0.5f + local.y * f / w, z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const float f = FocalPixels(fieldOfView);
  const Vector3 local{(screen.x - Screen::width() * 0.5f) * screen.z / f, (screen.y - Screen::height() * 0.5f) * screen.z / f,
                      screen.z};
  return transform().position() + transform().rotation() * local;
}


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
    // Size 0 by 0 makes Blit take over the source's size; an effect that leaves it untouched hands
    // this empty image to the next pass.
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
