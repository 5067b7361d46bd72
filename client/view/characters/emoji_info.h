// EmojiInfo: the data asset of one emote item (pack "item", name "EmojiInfo" + the item id
// in four digits): a dance (its clip, looping or once, an optional effect on a bone), an
// emote sticker (the UI atlas sprite "item" + id) or a graffiti (its decal material).
//
//   "EmojiInfo0027": { "id": "0027", "emojiType": 5, "icon": "icon0027",
//                      "animation": { "name": "dance_robot", "length": 4.0 }, "loop": true,
//                      "vfx": "item/FxDanceSparkles", "vfxPosition": 1,
//                      "graffitiMaterial": "<material of the pack>", "expression": "Happy" }
//
// Every field but "id" may be left out. Load gives nothing for a missing asset, and for an
// asset whose fields have the wrong form, which it also logs as an error naming the asset
// and the field, so broken content is told apart from an item without an asset.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/view/characters/expression_controller.h"
#include "platform/engine/animator.h"
#include "platform/engine/material.h"
#include "simulation/model/game_info_data.h"

namespace ht {

struct EmojiInfo {
  // The model anchor a dance's effect is attached to; other values attach it nowhere.
  enum class VFXBone : int32_t { root = 0, head = 1, leftHand = 2, rightHand = 3 };

  std::string id;
  GameInfoData::ItemType emojiType = GameInfoData::ItemType::Emotes;
  std::string icon;  // sprite name of the emote buttons
  MaterialRef graffitiMaterial;
  std::optional<AnimationClip> animation;  // the dance or gesture clip
  bool loop = false;                       // a looping dance; otherwise a one-off gesture
  std::string vfx;                         // effect template path; empty: none
  VFXBone vfxPosition = VFXBone::root;
  ExpressionController::Expressions expression = ExpressionController::Expressions::Normal;

  static std::string AssetName(int itemId);  // EmojiInfo0027
  static std::optional<EmojiInfo> Load(int itemId);
  // The text is read as an integer (callers pass four digits); nothing when it is not one
  // or the pack has no such asset.
  static std::optional<EmojiInfo> GetEmojiInfoByEmojiId(std::string_view id);
};

}  // namespace ht
