// AtlasManager: the UI sprite atlas that menus and the HUD load their icons from by name.
#pragma once

#include <memory>
#include <string_view>

#include "client/foundation/structs.h"
#include "platform/engine/component.h"
#include "platform/engine/sprite_atlas.h"

namespace ht {

class AtlasManager final : public Component {
 public:
  static inline AtlasManager* instance = nullptr;
  std::shared_ptr<const SpriteAtlas> uiAtlas;

  void Awake() override {
    if (instance == nullptr) instance = this;
  }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  // The UI atlas's sprite of that name; none for a missing sprite or another atlas type.
  std::shared_ptr<const Sprite> GetSprite(Structs::AtlasTypes atlas, std::string_view name) const {
    if (atlas != Structs::AtlasTypes::UI || !uiAtlas) return nullptr;
    return uiAtlas->GetSprite(name);
  }
};

}  // namespace ht
