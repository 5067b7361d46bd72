/*
 * Plays emote items on one character model, started either by a simulation event for its entity or
 * by a direct PlayEmoji call. PlayEmoji branches on the item type: a sticker is run by a chain of
 * tweens, while a dance swaps a clip in the animator, starts the handler and attaches an effect.
 * After that the per-frame methods take over. OnUpdateView ends a gesture when the player acts,
 * and LateUpdate removes the effect of a finished dance and turns a visible sticker to the camera.
 * The handler's gesturing state links the dance methods, and isShowEmote links the tweens to
 * LateUpdate.
 */
#include "client/view/characters/emoji_listener.h"

#include <cmath>
#include <fmt/format.h>

#include "client/foundation/app_phase.h"
#include "client/foundation/atlas_manager.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/model_points.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"

namespace ht {
namespace {

constexpr float kStickerDrift = 2.0f;      // seconds of the drift to the side and up
constexpr float kStickerGrow = 0.7f;       // seconds
// Counted from the end of the growth, so the hold runs from 0.7 s to 2.7 s and the drift, which
// ends at 2.0 s, finishes inside it.
constexpr float kStickerHold = 2.0f;       // seconds at full size
constexpr float kStickerShrink = 1.0f;     // seconds
const Vector3 kStickerDriftBy{-0.1f, 0.2f, 0};

Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The rotation whose forward (+z) points along `forward` with its up as near `up` as it
// can be; none when the two are parallel or forward is zero.
std::optional<Quaternion> LookRotation(Vector3 forward, Vector3 up) {
  const float length = Length(forward);
  // The negated comparison also turns away NaN, which would pass a plain "too small" test.
  if (!(length > 1e-6f)) return std::nullopt;
  const Vector3 f = forward * (1 / length);
  // The operand order gives the right-hand axis: up (0, 1, 0) with forward (0, 0, 1) yields (1, 0,
  // 0). Swapping the two would mirror the basis. Parallel inputs give a zero vector, which the
  // next test catches.
  Vector3 r = Cross(up, f);
  const float rl = Length(r);
  if (!(rl > 1e-6f)) return std::nullopt;
  r = r * (1 / rl);
  // The two inputs are perpendicular unit vectors, so the result already has length 1 and needs no
  // scaling.
  const Vector3 u = Cross(f, r);
  // Rotation matrix with columns r, u, f.
  const float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  Quaternion q;
  const float trace = m00 + m11 + m22;
  // Each branch first computes a quaternion component that is well away from zero, because the
  // others are divided by it. The identity has trace 3, so s is 4 and w is 1. A half turn about y
  // has trace -1 and m11 = 1, so the third branch runs and gives y = 1.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, s / 4};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    q = {s / 4, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, s / 4, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, s / 4, (m10 - m01) / s};
  }
  return q;
}

std::string StickerSprite(const EmojiInfo& info) { return "item" + info.id; }

}  // namespace

void EmojiListener::Start() {
  Transform* parent = transform().parent();
  Transform* character = parent != nullptr ? parent->parent() : nullptr;
  // An entityView set beforehand is kept. A model with fewer than two ancestors ends up with none,
  // and OnEmojiAction then ignores every event.
  if (entityView == nullptr && character != nullptr) entityView = character->gameObject()->GetComponent<EntityView>();
  isShowEmote = false;
}

void EmojiListener::OnEnable() {
  ViewCallbacks::OnEnable();
  // The callback captures this, so OnDisable has to unsubscribe before the listener can go away.
  SimulationEvents::Subscribe<EventEmojiAction>(this, [this](const EventEmojiAction& e) { OnEmojiAction(e); });
}

void EmojiListener::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void EmojiListener::OnEmojiAction(const EventEmojiAction& action) {
  if (entityView == nullptr || !entityView->IsBound() || action.character != entityView->Entity()) return;
  // The index goes through text and back: 27 becomes "0027", is parsed to 27 and names the asset
  // EmojiInfo0027.
  auto info = EmojiInfo::GetEmojiInfoByEmojiId(fmt::format("{:04d}", action.emojiIndex));
  if (!info) {
    EngineLog::Error(fmt::format("EmojiListener: no emote item {} to play", action.emojiIndex));
    return;
  }
  currentEmojiInfo = *info;
  PlayEmoji(*currentEmojiInfo);
}

