// Cameras and full-screen passes. Render() draws one frame headlessly: the camera image
// goes through every enabled ImageEffect on the camera's object in order, each drawing
// its input into its output (Graphics::Blit, recorded on the "renderer" channel with the
// material used). A replacement shader makes the camera draw every object with that
// shader, matched by a shader tag.
//
// PostProcessVolume: a region (or the whole scene, when global) whose post-processing
// profile applies with a weight from 0 to 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

struct RenderTexture {
  std::string name;
  int32_t width = 0, height = 0;
};

class Graphics {
 public:
  static void Blit(const RenderTexture& source, RenderTexture& destination, const Material* material = nullptr);
};

class ImageEffect : public Component {
 public:
  virtual void OnRenderImage(const RenderTexture& source, RenderTexture& destination) = 0;
};

class Camera : public Component {
 public:
  float fieldOfView = 60;
  float nearClipPlane = 0.3f, farClipPlane = 1000;
  int32_t cullingMask = -1;
  std::vector<float> layerCullDistances = std::vector<float>(32, 0.0f);  // 0: the far plane
  void SetReplacementShader(const Shader* shader, std::string tag);
  void ResetReplacementShader();
  const Shader* replacementShader() const { return replacement; }
  const std::string& replacementTag() const { return replacementTagName; }

  // Perspective projection through the camera's object (its position, its rotation with
  // forward +z) with the vertical fieldOfView over the screen (Screen::width/height).
  // A screen point is in pixels from the lower left with z the distance along the
  // camera's forward; a point behind the camera gets a negative z.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;

  // Draws a frame; returns the image it ended with.
  RenderTexture Render();
  int64_t renderedFrames() const { return frames; }

  static Camera* main();  // the first active, enabled camera on an object tagged by the name "Main Camera"

 private:
  const Shader* replacement = nullptr;
  std::string replacementTagName;
  int64_t frames = 0;
};

class PostProcessVolume : public Component {
 public:
  bool isGlobal = true;
  float priority = 0;
  std::string profile;  // the profile asset's name
  float weight() const { return volumeWeight; }
  void SetWeight(float value) { volumeWeight = value < 0 ? 0 : (value > 1 ? 1 : value); }

 private:
  float volumeWeight = 1;
};

}  // namespace ht
