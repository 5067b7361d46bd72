/*
 * Turns simulation events about horrors into screen effects, sounds, see-through toggles and
 * analytics calls. While enabled it listens to two simulation events and to changes of the watched
 * view; each handler reads the verified frame or the entity views afresh and keeps no reference to
 * a horror. A wave runs as a sequence that writes global shader values every frame, so OnEnable
 * and OnDisable both have to settle that global state. AddHorrorSkill builds the object inactive
 * and activates it once it is configured.
 */
#include "client/view/characters/horror_skill.h"

#include "client/foundation/hub_scope.h"

#include <fmt/format.h>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/online/entity_view.h"
#include "client/online/match_services.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recorder.h"
#include "platform/engine/shader.h"
#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"

namespace ht {
namespace {

constexpr const char* kWaveKeyword = "_VESPERINE";
constexpr const char* kWaveRadius = "_WaveRadius";
constexpr const char* kWaveCentre = "_HorrorPos";
constexpr int32_t kWaveAbility = 0;
constexpr int32_t kIceAbility = 1;

// The match whose event is being delivered, else the running one.
SimulationRunner* Game() {
  SimulationRunner* game = SimulationEvents::Delivering();
  return game != nullptr ? game : SimulationRunner::running;
}

const Frame* Verified() {
  SimulationRunner* game = Game();
  return game != nullptr ? game->VerifiedFrame() : nullptr;
}

// Null when no match runs or the character has no view; the callers then skip what needs the
// object.
GameObject* ViewObjectOf(EntityRef character) {
  SimulationRunner* game = Game();
  EntityView* view = game != nullptr ? game->views.ViewOf(character) : nullptr;
  return view != nullptr ? view->gameObject() : nullptr;
}

// "Horror_Power" + the horror's id, on the horror's object.
void PostPowerSound(EntityRef horror, GameObject* on) {
  const Frame* frame = Verified();
  const CharacterFields* c = frame != nullptr ? frame->Get<CharacterFields>(horror) : nullptr;
  if (c == nullptr || on == nullptr) return;
  // The id is padded with zeros to four digits: 1000 gives "Horror_Power1000", 7 would give
  // "Horror_Power0007".
  SoundEngine::PostEvent(fmt::format("Horror_Power{:04d}", c->skins.idHorror), on);
}

}  // namespace

void HorrorSkill::OnEnable() {
  // The older one is disabled before the pointer is overwritten, because its OnDisable hands the
  // same static pointer to ReleaseInstance. The second test keeps this object from disabling
  // itself.
  if (instance != nullptr && instance != this) instance->SetEnabled(false);
  instance = this;
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(this, [this](const EventCharacterTurnIntoBoss& e) { OnTurnIntoBoss(e); });
  SimulationEvents::Subscribe<EventActiveAbility>(this, [this](const EventActiveAbility& e) { OnActiveAbility(e); });
  // OnDisable has to name the same object and method pair to take this subscription back.
  EventsManager::OnChangePlayerView.Subscribe({this, &HorrorSkill::OnChangePlayerView});
  // Keyword and radius are global shader state that does not belong to this object, so both are
  // put into a resting state here whatever was drawn before.
  Shader::DisableKeyword(kWaveKeyword);
  // The curve is read at the duration itself, which with a wave of a second or more is
  // past its end: the radius a finished wave leaves.
  Shader::SetGlobalFloat(kWaveRadius, VQwaveCurve.Evaluate(VQwaveDuration));
}

void HorrorSkill::OnDisable() {
  EventsManager::CastToggleSeeThrough(false);
  SimulationEvents::UnsubscribeListener(this);
  EventsManager::OnChangePlayerView.Unsubscribe({this, &HorrorSkill::OnChangePlayerView});
  // A stopped sequence does not reach the closing lines of Wave, so the counter and the keyword
  // are put right by hand below.
  StopAllSequences();
  // A wave cut short must not leave its keyword on for whatever is drawn next.
  if (wavesRunning_ > 0) Shader::DisableKeyword(kWaveKeyword);
  wavesRunning_ = 0;
  ReleaseInstance(instance, this);
  ViewCallbacks::OnDisable();
}

void HorrorSkill::EnableSeeThrough() { EventsManager::CastToggleSeeThrough(true); }
void HorrorSkill::DisableSeeThrough() { EventsManager::CastToggleSeeThrough(false); }

void HorrorSkill::OnTurnIntoBoss(const EventCharacterTurnIntoBoss& e) {
  const MatchViewHooks& hooks = MatchViewHooks::Current();
  const EntityRef watched = hooks.Watched();
  // The validity test matters when nobody is watched and there is no local character: two invalid
  // references could otherwise compare equal and report a transformation.
  if (e.active && watched.IsValid() && watched == hooks.Local()) MatchAnalytics::Get().GameTransformation(e.character);
  if (!e.active) EventsManager::CastToggleSeeThrough(false);
}

void HorrorSkill::OnActiveAbility(const EventActiveAbility& e) {
  if (e.abilityIndex == kWaveAbility) {
    if (!e.active) {
      EventsManager::CastToggleSeeThrough(false);  // whoever is watched
      return;
    }
    // Without a view for the horror, the wave and the sound are skipped, but the see-through
    // toggle and the analytics call below still happen.
    GameObject* horror = ViewObjectOf(e.character);
    if (horror != nullptr) VesperineSkillVFX(horror->transform());
    PostPowerSound(e.character, horror);
    const EntityRef watched = MatchViewHooks::Current().Watched();
    // Turning on is tied to the watched character, unlike turning off above: another horror's
    // ability must not let this viewer see through walls.
    if (watched.IsValid() && watched == e.character) EventsManager::CastToggleSeeThrough(true);
    MatchAnalytics::Get().GameHorrorSkill(e.character);
  } else if (e.abilityIndex == kIceAbility && e.active) {
    GameObject* horror = ViewObjectOf(e.character);
    PostPowerSound(e.character, horror);
    // The sound comes before this test, so a missing effect costs only the visual part.
    if (horror == nullptr || tavrinSkillVFX == nullptr) return;
    Transform& effect = tavrinSkillVFX->transform();
    // Place and turn are copied once, before playing; the effect does not follow the horror
    // afterwards.
    effect.SetPosition(horror->transform().position());
    effect.SetRotation(horror->transform().rotation());
    tavrinSkillVFX->Play();
  }
}

// The position is passed by value because the sequence lives on over many frames, while the
// reference to the transform is only good for this call.
void HorrorSkill::VesperineSkillVFX(const Transform& horror) { StartSequence(Wave(this, horror.position())); }

// Waves overlap freely: each runs its own radius, and the first to end switches the
// keyword off.
Sequence HorrorSkill::Wave(HorrorSkill* skill, Vector3 centre) {
  ++skill->wavesRunning_;
  Shader::SetGlobalVector(kWaveCentre, centre);
  Shader::EnableKeyword(kWaveKeyword);
  // A duration of 0 or less skips the loop, so the division below never sees zero. The curve is
  // read over 0..1: with a duration of 3, t = 1.5 reads it at 0.5. The radius is written before
  // the first wait, so a new wave starts from the curve's beginning. The loop ends once t reaches
  // the duration, so the curve's value at 1 is not written here.
  for (float t = 0; t < skill->VQwaveDuration;) {
    Shader::SetGlobalFloat(kWaveRadius, skill->VQwaveCurve.Evaluate(t / skill->VQwaveDuration));
    t += Time::DeltaTime();
    co_await WaitEndOfFrame();
  }
  --skill->wavesRunning_;
  Shader::DisableKeyword(kWaveKeyword);
}

void HorrorSkill::OnChangePlayerView(PlayerView* view) {
  // Outside a match, without a view or without character fields, the toggle is left as it stands.
  if (!AppPhaseSource::InMatch() || view == nullptr) return;
  const Frame* frame = Verified();
  const EntityRef watched = view->Entity();
  const CharacterFields* c = frame != nullptr ? frame->Get<CharacterFields>(watched) : nullptr;
  if (c == nullptr) return;
  if (!c->isBoss) {
    EventsManager::CastToggleSeeThrough(false);
    return;
  }
  // A horror whose search is still running: its watcher sees through walls again.
  const auto* search = frame->Get<AbilityLookingForSacrifices>(watched);
  // With no search component, or with Param3 not above zero, nothing is cast and the toggle keeps
  // its state.
  if (search != nullptr && search->parameters.Param3 > FP{}) EventsManager::CastToggleSeeThrough(true);
}

HorrorSkill* AddHorrorSkill(Scene* scene) {
  GameObject* object = scene != nullptr ? GameObject::Create("HorrorSkill", *scene) : GameObject::Create("HorrorSkill");
  object->SetActive(false);  // it wakes configured
  auto* skill = object->AddComponent<HorrorSkill>();
  // A wave reaches 40 m in its 3 s, fastest at the start.
  skill->VQwaveDuration = 3;
  skill->VQwaveCurve = AnimationCurve{{{0, 0, 0, 25}, {1, 40, 0, 0}}};
  GameObject* ice = GameObject::Create("TavrinSkillVFX", &object->transform());
  auto* effect = ice->AddComponent<ParticleSystem>();
  // One use emits for 1.5 s at 40 a second, about 60 particles, and then ends by itself.
  effect->loop = false;
  effect->duration = 1.5f;
  effect->rateOverTime = 40;
  effect->startLifetime = 1;
  skill->tavrinSkillVFX = effect;
  // Activation must come last: OnEnable evaluates the curve at the duration to publish the resting
  // radius, so both have to be set by then.
  object->SetActive(true);
  return skill;
}

}  // namespace ht
