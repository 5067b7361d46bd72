/*
 * Equips a character model with its parts and changes its look through shaders, materials and
 * shader values. Attach builds the set; enabling then subscribes the component to match,
 * cinematic, per-frame and ability events, and disabling puts back the stored material and drops
 * the subscriptions. Two looks share the renderers: see-through swaps shaders on the whole list,
 * frozen swaps the material of renderer 0. An ability event passes through OnActiveAbility to
 * FreezeKid, which keeps the old material in origMaterial and starts a sequence that lowers the
 * freeze amount and restores it; DefrostNow cuts that short.
 */
#include "client/view/characters/character_components.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/events_manager.h"
#include "client/foundation/graphics_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_facts.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/emoji_listener.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/model_points.h"
#include "client/view/characters/model_rig.h"
#include "client/view/characters/set_angle_with_target.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/shader.h"
#include "simulation/model/events.h"

namespace ht {

// Shaders fall back one by one, colours as a group: a director with an unset shader still supplies
// its own four colours, while that one shader is looked up by name. The result is built afresh on
// each call, so a change in the director shows at the next one.
CharacterLook CharacterLook::Current() {
  const GraphicsDirector* d = GraphicsDirector::instance;
  auto pick = [](const Shader* set, const char* name) { return set != nullptr ? set : Shader::Find(name); };
  CharacterLook look{pick(d ? d->characterShader : nullptr, "Characters/Character"),
                     pick(d ? d->seeThrough : nullptr, "Characters/SeeThrough"),
                     pick(d ? d->charactersFrozen : nullptr, "Characters/Frozen"),
                     pick(d ? d->charactersFrozenSeeThrough : nullptr, "Characters/FrozenSeeThrough"),
                     {0.54f, 0.75f, 0.3f, 1}, {0.46f, 0.65f, 0.28f, 1}, {0.1f, 0.68f, 0.7f, 1}, {0.03f, 0.6f, 0.6f, 1}};
  if (d != nullptr) {
    look.allyLightColor = d->allyLightColor;
    look.allyDarkColor = d->allyDarkColor;
    look.seeThroughLightColor = d->seeThroughLightColor;
    look.seeThroughDarkColor = d->seeThroughDarkColor;
  }
  return look;
}

// A second call on the same model returns the parts already there. The body check comes before the
// first AddComponent, so a template without a skinned "Body" gets null back and stays unchanged.
CharacterComponents* CharacterComponents::Attach(GameObject& model) {
  if (auto* existing = model.GetComponent<CharacterComponents>()) return existing;
  Transform* bodyNode = model.transform().FindDeep("Body");
  SkinnedMeshRenderer* body = bodyNode != nullptr ? bodyNode->gameObject()->GetComponent<SkinnedMeshRenderer>() : nullptr;
  if (body == nullptr) return nullptr;
  auto* parts = model.AddComponent<CharacterComponents>();
  parts->body = body;
  parts->skinnedMeshRenderers = model.GetComponentsInChildren<SkinnedMeshRenderer>(true);
  // The body first: it is the renderer the frozen look replaces.
  std::stable_partition(parts->skinnedMeshRenderers.begin(), parts->skinnedMeshRenderers.end(),
                        [body](SkinnedMeshRenderer* r) { return r == body; });
  // Made with the model (a horror's model comes in the middle of a match): its first
  // frame shown then allocates nothing.
  parts->distanceSlots.resize(parts->skinnedMeshRenderers.size());
  parts->modelPoints = model.AddComponent<ModelPoints>();
  parts->modelPoints->Wire();
  parts->ikMaster = model.AddComponent<IkMaster>();
  Transform* handlerNode = model.transform().FindDeep("AnimationHandler");
  // The handler sits on the "AnimationHandler" node when the model has one, otherwise on the
  // model's own object. The view goes on the same object as the handler in both cases.
  parts->animationHandler = (handlerNode != nullptr ? handlerNode->gameObject() : &model)->AddComponent<AnimationHandler>();
  parts->animationView = parts->animationHandler->gameObject()->AddComponent<MyCharacterAnimationView>();
  parts->animationView->anim = parts->animationHandler;
  auto* emotes = model.AddComponent<EmojiListener>();
  emotes->animHandler = parts->animationHandler;
  emotes->modelPoints = parts->modelPoints;
  emotes->emote = emotes->CreateEmoteSpriteRenderer(EmojiListener::kStickerPlace);
  // The points were wired right after they were added; this wiring waits until the handler and the
  // emote renderer exist.
  parts->ikMaster->Wire();
  model.AddComponent<SetAngleWithTarget>()->anim = parts->animationHandler;
  return parts;
}

void CharacterComponents::OnEnable() {
  EventsManager::OnBeginGame.Subscribe({this, &CharacterComponents::OnBeginGame});
  EventsManager::OnInitCinematic.Subscribe({this, &CharacterComponents::OnInitCinematic});
  EventsManager::OnEndCinematic.Subscribe({this, &CharacterComponents::OnEndCinematic});
  EventsManager::OnUpdate.Subscribe({this, &CharacterComponents::OnUpdate});
  // The freeze facts are read from the verified frame, not the predicted one. Without such a
  // frame, or before entity is set, there is nothing to judge the event by and it is dropped.
  // Subscribing under this lets OnDisable remove the lambda with UnsubscribeListener.
  SimulationEvents::Subscribe<EventActiveAbility>(this, [this](const EventActiveAbility& e) {
    SimulationRunner* game = SimulationEvents::Delivering();
    const Frame* verified = game != nullptr ? game->VerifiedFrame() : nullptr;
    if (verified == nullptr || !entity.IsValid()) return;
    OnActiveAbility(e.character, e.active, e.abilityIndex, FreezeFactsOf(*verified, entity, e.character));
  });
}

void CharacterComponents::OnDisable() {
  // Goes before EnableSeeThrough, which picks each shader from the shared material it finds in the
  // slot.
  if (origMaterial && !skinnedMeshRenderers.empty()) skinnedMeshRenderers[0]->SetSharedMaterial(origMaterial);
  EnableSeeThrough(false, false);
  EventsManager::OnBeginGame.Unsubscribe({this, &CharacterComponents::OnBeginGame});
  EventsManager::OnInitCinematic.Unsubscribe({this, &CharacterComponents::OnInitCinematic});
  EventsManager::OnEndCinematic.Unsubscribe({this, &CharacterComponents::OnEndCinematic});
  EventsManager::OnUpdate.Unsubscribe({this, &CharacterComponents::OnUpdate});
  SimulationEvents::UnsubscribeListener(this);
}

// False until both the models manager and its effects manager are set, so a character not linked
// yet is treated as no ally.
bool CharacterComponents::IsAlly() const {
  return characterModelsManager != nullptr && characterModelsManager->characterVFXManager != nullptr &&
         characterModelsManager->characterVFXManager->isAlly;
}
// With activate false, the ally flag alone decides: allies show through walls during play, and a
// cinematic draws them normally until it ends.
void CharacterComponents::OnBeginGame() { EnableSeeThrough(false, IsAlly()); }
void CharacterComponents::OnInitCinematic() { EnableSeeThrough(false, false); }
void CharacterComponents::OnEndCinematic() { EnableSeeThrough(false, IsAlly()); }

void CharacterComponents::SetActive(bool active) {
  gameObject()->SetActive(active);
  // Written after the activation change because OnDisable, through EnableSeeThrough(false, false),
  // turns occlusion culling back on; in the other order that value would win.
  for (SkinnedMeshRenderer* r : skinnedMeshRenderers) r->allowOcclusionWhenDynamic = false;
}

// Either flag asks for the see-through look, and isAlly also picks the colours: (true, false)
// gives see-through with the general colours, (false, true) see-through with the ally colours,
// (false, false) the normal look.
void CharacterComponents::EnableSeeThrough(bool activate, bool isAlly) {
  const CharacterLook look = CharacterLook::Current();
  const bool normal = !activate && !isAlly;
  // The local player's own character is never drawn through walls.
  const bool drawnNormally = normal || (entity.IsValid() && entity == MatchViewHooks::Current().Local());
  for (SkinnedMeshRenderer* r : skinnedMeshRenderers) {
    if (r == nullptr) continue;
    for (size_t slot = 0; slot < r->sharedMaterials.size(); ++slot) {
      // An empty material slot has no shader to compare and is passed over.
      if (!r->sharedMaterials[slot]) continue;
      const Shader* shared = r->sharedMaterials[slot]->shader;
      const Shader* wanted = drawnNormally
                                 ? (shared == look.charactersFrozenSeeThrough ? look.charactersFrozen : look.characterShader)
                                 : (shared == look.charactersFrozen ? look.charactersFrozenSeeThrough : look.seeThrough);
      r->materialAt(slot)->shader = wanted;
    }
    // The colours are written in the normal look too, where the general pair applies unless isAlly
    // is set.
    MaterialPropertyBlock& block = r->EditPropertyBlock();
    block.SetColor(kSeeThruLightCol, isAlly ? look.allyLightColor : look.seeThroughLightColor);
    block.SetColor(kSeeThruDarkCol, isAlly ? look.allyDarkColor : look.seeThroughDarkColor);
    // A renderer culled behind a wall would not be drawn at all, so the see-through shader needs
    // culling off. This follows normal, not drawnNormally: the local character flagged as ally
    // keeps its normal shader but is still exempt from culling.
    r->allowOcclusionWhenDynamic = normal;
  }
}

void CharacterComponents::ShowMeshes(bool show) {
  for (SkinnedMeshRenderer* r : skinnedMeshRenderers) {
    const std::string& name = r->gameObject()->name;
    auto has = [&](const char* part) {
      std::string lower = name;
      // The unsigned char parameter matters: tolower is undefined for negative values, which a
      // plain char can hold for non-ASCII bytes.
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string p = part;
      std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return std::tolower(c); });
      return lower.find(p) != std::string::npos;
    };
    // Head meshes keep their current state unless they are also a-pose meshes. Ignoring case,
    // "Body" and "Head_aPose" are switched, while "Kid_Head" is left alone.
    if (!has("head") || has("aPose")) r->SetEnabled(show);
  }
}

