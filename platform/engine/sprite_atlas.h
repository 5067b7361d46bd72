// Sprites and sprite atlases: named images packed into one texture. GetSprite gives the
// sprite of a name, or none when the atlas has no such sprite.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

struct Sprite {
  std::string name;
  Vector2 size{100, 100};  // pixels
  Rect textureRect{};      // where it sits in its texture, in pixels
  std::shared_ptr<const Texture> texture;  // the atlas page (or own image) it is drawn from
  // Packed into an atlas as a rectangle: its part of the atlas in UV units.
  bool packedInAtlas = false;
  Rect uvRect{0, 0, 1, 1};
};

class SpriteAtlas {
 public:
  explicit SpriteAtlas(std::string atlasName) : name(std::move(atlasName)) {}
  std::string name;
  void Add(std::shared_ptr<const Sprite> sprite);
  std::shared_ptr<const Sprite> GetSprite(std::string_view spriteName) const;
  int32_t spriteCount() const { return static_cast<int32_t>(sprites.size()); }

 private:
  std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites;
};

}  // namespace ht
