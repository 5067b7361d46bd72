// CharacterVFXManager: one per character (kid or horror, local, other player or bot), on the
// character object's root. It turns its own character's simulation events into particles,
// sounds and short material effects on that character, and keeps the per-character display
// states they need: ally of the watched character or not, dying or not, footprints.
//
// It reads the verified frame only and sends nothing to the match. Everything runs on the
// main thread from event delivery, hub events, delayed calls and timed sequences.
//
// Reactions to the character's own events (other characters' events are ignored):
//   melee attack              MeleeAttackParticles
//   ranged attack trigger     "Character_Attack"
//   door open / close         "Scene_DoorOpen" / "Scene_DoorClose"
//   jump start                "Character_Jump"
//   damage taken              "Character_Damage", hit flash, the HUD's damage panel
//   heal finished (amount>0)  heal glow and HealVFX
//   start of the horror turn  TransformVFX, "Character_Transformation" + horror id (4 digits)
//   horror form ends          "Character_TransformationEnd", TransformBackVFX, no shock
//   horror stunned            HorrorShockedVFX at the stun height, on or off
//   horror kill               "Horror_Instakill" + horror id, or "Character_Attack" on a miss;
//                             the victim dissolves 1.3 s later (the ice horror 1001 also
//                             breathes on it, freezes it in ice at 1 s and breaks it at 3 s)
//   hiding in a closet        footprints cleared
//   crouching                 footprint lifetime
//   portal in / out           portal tint on / off
//   dying, help, death, defeat  spirits, help particles, death and revive dissolves
// The material side (character_material_effects.cpp): the values of "_CharVFX" (hit, heal,
// portal, 0), "_volLightDir", "_volLightCol" and "_DontFeelWell" (dissolve) go in one
// property block applied to every skinned renderer of the character's models, written
// every frame while a channel is above zero and once more at zero; the intro dissolve is
// the global "_CharDissolve" under the keyword "_CHARDISSOLVE", shared by all characters.
//
// Effect objects and curves are configuration (character_effect_templates.h sets the
// template's); effects named by a template path are made on first use under this object
// and reused. The carried key, pick-up models and sprays are drawn by their own component
// beside this one, which hears its events itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "client/online/view_callbacks.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

class CharacterComponents;
class CharacterModelsManager;
class EntityView;
class EventBossHitKill;
class EventBossInShock;
class EventCharacterCrouchState;
class EventCharacterDead;
class EventCharacterDoDamage;
class EventCharacterDoHeal;
class EventCharacterInitTurnIntoBoss;
class EventCharacterTurnIntoBoss;
class EventOnDyingState;
class EventOnHelpingDying;
class EventPlayerDefeated;
class Frame;
class GameObject;
class ParticleSystem;
class PlayerView;
class Transform;

// What the effect managers ask of the match presentation around them; unset hooks do
// nothing. One set per engine.
struct CharacterEffectHooks {
  // The main camera draws the horror's layers (true) or the kids' (false).
  std::function<void(bool horror)> setCameraCullingLayers;
  // The HUD's damage panel hears every hit a character takes (it marks the attacker's side
  // when the hit character is the watched one).
  std::function<void(const EventCharacterDoDamage&)> damagePanelHit;
  // The game mode the player chose; unset: the matchmaking profile's choice.
  std::function<GameExtraData::GameMode()> selectedGameMode;

  static CharacterEffectHooks& Current();
};

class CharacterVFXManager final : public ViewCallbacks {
 public:
  static constexpr float kDissolveLength = 1.7f;      // seconds of the death and revive dissolves
  static constexpr float kKillDissolveDelay = 1.3f;   // from a horror kill to the victim's dissolve
  static constexpr float kIntroDissolveStart = 1.2f;  // "_CharDissolve" before the intro
  static constexpr float kIntroDissolveLength = 1.68f;
  static constexpr int kIceHorror = 1001;             // the horror that freezes its victims

  // ---- configuration (the character template's; nothing changes it at run time) ------------
  EntityView* entityView = nullptr;  // the character's binding; sounds go on its object
  CharacterModelsManager* charModelManager = nullptr;
  ParticleSystem* MeleeAttackParticles = nullptr;
  ParticleSystem* HealVFX = nullptr;
  ParticleSystem* PickExperienceVFX = nullptr;  // played by the experience pick-up's view
  Transform* pickedObjectTrans = nullptr;       // where picked-up models appear
  ParticleSystem* SpawnVFX = nullptr;           // the intro dissolve begins
  ParticleSystem* deathVFX = nullptr;           // the death dissolve begins
  ParticleSystem* stepsVFX = nullptr;           // footprints: single particles, never playing
  ParticleSystem* stepSmokeVFX = nullptr;       // played by the animation view on the ground
  ParticleSystem* HorrorShockedVFX = nullptr;
  ParticleSystem* TransformVFX = nullptr;          // start of the turn into the horror
  ParticleSystem* TransformTutorialVFX = nullptr;  // the tutorial's instead of TransformVFX
  ParticleSystem* TransformBackVFX = nullptr;      // end of the horror form
  ParticleSystem* spiritDuoFriend = nullptr;  // over a dying character, ally colour
  ParticleSystem* spiritDuoEnemy = nullptr;   // the same, enemy colour
  ParticleSystem* spiritDuoFriendDissolve = nullptr;
  ParticleSystem* spiritDuoEnemyDissolve = nullptr;
  ParticleSystem* revivingFXStart = nullptr;  // a friend's help in progress
  ParticleSystem* revivingFXEnd = nullptr;    // help finished
  // Templates (prefab paths) of what is made when first needed; empty: nothing is made.
  std::string iceBlock, defrostVFXPrefab, tavrinSkillVFXPrefab, freezeKidVFXPrefab, iceBreakVFXPrefab,
      tavrinBreathVFXPrefab, endWorldParticles;
  AnimationCurve hitCurve, healCurve;  // flash shapes over 0..1 of their durations
  float hitTime = 0.3f, healTime = 1.0f;
  float timeToDisableModels = 1.3f;  // from the end of the death dissolve to hiding the models