void EmojiListener::PlayEmoji(const EmojiInfo& info) {
  // Stored before the switch because ReplaceAnim reads the item id from here for its log messages.
  // When the call comes from OnEmojiAction, info refers to this very member and the assignment is
  // to itself.
  currentEmojiInfo = info;
  switch (info.emojiType) {
    case GameInfoData::ItemType::Emotes:
      ShowSticker(info);
      break;
    case GameInfoData::ItemType::Dances:
      // The clip is swapped before the handler starts, so the state begins with the new dance.
      // AttachVfx comes last because it samples whether the handler is already gesturing.
      ReplaceAnim(info.animation);
      if (animHandler != nullptr) {
        if (info.loop)
          animHandler->Dance();
        else
          animHandler->Gesture();
      }
      AttachVfx(info);
      break;
    default:
      break;
  }
}

void EmojiListener::ShowSticker(const EmojiInfo& info) {
  if (emote == nullptr) {
    EngineLog::Warning(fmt::format("EmojiListener: model \"{}\" has no sticker for emote {}", gameObject()->name, info.id));
    return;
  }
  auto sprite = AtlasManager::instance != nullptr
                    ? AtlasManager::instance->GetSprite(Structs::AtlasTypes::UI, StickerSprite(info))
                    : nullptr;
  // Clearing the name when no sprite is found keeps the previous emote's picture from appearing
  // under this one. The tweens run either way.
  emote->spriteName = sprite != nullptr ? sprite->name : std::string();
  GameObject* sticker = emote->gameObject();
  sticker->SetActive(true);
  isShowEmote = true;
  Transform& t = sticker->transform();
  // The rest place is read before the first drift moves the sticker. Later stickers reuse it,
  // since one that interrupts another would otherwise read a position partway along the drift and
  // creep farther each time.
  if (origPos == Vector3::Zero()) origPos = t.localPosition();
  t.SetLocalPosition(origPos);
  // From a rest place of (0, 2.2, 0) the sticker drifts to (-0.1, 2.4, 0).
  Tweens::LocalMove(t, origPos + kStickerDriftBy, kStickerDrift)->SetEase(Ease::InOutSine)->SetTarget(sticker);
  t.SetLocalScale(Vector3::Zero());
  // The completion callbacks run seconds later, when the listener or the sticker may have been
  // destroyed, so they hold references that can be tested instead of raw pointers.
  Ref<EmojiListener> self(this);
  Ref<GameObject> shown(sticker);
  Tweens::Scale(t, Vector3::One() * sizeEmoji, kStickerGrow)
      ->SetEase(Ease::OutBack)
      ->SetTarget(sticker)
      ->OnComplete([self, shown] {
        if (!self || !shown) return;
        // The shrink is created only once the growth completes, so the two never drive the scale
        // at the same time.
        Tweens::Scale(shown->transform(), Vector3::Zero(), kStickerShrink)
            ->SetDelay(kStickerHold)
            ->SetEase(Ease::InBack)
            ->SetTarget(shown.Get())
            ->OnComplete([self, shown] {
              if (!self || !shown) return;
              shown->transform().SetLocalPosition(self->origPos);
              // This stops LateUpdate from turning the sticker. The object itself stays active at
              // zero scale until the next emote grows it again.
              self->isShowEmote = false;
            });
      });
}

Animator* EmojiListener::ModelAnimator() const {
  // An animator set on the listener wins, then the handler's, and the search through the children
  // is the last resort.
  if (anim != nullptr) return anim;
  if (animHandler != nullptr && animHandler->anim != nullptr) return animHandler->anim;
  return gameObject()->GetComponentInChildren<Animator>(true);
}

void EmojiListener::ReplaceAnim(const std::optional<AnimationClip>& clip) {
  const std::string item = currentEmojiInfo ? currentEmojiInfo->id : std::string("?");
  if (!clip) {
    EngineLog::Error(fmt::format("EmojiListener: dance {} has no clip; the placeholder plays", item));
    return;
  }
  Animator* animator = ModelAnimator();
  if (animator == nullptr || !animator->HasClip(currentClip)) {
    // The horror model, or a model without the dance states: nothing to replace.
    EngineLog::Warning(fmt::format("EmojiListener: model \"{}\" has no clip \"{}\" for dance {}", gameObject()->name,
                                   currentClip, item));
    return;
  }
  // The animator keeps its run-time overrides itself, so the first use only marks the
  // override as made; overrides made before (a weapon's clips) stay as they are.
  overrideCreated = true;
  // The key stays the placeholder's name and is not changed to the new clip's, so a second dance
  // replaces the first one's override.
  animator->OverrideClip(currentClip, *clip);
  animator->Advance(0);  // shows the change at once
}

