// The client's display: draws what the UI canvases show to a PNG with cairo, at the
// screen's render size. Graphics are drawn in the order touches see them: images as
// boxes in their colour and alpha (a sprite's name written inside), filled images up to
// their fill amount, texts in their size and colour, every graphic clipped by the masks
// above it; a mask without showMaskGraphic draws nothing itself. What nothing covers is
// left clear (transparent).
#pragma once

#include <filesystem>
#include <string>

namespace ht {

class CanvasDrawing {
 public:
  // False, with the reason in *error, when the file cannot be written.
  static bool SavePng(const std::filesystem::path& file, std::string* error = nullptr);
};

}  // namespace ht