// Unlike ShowMeshes this has no name filter, so heads are switched too. The root bone is handled
// inside the loop, so with an empty renderer list it is not touched.
void CharacterComponents::SetRenderersShown(bool shown) {
  for (SkinnedMeshRenderer* r : skinnedMeshRenderers) {
    r->SetEnabled(shown);
    if (modelPoints != nullptr && modelPoints->rootBone != nullptr) modelPoints->rootBone->gameObject()->SetActive(shown);
  }
}

void CharacterComponents::WriteFloat(SkinnedMeshRenderer& renderer, const char* name, float value) {
  renderer.EditPropertyBlock().SetFloat(name, value);
}

void CharacterComponents::WriteDistance(float value) {
  // A slot taken from another renderer's block (the list changed) finds its name again.
  if (distanceSlots.size() != skinnedMeshRenderers.size()) distanceSlots.resize(skinnedMeshRenderers.size());
  // Slot i belongs to renderer i, which is why the two lists must have the same length here.
  for (size_t i = 0; i < skinnedMeshRenderers.size(); ++i)
    skinnedMeshRenderers[i]->EditPropertyBlock().SetFloat(distanceSlots[i], kDistToCam, value);
}

void CharacterComponents::OnUpdate() {
  MatchViewHooks& hooks = MatchViewHooks::Current();
  // Asked once: the camera's distance changes nothing of who is watched.
  const EntityRef watched = hooks.Watched();
  // With nobody watched, the last written distances and isLocalPlayer stay as they are.
  if (!watched.IsValid()) return;
  const float distance = hooks.followCameraDistance ? hooks.followCameraDistance() : 0;
  // The flag set here follows the watched character, not Local(). Changes are compared after
  // clamping to 0..1: with the default correction of -1, going from 0.4 to 0.6 writes 1.6, while
  // going from 3 to 5 writes nothing, as both clamp to 1.
  if (entity == watched) {
    isLocalPlayer = true;
    // The watched character's distance only changes with the zoom: write on change only.
    if (std::clamp(distance, 0.0f, 1.0f) != std::clamp(_prevDistance, 0.0f, 1.0f))
      WriteDistance(distance - factorCameraDistanceCorrection);
    _prevDistance = distance;
    return;
  }
  const Vector3 camera = hooks.followCameraPosition ? hooks.followCameraPosition() : Vector3{};
  const Vector3 self = transform().position();
  // Taking the camera's height for both points leaves only the horizontal distance. A camera at
  // (0, 5, 0) and a character at (3, 0, 4) are 5 apart, and the default correction of -1 makes the
  // written value 6.
  const float d = Vector3::Distance(camera, {self.x, camera.y, self.z}) - factorCameraDistanceCorrection;
  WriteDistance(d);
  isLocalPlayer = false;
}

