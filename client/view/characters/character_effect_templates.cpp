/*
 * Builds particle effects for characters in code, in two ways. Registration stores factories under
 * resource paths, so an effect is filled in when its path is instantiated; the other entry point
 * hangs child effects under a character root at once. Both take their emission settings from one
 * helper, so a change there reaches all the emitters made here. The effect manager receives
 * pointers to the children and, for the registered templates, the same path constants that
 * registration used.
 */
#include "client/view/characters/character_effect_templates.h"

#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/ice_block_appear.h"
#include "platform/engine/game_object.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"

namespace ht {
namespace {

enum class Shape { OneShot, Looping, Single };

// A Single emitter has rate 0 and makes nothing until someone emits by hand. At 30 particles a
// second and 0.8 s of life, a Looping one settles at about 24 alive.
ParticleSystem* MakeEffect(GameObject& object, Shape shape) {
  auto* p = object.AddComponent<ParticleSystem>();
  p->loop = shape == Shape::Looping;
  p->duration = 1;
  p->rateOverTime = shape == Shape::Single ? 0 : 30;
  p->startLifetime = 0.8f;
  return p;
}

ParticleSystem* Child(GameObject& root, const char* name, Shape shape, bool active = true) {
  GameObject* object = GameObject::Create(name, &root.transform());
  ParticleSystem* p = MakeEffect(*object, shape);
  if (!active) object->SetActive(false);
  return p;
}

}  // namespace

void RegisterCharacterEffectTemplates(ResourceRegistry& into) {
  for (const char* path : {kDefrostVfxTemplate, kTavrinSkillVfxTemplate, kFreezeKidVfxTemplate, kIceBreakVfxTemplate,
                           kTavrinBreathVfxTemplate})
    into.RegisterPrefab(path, [](GameObject& root) { MakeEffect(root, Shape::OneShot); });
  // Starts itself inside the factory, unlike the one-shots above, whose factory does not call
  // Play.
  into.RegisterPrefab(kEndWorldParticlesTemplate, [](GameObject& root) { MakeEffect(root, Shape::Looping)->Play(); });
  // Each block fades in on a material of its own, so two kids frozen a moment apart
  // do not share one fade.
  auto iceMaterial = std::make_shared<Material>("ice_block", Shader::Find("Characters/IceBlock"));
  // The factory holds the shared material by value, which keeps it alive after this function
  // returns.
  into.RegisterPrefab(kIceBlockTemplate, [iceMaterial](GameObject& root) {
    auto* ice = root.AddComponent<MeshRenderer>();
    ice->meshName = "ice_block";
    ice->SetSharedMaterial(iceMaterial);
    auto* appear = root.AddComponent<IceBlockAppear>();
    // Must come after SetSharedMaterial: the material the fade writes to is derived from the one
    // set there.
    appear->mat = ice->material();
    appear->col = kIceBlockColour;
    appear->time = 1;
  });
}

// Creates new children on each call, so a second call on the same root would leave the first set
// there with the manager pointing at the newer one.
void AddCharacterEffects(GameObject& root, CharacterVFXManager& vfx) {
  vfx.MeleeAttackParticles = Child(root, "MeleeAttackParticles", Shape::OneShot);
  vfx.HealVFX = Child(root, "HealVFX", Shape::OneShot);
  vfx.PickExperienceVFX = Child(root, "PickExperienceVFX", Shape::OneShot);
  vfx.pickedObjectTrans = &GameObject::Create("PickedObject", &root.transform())->transform();
  vfx.pickedObjectTrans->SetLocalPosition({0, 1.1f, 0.3f});  // before the chest
  vfx.SpawnVFX = Child(root, "SpawnVFX", Shape::OneShot);
  vfx.deathVFX = Child(root, "DeathVFX", Shape::OneShot);
  vfx.stepsVFX = Child(root, "StepsVFX", Shape::Single);
  // With rate 0 this bounds the footprints emitted by hand that are alive together.
  vfx.stepsVFX->maxParticles = 200;
  vfx.stepSmokeVFX = Child(root, "StepSmokeVFX", Shape::Looping);
  vfx.HorrorShockedVFX = Child(root, "HorrorShockedVFX", Shape::Looping);
  vfx.TransformVFX = Child(root, "TransformVFX", Shape::OneShot, false);
  vfx.TransformTutorialVFX = Child(root, "TransformTutorialVFX", Shape::OneShot, false);
  vfx.TransformBackVFX = Child(root, "TransformBackVFX", Shape::OneShot, false);
  vfx.spiritDuoFriend = Child(root, "SpiritDuoFriend", Shape::Looping);
  vfx.spiritDuoEnemy = Child(root, "SpiritDuoEnemy", Shape::Looping);
  vfx.spiritDuoFriendDissolve = Child(root, "SpiritDuoFriendDissolve", Shape::OneShot);
  vfx.spiritDuoEnemyDissolve = Child(root, "SpiritDuoEnemyDissolve", Shape::OneShot);
  vfx.revivingFXStart = Child(root, "RevivingFXStart", Shape::Looping);
  vfx.revivingFXEnd = Child(root, "RevivingFXEnd", Shape::OneShot);

  // From here the manager gets paths, not objects: nothing is instantiated for these yet.
  vfx.iceBlock = kIceBlockTemplate;
  vfx.defrostVFXPrefab = kDefrostVfxTemplate;
  vfx.tavrinSkillVFXPrefab = kTavrinSkillVfxTemplate;
  vfx.freezeKidVFXPrefab = kFreezeKidVfxTemplate;
  vfx.iceBreakVFXPrefab = kIceBreakVfxTemplate;
  vfx.tavrinBreathVFXPrefab = kTavrinBreathVfxTemplate;
  vfx.endWorldParticles = kEndWorldParticlesTemplate;

  // A hit flashes at once and fades over a third of a second; a heal glows, then fades.
  vfx.hitCurve = AnimationCurve::Linear(0, 1, 1, 0);
  // The curve runs over 0..1 and the fade divides elapsed time by this, so 0.15 s reads the curve
  // at 0.5 and gives 0.5.
  vfx.hitTime = 0.3f;
  // Full strength until half of healTime, then down to 0 at its end.
  vfx.healCurve = AnimationCurve{{{0, 1, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}}};
  vfx.healTime = 1.0f;
}

}  // namespace ht
