// EmojiListener: plays emote items on a character model. The simulation raises
// EventEmojiAction when a player picks an emote that is not a spray; the listener of that
// character's model (each model has one) looks the item up and plays it with PlayEmoji,
// which menu previews call on their display models too:
//
//   emote (sticker)  the UI atlas sprite "item" + id pops up over the head: it drifts to
//                    its rest place + (-0.1, 0.2, 0) over 2 s (in-out sine) while it grows
//                    from 0 to sizeEmoji in 0.7 s (out-back), holds 2 s, shrinks to 0 in 1 s
//                    (in-back) and goes back to its rest place: about 3.7 s in view, turned
//                    to the follow camera every late frame meanwhile. Stickers are not
//                    queued: a new one starts its tweens at once from the rest place.
//   dance            the dance clip replaces the placeholder clip of the kid's dance and
//                    gesture states ("Char_ARM.000|A-Pose") through the animator's clip
//                    overrides (the overrides already there stay), then the handler's Dance
//                    (looping) or Gesture (once) starts it and tells the match the character
//                    is gesturing; an optional effect is attached to the root, head or a
//                    hand while it dances: it goes when the dance ends (or the next
//                    dance replaces it). A dance without a clip is logged and still starts.
//   graffiti, other  nothing here (sprays are projected by the effect manager)
//
// A running dance or gesture ends (AnimationHandler::ForceEndGesture) in the first rendered
// frame of a match whose verified input of the character's player has Melee, Ranged,
// Crouch or HorrorSummon down or a move direction; a bot has no player, so its dance ends
// with its clip. An event naming an item without an asset is logged and plays nothing;
// events of other characters are ignored. The listener posts no sound.
#pragma once

#include <optional>
#include <string>

#include "client/online/view_callbacks.h"
#include "client/view/characters/emoji_info.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ht {

class Animator;
class AnimationHandler;
class EntityView;
class EventEmojiAction;
class ModelPoints;
class SpriteRenderer;

class EmojiListener final : public ViewCallbacks {
 public:
  static constexpr const char* kPlaceholderClip = "Char_ARM.000|A-Pose";
  static constexpr int kStickerLayer = 9;
  // Where character models carry their sticker: above the head of kids and horrors alike.
  static constexpr Vector3 kStickerPlace{0, 2.2f, 0};

  std::optional<EmojiInfo> currentEmojiInfo;
  EntityView* entityView = nullptr;  // found at start two levels up; none on display models
  Animator* anim = nullptr;
  AnimationHandler* animHandler = nullptr;
  ModelPoints* modelPoints = nullptr;
  float sizeEmoji = 0.2f;
  std::string currentClip = kPlaceholderClip;
  bool isShowEmote = false;
  SpriteRenderer* emote = nullptr;  // the sticker; its object is inactive until an emote shows
  Vector3 origPos;                  // the sticker's rest place; zero until first taken

  void PlayEmoji(const EmojiInfo& info);
  void CancelAnim();
  void EmoteVfx() {}
  // Set-up of a model: the sticker object "Emote" (layer 9, inactive) under this object at
  // that place, scaled to sizeEmoji, mirrored, showing the sprite of item 0010 when the
  // pack has it.
  SpriteRenderer* CreateEmoteSpriteRenderer(Vector3 localPosition);
  // Whether the first dance has put the clip override in place on this model.
  bool HasClipOverride() const { return overrideCreated; }

  void Start() override;
  void OnEnable() override;   // hears EventEmojiAction while enabled
  void OnDisable() override;
  void OnUpdateView(SimulationRunner& game) override;  // cancelling on input
  void LateUpdate() override;  // the sticker faces the camera; a finished dance's effect goes
  GameObject* DanceEffect() const { return danceEffect.Get(); }

 private:
  void OnEmojiAction(const EventEmojiAction& action);
  void ShowSticker(const EmojiInfo& info);
  void ReplaceAnim(const std::optional<AnimationClip>& clip);
  void AttachVfx(const EmojiInfo& info);
  Animator* ModelAnimator() const;

  bool overrideCreated = false;
  Ref<GameObject> danceEffect;          // the running dance's effect, if it has one
  bool danceEffectSawGesture = false;   // the handler's gesture began after it was attached
};

}  // namespace ht