// Needs at least one renderer; both callers check that first. The original is stored before the
// swap because DefrostingChar, DefrostNow and OnDisable restore from it.
void CharacterComponents::SwapInFrozenMaterial() {
  const CharacterLook look = CharacterLook::Current();
  SkinnedMeshRenderer& first = *skinnedMeshRenderers[0];
  origMaterial = first.sharedMaterial();
  if (!origMaterial) return;
  // The shader and keyword are changed on a copy, so other users of the original material do not
  // turn frozen. The copy's current shader decides the variant: see-through becomes frozen
  // see-through, anything else plain frozen.
  frozenMaterial = Material::Instantiate(*origMaterial);
  frozenMaterial->shader = frozenMaterial->shader == look.seeThrough ? look.charactersFrozenSeeThrough : look.charactersFrozen;
  frozenMaterial->EnableKeyword(kFrozenKeyword);
  first.SetSharedMaterial(frozenMaterial);
}

void CharacterComponents::OnActiveAbility(EntityRef caster, bool active, int abilityIndex, const FreezeFacts& facts) {
  constexpr int kLowerTheTemperature = 1;
  // These tests apply to the end of the ability as well as its start: a dying character, for
  // instance, ignores both.
  if (caster == entity || facts.friendsWithCaster || facts.isDying || abilityIndex != kLowerTheTemperature) return;
  if (characterModelsManager != nullptr && characterModelsManager->CommonModel != nullptr &&
      !characterModelsManager->CommonModel->gameObject()->activeInHierarchy())
    return;
  // The end of the ability defrosts even a killed or hidden character; those two states only
  // prevent a new freeze.
  if (!active)
    DefrostNow();
  else if (!facts.isKilled && !facts.isHide)
    FreezeKid(facts.duration);
}

