/*
 * Keeps an atlas's sprites by name and shares ownership with callers.
 */
#include "platform/engine/sprite_atlas.h"

namespace ht {

void SpriteAtlas::Add(std::shared_ptr<const Sprite> sprite) {
  // Null is ignored; a later sprite replaces one of the same name.
  if (sprite) sprites[sprite->name] = std::move(sprite);
}

std::shared_ptr<const Sprite> SpriteAtlas::GetSprite(std::string_view spriteName) const {
  auto it = sprites.find(spriteName);
  return it == sprites.end() ? nullptr : it->second;
}

}  // namespace ht