  // ---- state ----------------------------------------------------------------------------
  Ref<ParticleSystem> defrostVFX, tavrinSkillVFX, freezeKidVFX, iceBreakVFX, tavrinBreathVFX;
  Ref<GameObject> endWorldVFX;       // destroyed when the manager is disabled
  Ref<GameObject> iceBlockInstance;  // the ice standing around a frozen victim, in the world
  float stunOffset = 2.188f;  // height of the shock particles (the horror model's)
  bool isAlly = false;        // on the watched character's team
  bool isDying = false;       // last dying state heard
  float hit = 0, heal = 0, portal = 0;
  Color lightCol{0, 0, 0, 0};
  Vector4 lightDir;
  float dissolve = 0;
  SequenceHandle hitCo, healCo, updatingCo, dissolveCo;
  bool deadFxWasHappenned = false, revivingFxWasHappenned = false;

  // The character; none before binding.
  EntityRef Entity() const;

  // ---- called from outside ---------------------------------------------------------------
  // A foot of the model touched the ground: one footprint, unless this character is an ally
  // of the watched one, in horror form, dying or without a model.
  void StepVFX(bool isLeft);
  void FreezeKid();  // the freezing ability's look began (model state)
  void Defrost();    // the model's defrost ended
  // The map's volumetric light: on, the light points from `lightPosition` to the character in
  // `colour`; off, the colour goes black and the direction stays.
  void EnterLight(Color colour, Vector3 lightPosition, bool on);
  void CharacterRunningSuperSpeed(float, float) {}  // the animation handler's; no effect
  // For animation events and bindings of the assets.
  void TavrinSkill();
  void DoCoroutineBreakIce();  // the ice around the character: 1 s on, 2 s standing
  void GetInPortal();
  void GetOutsidePortal();
  void DebugIntro();  // the intro dissolve without the rejoin test and its sound

  // ---- material effects ------------------------------------------------------------------
  void UpdateBlock();  // writes the channels to every skinned renderer of both models
  // A new model's renderers get room for the channels (and for the model's own camera
  // distance and see-through colours), still unwritten: the first hit or light in a fight,
  // the horror model's first frame shown, then allocate nothing.
  void MakeRoomForChannels(const CharacterComponents& model);
  void GetHit();
  void GetHeal();
  void DisableInnerModels();  // the hand-held weapons and the backpack
  void EnableInnerModels();
  void DisableModels();  // every model of the character
  void EnableModels();
  // Catches a character seen late (rejoin, late view) up with the verified frame.
  void UpdateState();
  // The footprint lifetime for a standing or crouching character, from the catalogue.
  void SetFootprintLifetime(bool crouching);

  void OnEnable() override;
  void OnDisable() override;

 private:
  const Frame* Verified() const;
  EntityRef Watched() const;
  void Post(std::string_view soundEvent) const;
  int HorrorIdOf(EntityRef character) const;  // -1 when the verified frame lacks it
  bool FriendsWith(EntityRef other) const;
  ParticleSystem* MadeOnFirstUse(Ref<ParticleSystem>& instance, const std::string& prefab);
  void ClearFootprints();
  void AllyTest(EntityRef watched);

  void OnTurnIntoBoss(const EventCharacterTurnIntoBoss& e);
  void OnInitTurnIntoBoss(const EventCharacterInitTurnIntoBoss& e);
  void OnBossInShock(const EventBossInShock& e);
  void OnBossHitKillSound(const EventBossHitKill& e);
  void OnBossHitKillEffects(const EventBossHitKill& e);
  void OnDamage(const EventCharacterDoDamage& e);
  void OnHeal(const EventCharacterDoHeal& e);
  void OnDyingState(const EventOnDyingState& e);
  void OnHelpingDying(const EventOnHelpingDying& e);
  void OnDead(const EventCharacterDead& e);
  void OnDefeated(const EventPlayerDefeated& e);
  void OnChangePlayerView(PlayerView* view);
  void OnInitVfxEndWorld();
  void OnBeginGame();
  void OnLocalPlayerInstantiated();
  void StartIntroDissolve(bool withSound);
  void TavrinBreath();
  void StopSpirit();
  void PostDeadFx();
  void PostReviveFx();

  Sequence WillBreakIce(float time, float wait);
  Sequence Fade(bool isHit);
  Sequence SetValues();
  Sequence Dissolve();
  Sequence ReDissolve();
  Sequence Intro();

  ListenerId localInstantiated = 0;
  // The channels' places in the first renderer's block of each model (the common one,
  // the boss one): UpdateBlock writes them every frame an effect runs.
  struct ChannelSlots {
    MaterialPropertyBlock::Slot<Vector4> charVfx, volLightDir;
    MaterialPropertyBlock::Slot<Color> volLightCol;
    MaterialPropertyBlock::Slot<float> dontFeelWell;
  };
  ChannelSlots channelSlots[2];
};

}  // namespace ht