void EmojiListener::AttachVfx(const EmojiInfo& info) {
  if (info.vfx.empty()) return;
  Transform* anchor = nullptr;
  if (modelPoints != nullptr) {
    switch (info.vfxPosition) {
      case EmojiInfo::VFXBone::root: anchor = modelPoints->rootBone; break;
      case EmojiInfo::VFXBone::head: anchor = modelPoints->headBone; break;
      case EmojiInfo::VFXBone::leftHand: anchor = modelPoints->leftHandBone; break;
      case EmojiInfo::VFXBone::rightHand: anchor = modelPoints->rightHandBone; break;
      default: break;
    }
  }
  // One dance's effect at a time: a dance started over another replaces its effect.
  if (danceEffect) Object::Destroy(danceEffect.Get());
  // Emptied before the new effect is created, so a failed creation leaves no reference to the
  // destroyed one.
  danceEffect = Ref<GameObject>();
  GameObject* created = Resources::Instantiate(info.vfx, anchor);
  if (created == nullptr) {
    EngineLog::Error(fmt::format("EmojiListener: dance {} names no effect \"{}\"", info.id, info.vfx));
    return;
  }
  danceEffect = Ref<GameObject>(created);
  // If the gesture has not begun yet this starts false, and LateUpdate then waits to see it begin.
  // Without that, an effect attached ahead of its gesture would be destroyed in the next late
  // frame.
  danceEffectSawGesture = animHandler != nullptr && animHandler->isGesturing();
}

void EmojiListener::CancelAnim() {
  if (animHandler != nullptr) animHandler->ForceEndGesture();
}

void EmojiListener::OnUpdateView(SimulationRunner& game) {
  if (!AppPhaseSource::InMatch() || animHandler == nullptr || !animHandler->isGesturing()) return;
  if (entityView == nullptr || !entityView->IsBound()) return;
  const Frame* verified = game.VerifiedFrame();
  if (verified == nullptr) return;
  const auto* character = verified->Get<CharacterFields>(entityView->Entity());
  if (character == nullptr || !character->Player.IsValid()) return;  // a bot dances to the end
  // The index is checked against the player count before it is used to fetch an input.
  if (character->Player.Index() >= GameGlobals::kPlayers) return;
  const Input& input = GetPlayerInput(*verified, character->Player.Index());
  const bool acts = input.ButtonMelee.IsDown() || input.ButtonRanged.IsDown() || input.ButtonCrouch.IsDown() ||
                    input.EncodedDirection != 0 || input.ButtonHorrorSummon.IsDown();
  if (acts) animHandler->ForceEndGesture();
}

void EmojiListener::LateUpdate() {
  // The effect is worn while the dance plays: once the handler's gesture has begun and
  // ended again, it goes (display models without a handler keep it until the next dance).
  if (danceEffect && animHandler != nullptr) {
    if (animHandler->isGesturing()) {
      danceEffectSawGesture = true;
    } else if (danceEffectSawGesture) {
      Object::Destroy(danceEffect.Get());
      danceEffect = Ref<GameObject>();
    }
  }
  if (!isShowEmote || emote == nullptr) return;
  const MatchViewHooks& hooks = MatchViewHooks::Current();
  // The camera hook may be unset, in which case the sticker keeps its last rotation.
  if (!hooks.followCameraPosition) return;
  Transform& t = emote->transform();
  // The vector runs from the sticker to the camera, so the sticker's +z side faces the viewer.
  // With the camera straight above or below there is no solution and the old rotation stays.
  if (auto facing = LookRotation(hooks.followCameraPosition() - t.position(), Vector3{0, 1, 0})) t.SetRotation(*facing);
}

SpriteRenderer* EmojiListener::CreateEmoteSpriteRenderer(Vector3 localPosition) {
  GameObject* sticker = GameObject::Create("Emote", &transform());
  sticker->layer = kStickerLayer;
  Transform& t = sticker->transform();
  t.SetLocalPosition(localPosition);
  t.SetLocalRotation(Quaternion::Identity());
  t.SetLocalScale(Vector3::One() * sizeEmoji);
  auto* renderer = sticker->AddComponent<SpriteRenderer>();
  // This picture only fills the sticker until ShowSticker sets the name for the emote being
  // played.
  if (auto sample = EmojiInfo::GetEmojiInfoByEmojiId("0010"); sample && AtlasManager::instance != nullptr)
    if (auto sprite = AtlasManager::instance->GetSprite(Structs::AtlasTypes::UI, StickerSprite(*sample)))
      renderer->spriteName = sprite->name;
  renderer->flipX = true;
  sticker->SetActive(false);
  // The renderer is returned without being stored in emote. ShowSticker only warns until the
  // caller assigns it there.
  return renderer;
}

}  // namespace ht
