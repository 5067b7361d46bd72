// The effect manager's material side: hit and heal flashes, portal tint, volumetric light,
// the intro dissolve, the death and revive dissolves and the dying, help and death effects
// around them.
#include <algorithm>

#include "client/online/network_director.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/model_points.h"
#include "client/view/characters/skin_manager.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/renderer.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"
#include "simulation/model/events.h"

namespace ht {
namespace {

constexpr const char* kCharVfx = "_CharVFX";
constexpr const char* kVolLightDir = "_volLightDir";
constexpr const char* kVolLightCol = "_volLightCol";
constexpr const char* kDontFeelWell = "_DontFeelWell";
// The keyword and the float below are global shader state, not part of a renderer's block, so the
// intro dissolve is shared by all characters rather than set for one.
constexpr const char* kDissolveKeyword = "_CHARDISSOLVE";
constexpr const char* kCharDissolve = "_CharDissolve";

void PlayIf(ParticleSystem* p) {
  if (p != nullptr) p->Play();
}
void StopIf(ParticleSystem* p) {
  if (p != nullptr) p->Stop();
}

}  // namespace

// ---- the property block ---------------------------------------------------------------------

void CharacterVFXManager::UpdateBlock() {
  // Without the kid model nothing is written, not even to a horror model that exists.
  if (charModelManager == nullptr || charModelManager->CommonModel == nullptr) return;
  CharacterComponents* const models[] = {charModelManager->CommonModel, charModelManager->BossModel};
  for (int m = 0; m < 2; ++m) {
    CharacterComponents* model = models[m];
    if (model == nullptr || model->skinnedMeshRenderers.empty()) continue;
    // The first renderer's own block, the channels written over it, goes to every renderer
    // of the model: the values other effects put there stay.
    MaterialPropertyBlock& front = model->skinnedMeshRenderers.front()->EditPropertyBlock();
    ChannelSlots& slots = channelSlots[m];
    // x is the hit flash, y the heal glow, z the portal tint; w stays 0.
    front.SetVector(slots.charVfx, kCharVfx, {hit, heal, portal, 0});
    front.SetVector(slots.volLightDir, kVolLightDir, lightDir);
    front.SetColor(slots.volLightCol, kVolLightCol, lightCol);
    // 0 is a whole character, 1 a fully dissolved one.
    front.SetFloat(slots.dontFeelWell, kDontFeelWell, dissolve);
    // The front block was edited in place, so copying it onto itself is skipped.
    for (SkinnedMeshRenderer* r : model->skinnedMeshRenderers)
      if (r != nullptr && &r->GetPropertyBlock() != &front) r->SetPropertyBlock(front);
  }
}

// Reserves on all the model's renderers, not just the first, because UpdateBlock copies the first
// block to the rest. A channel added to UpdateBlock needs its reservation here too.
void CharacterVFXManager::MakeRoomForChannels(const CharacterComponents& model) {
  for (SkinnedMeshRenderer* r : model.skinnedMeshRenderers) {
    if (r == nullptr) continue;
    MaterialPropertyBlock& b = r->EditPropertyBlock();
    b.ReserveVector(kCharVfx);
    b.ReserveVector(kVolLightDir);
    b.ReserveColor(kVolLightCol);
    b.ReserveFloat(kDontFeelWell);
    // The model's own: the camera distance (every frame once shown) and the see-through
    // colours (when it is hidden or drawn through walls).
    b.ReserveFloat(kDistToCam);
    b.ReserveColor(kSeeThruLightCol);
    b.ReserveColor(kSeeThruDarkCol);
  }
}

// The one loop that writes hit and heal to the renderers while they change. It writes before it
// tests, so the closing zero reaches the block before the loop ends. A portal value of 1 keeps it
// running as well.
Sequence CharacterVFXManager::SetValues() {
  for (;;) {
    const float lengthSquared = hit * hit + heal * heal + portal * portal;
    UpdateBlock();
    // A fade still running may only pass through zero (a curve that starts or dips there):
    // stopping then would leave the rest of its flash unwritten.
    if (lengthSquared < 1e-10f && !hitCo.IsRunning() && !healCo.IsRunning()) break;
    co_await WaitEndOfFrame();
  }
  // Lets the next fade see that no writer is running and start a new one.
  updatingCo = SequenceHandle{};
}

// ---- hit and heal ---------------------------------------------------------------------------

void CharacterVFXManager::GetHit() {
  // Set before the fade starts: a channel above zero keeps the writer loop alive from its first
  // pass. The old fade is stopped so that two do not write the same channel.
  hit = 1;
  StopSequence(hitCo);
  hitCo = StartSequence(Fade(true));
}

// Has its own handle and channel, so a heal and a hit can fade at the same time.
void CharacterVFXManager::GetHeal() {
  heal = 1;
  if (HealVFX != nullptr) HealVFX->Play();
  StopSequence(healCo);
  healCo = StartSequence(Fade(false));
}

// Samples the curve at the elapsed share of the duration. With hitTime 0.3 and frames of 0.15 s,
// hit goes 1, 0.5, then 0. A duration of 0 skips the loop and clears the channel at once.
Sequence CharacterVFXManager::Fade(bool isHit) {
  if (!updatingCo.IsRunning()) updatingCo = StartSequence(SetValues());
  float& channel = isHit ? hit : heal;
  const AnimationCurve& curve = isHit ? hitCurve : healCurve;
  const float d = isHit ? hitTime : healTime;
  for (float t = 0; t < d;) {
    channel = curve.Evaluate(t / d);
    t += Time::DeltaTime();
    co_await WaitEndOfFrame();
  }
  // The curve need not end at zero, so the channel is cleared by hand. With the handle cleared
  // too, the writer loop can push the zero and end.
  channel = 0;
  (isHit ? hitCo : healCo) = SequenceHandle{};
}

// ---- portal and light -----------------------------------------------------------------------

void CharacterVFXManager::GetInPortal() {
  // Written straight away, as the writer loop may not be running.
  portal = 1;
  UpdateBlock();
}

void CharacterVFXManager::GetOutsidePortal() {
  portal = 0;
  UpdateBlock();
}

void CharacterVFXManager::EnterLight(Color colour, Vector3 lightPosition, bool on) {
  if (on) {
    // Points from the light to the character and keeps its length: a character at (3, 0, 0) and a
    // light at (1, 4, 0) give (2, -4, 0).
    const Vector3 d = transform().position() - lightPosition;
    lightDir = {d.x, d.y, d.z, 0};
    lightCol = colour;
  } else {
    // Leaving the light blackens the colour; the last direction stays.
    lightCol = {0, 0, 0, 1};
  }
  UpdateBlock();
}

// ---- the intro dissolve ---------------------------------------------------------------------

void CharacterVFXManager::StartIntroDissolve(bool withSound) {
  // The flag also marks the real intro: the debug one passes false and so plays even after a
  // rejoin.
  if (withSound && NetworkDirector::reconnecting) {
    // A rejoining player lands in a running match: everyone is already there.
    Shader::DisableKeyword(kDissolveKeyword);
    Shader::SetGlobalFloat(kCharDissolve, 0);
    return;
  }
  Shader::EnableKeyword(kDissolveKeyword);
  Shader::SetGlobalFloat(kCharDissolve, kIntroDissolveStart);
  if (withSound) Post("Character_Kid");
  StartSequence(Intro());
}

void CharacterVFXManager::DebugIntro() { StartIntroDissolve(false); }

// Holds the dissolve at its start value until the round phase begins. While the phase hook is
// unset the phase is empty, which never matches, so the wait goes on.
Sequence CharacterVFXManager::Intro() {
  for (;;) {
    const auto phase = NetworkDirector::matchPhase ? NetworkDirector::matchPhase() : std::nullopt;
    if (phase == NetworkDirector::MatchPhase::RoundPlayer) break;
    co_await WaitEndOfFrame();
  }
  PlayIf(SpawnVFX);
  // Tweens from whatever the global value is now down to 0. The keyword goes off on completion and
  // not before, or the dissolve would be cut short.
  Tweens::To([] { return Shader::GetGlobalFloat(kCharDissolve); },
             [](float v) { Shader::SetGlobalFloat(kCharDissolve, v); }, 0, kIntroDissolveLength)
      ->SetEase(Ease::InOutSine)
      ->SetTarget(this)
      ->OnComplete([] { Shader::DisableKeyword(kDissolveKeyword); });
}

// ---- death and revive dissolves ---------------------------------------------------------------

Sequence CharacterVFXManager::Dissolve() {
  for (float t = 0;;) {
    if (t >= kDissolveLength) break;
    t += Time::DeltaTime();
    // The last step can overshoot, so the value is capped: with a length of 2 s and frames of 0.75
    // s it goes 0.375, 0.75, 1.
    dissolve = std::min(t / kDissolveLength, 1.0f);
    UpdateBlock();
    co_await WaitEndOfFrame();
  }
  // Cleared before the delay, so the handle covers the fade alone. Dropping it does not stop this
  // sequence, which still hides the models afterwards.
  dissolveCo = SequenceHandle{};
  co_await WaitSeconds(timeToDisableModels);
  DisableModels();
}

Sequence CharacterVFXManager::ReDissolve() {
  // Starts from fully dissolved whatever the current value is, and counts down.
  for (float t = kDissolveLength;;) {
    if (t <= 0) break;
    t -= Time::DeltaTime();
    dissolve = std::max(t / kDissolveLength, 0.0f);
    UpdateBlock();
    co_await WaitEndOfFrame();
  }
  dissolve = 0;
  UpdateBlock();
  dissolveCo = SequenceHandle{};
}

// The hand-held weapons and the backpack of the kid model; each missing piece is skipped.
static void ShowInnerModels(CharacterModelsManager* models, bool show) {
  if (models == nullptr) return;
  const CharacterComponents* model = models->CommonModel;
  WeaponManager* weapons = model != nullptr && model->animationHandler != nullptr ? model->animationHandler->weaponManager : nullptr;
  // The animation handler's weapon manager comes first; the skin manager's is the fallback when
  // the model or its handler has none.
  if (weapons == nullptr && models->skinManager != nullptr) weapons = models->skinManager->weaponManager;
  if (weapons != nullptr) weapons->WeaponParentEnable(show);
  if (model != nullptr && model->modelPoints != nullptr && model->modelPoints->spineBackpack != nullptr)
    model->modelPoints->spineBackpack->gameObject()->SetActive(show);
}

void CharacterVFXManager::DisableInnerModels() { ShowInnerModels(charModelManager, false); }
void CharacterVFXManager::EnableInnerModels() { ShowInnerModels(charModelManager, true); }

void CharacterVFXManager::DisableModels() {
  if (charModelManager != nullptr) charModelManager->DisableAllModels();
}

void CharacterVFXManager::EnableModels() {
  if (charModelManager != nullptr) charModelManager->EnableAllModels();
}

// Started by name through Invoke, so a rename must change those strings too. Weapons and
// footprints go even if a dissolve is already running; the fade and the death effect are then
// skipped.
void CharacterVFXManager::PostDeadFx() {
  DisableInnerModels();
  ClearFootprints();
  if (dissolveCo.IsRunning()) return;
  dissolveCo = StartSequence(Dissolve());
  PlayIf(deathVFX);
}

void CharacterVFXManager::PostReviveFx() {
  EnableInnerModels();
  // Dissolve ends by hiding the renderers, so they must be shown again for the reverse fade to be
  // seen.
  EnableModels();
  ClearFootprints();
  if (!dissolveCo.IsRunning()) dissolveCo = StartSequence(ReDissolve());
}

// ---- dying, help, death, defeat -------------------------------------------------------------

void CharacterVFXManager::OnDyingState(const EventOnDyingState& e) {
  if (e.target != Entity()) return;
  isDying = e.active;
  // The two flags let each change through once. Going down sets the first and clears the second,
  // so a repeated active event does nothing; reviving swaps them back and allows the next fall.
  if (e.active && !deadFxWasHappenned) {
    StopIf(revivingFXEnd);
    StopIf(revivingFXStart);
    deadFxWasHappenned = true;
    revivingFxWasHappenned = false;
    PlayIf(FriendsWith(Watched()) ? spiritDuoFriend : spiritDuoEnemy);
    Invoke("PostDeadFx", 0);
  } else if (!e.active && !revivingFxWasHappenned) {
    deadFxWasHappenned = false;
    revivingFxWasHappenned = true;
    // Both are stopped because which one was played is not remembered, and the watched character
    // may have changed since.
    StopIf(spiritDuoFriend);
    StopIf(spiritDuoEnemy);
    Invoke("PostReviveFx", 0);
  }
}

void CharacterVFXManager::OnHelpingDying(const EventOnHelpingDying& e) {
  if (e.target != Entity()) return;
  // The flags are tested in this order and the first one set wins. A cancel ends the loop without
  // the closing effect.
  if (e.init) {
    StopIf(revivingFXEnd);
    PlayIf(revivingFXStart);
  } else if (e.cancel) {
    StopIf(revivingFXStart);
  } else if (e.finish) {
    StopIf(revivingFXStart);
    PlayIf(revivingFXEnd);
  }
}

// The dissolve burst plays only for a spirit that is playing, so a character that was never down
// shows none.
void CharacterVFXManager::StopSpirit() {
  if (spiritDuoFriend != nullptr && spiritDuoFriend->isPlaying()) {
    PlayIf(spiritDuoFriendDissolve);
    spiritDuoFriend->Stop();
  }
  if (spiritDuoEnemy != nullptr && spiritDuoEnemy->isPlaying()) {
    PlayIf(spiritDuoEnemyDissolve);
    spiritDuoEnemy->Stop();
  }
}

void CharacterVFXManager::OnDead(const EventCharacterDead& e) {
  if (e.character != Entity()) return;
  StopSpirit();
  const auto& selected = CharacterEffectHooks::Current().selectedGameMode;
  // The hook, when set, overrides the mode in the profile.
  const auto mode = selected ? selected() : NetworkDirector::profile.gameModeSelected;
  // In duos a plain death starts nothing here, as going down has its own path in OnDyingState; a
  // forced death does. The flag prevents a second run when that path has already started the
  // effects.
  if ((mode != GameExtraData::GameMode::Duos || e.forceDead) && !deadFxWasHappenned) {
    deadFxWasHappenned = true;
    Invoke("PostDeadFx", 0);
  }
}

void CharacterVFXManager::OnDefeated(const EventPlayerDefeated& e) {
  if (e.defeatedPlayer != Entity()) return;
  StopSpirit();
}

}  // namespace ht