void CharacterComponents::FreezeKid(float duration) {
  // The effect is requested before the renderer check, so it does not depend on there being a mesh
  // to swap.
  if (characterModelsManager != nullptr && characterModelsManager->characterVFXManager != nullptr)
    characterModelsManager->characterVFXManager->FreezeKid();
  if (skinnedMeshRenderers.empty()) return;
  // The swap comes before the sequence starts, since the sequence ends by restoring the
  // origMaterial stored here.
  SwapInFrozenMaterial();
  defrosting = StartSequence(DefrostingChar(duration));
}

Sequence CharacterComponents::DefrostingChar(float duration) {
  float amount = 1;
  while (amount > 0) {
    WriteFloat(*skinnedMeshRenderers[0], kFreezeAmount, amount);
    co_await WaitFrame();
    // The amount falls linearly with frame time: for a duration of 2 s and frames of 0.5 s the
    // shader gets 1, 0.75, 0.5 and 0.25, then the loop ends. A duration of zero or less takes off
    // the whole 1, which avoids the division and ends the freeze after one frame.
    amount -= duration > 0 ? Time::DeltaTime() / duration : 1.0f;
  }
  skinnedMeshRenderers[0]->SetSharedMaterial(origMaterial);
  if (characterModelsManager != nullptr && characterModelsManager->characterVFXManager != nullptr)
    characterModelsManager->characterVFXManager->Defrost();
}

void CharacterComponents::DefrostNow() {
  // Stopped first, so that no later frame of the sequence writes another freeze amount. If nothing
  // was ever frozen, origMaterial is empty and the call changes nothing.
  if (defrosting.IsRunning()) StopSequence(defrosting);
  if (origMaterial && !skinnedMeshRenderers.empty()) skinnedMeshRenderers[0]->SetSharedMaterial(origMaterial);
}

// Freezes without a countdown: the full amount is set on the frozen copy and no sequence is
// started. DefrostNow or OnDisable puts the stored material back.
void CharacterComponents::PermaFreeze() {
  if (skinnedMeshRenderers.empty()) return;
  SwapInFrozenMaterial();
  if (frozenMaterial) frozenMaterial->SetFloat(kFreezeAmount, 1);
}

}  // namespace ht
