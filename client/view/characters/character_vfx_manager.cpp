/*
 * Turns the match's character events into particles, sounds and model changes on one character.
 * OnEnable subscribes the handlers; since an event about one character reaches the managers of the
 * others too, a handler compares the event's character with Entity() before it acts for its own.
 * Character state is read through Verified(), which may be null, so the readers fall back to a
 * default or leave things as they were. Effects named by a prefab path go through MadeOnFirstUse
 * and are replayed later, while delayed work runs through Invoke and the WillBreakIce sequence.
 * OnDisable must undo what OnEnable set up.
 */
#include "client/view/characters/character_vfx_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/online/entity_view.h"
#include "client/online/network_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_facts.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recorder.h"
#include "platform/engine/resources.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_info_data.h"

namespace ht {
namespace {

// FP holds 16 fractional bits, so raw 65536 is 1.0 and raw 98304 is 1.5.
float ToFloat(FP v) { return float(v.raw) / 65536.0f; }

// Effects are optional configuration: a null pointer means the character has none, and these two
// helpers spare the callers the test.
void PlayIf(ParticleSystem* p) {
  if (p != nullptr) p->Play();
}
void StopIf(ParticleSystem* p) {
  if (p != nullptr) p->Stop();
}

// A sound event's name made of a prefix and a horror's id, written in the caller's room:
// the names are longer than a string's own room.
template <size_t N>
std::string_view Numbered(char (&room)[N], std::string_view prefix, int id) {
  // format_to_n reports the length the whole text would need, even when it wrote less, and adds no
  // terminator. The length is therefore capped at N. "Horror_Instakill" with id 7 gives the 20
  // characters "Horror_Instakill0007". The view points into the caller's array and must not
  // outlive it.
  const auto written = fmt::format_to_n(room, N, "{}{:04d}", prefix, id);
  return {room, std::min(written.size, N)};
}

}  // namespace

// The set belongs to the running engine's state, so callers fetch it at each use instead of
// keeping a reference.
CharacterEffectHooks& CharacterEffectHooks::Current() { return Engine::Current().State<CharacterEffectHooks>(); }

// ---- reading the match ----------------------------------------------------------------------

EntityRef CharacterVFXManager::Entity() const {
  // The configured binding comes first; without one the view is looked up on this object. With
  // neither, the result is None, which handlers must expect before binding.
  const EntityView* v = entityView != nullptr ? entityView : EntityView::Of(gameObject());
  return v != nullptr ? v->Entity() : EntityRef::None();
}

// Null when the view, its runner or the runner's verified frame is absent, so each caller tests
// the result before reading.
const Frame* CharacterVFXManager::Verified() const {
  const EntityView* v = entityView != nullptr ? entityView : EntityView::Of(gameObject());
  SimulationRunner* game = v != nullptr ? v->Game() : nullptr;
  return game != nullptr ? game->VerifiedFrame() : nullptr;
}

EntityRef CharacterVFXManager::Watched() const { return MatchViewHooks::Current().Watched(); }

// Plays on the entity view's object when there is one, otherwise on this object, so a sound is
// still posted before the binding is set.
void CharacterVFXManager::Post(std::string_view soundEvent) const {
  const EntityView* v = entityView != nullptr ? entityView : EntityView::Of(gameObject());
  SoundEngine::PostEvent(soundEvent, v != nullptr ? v->gameObject() : gameObject());
}

// Takes any character, not just this one: the victim's manager asks for its killer's horror here.
int CharacterVFXManager::HorrorIdOf(EntityRef character) const {
  const Frame* frame = Verified();
  const CharacterFields* c = frame != nullptr ? frame->Get<CharacterFields>(character) : nullptr;
  return c != nullptr ? c->skins.idHorror : -1;
}

// Without a verified frame the answer is false, so callers treat the other character as an enemy.
bool CharacterVFXManager::FriendsWith(EntityRef other) const {
  const Frame* frame = Verified();
  return frame != nullptr && CharactersAreFriends(*frame, Entity(), other);
}

// Instantiates the prefab only while `instance` is null, so repeated calls replay one object. An
// empty path makes nothing and the result is then null, which PlayIf accepts.
ParticleSystem* CharacterVFXManager::MadeOnFirstUse(Ref<ParticleSystem>& instance, const std::string& prefab) {
  if (instance == nullptr && !prefab.empty()) {
    GameObject* made = Resources::Instantiate(prefab, &transform());
    if (made == nullptr) return nullptr;
    made->transform().SetLocalPosition(Vector3::Zero());
    // The position is local but the rotation is the world's: the effect sits at the character's
    // origin without taking its facing at that moment.
    made->transform().SetRotation(Quaternion::Identity());
    instance = made->GetComponentInChildren<ParticleSystem>(true);
  }
  return instance.Get();
}

// ---- life cycle -----------------------------------------------------------------------------

void CharacterVFXManager::OnEnable() {
  ViewCallbacks::OnEnable();
  // Invoke finds these operations by name, so the strings must match those passed to it in
  // OnBossHitKillEffects and UpdateState.
  DefineOperation("PostDeadFx", [this] { PostDeadFx(); });
  DefineOperation("PostReviveFx", [this] { PostReviveFx(); });

  // Simulation subscriptions are registered under `this`, which lets OnDisable drop them together
  // with one UnsubscribeListener call.
  SimulationEvents::Subscribe<EventCharacterMeleeAttack>(this, [this](const EventCharacterMeleeAttack& e) {
    if (e.character == Entity()) PlayIf(MeleeAttackParticles);
  });
  SimulationEvents::Subscribe<EventBossInShock>(this, [this](const EventBossInShock& e) { OnBossInShock(e); });
  SimulationEvents::Subscribe<EventCharacterDoDamage>(this, [this](const EventCharacterDoDamage& e) { OnDamage(e); });
  SimulationEvents::Subscribe<EventCharacterEnterPortal>(this, [this](const EventCharacterEnterPortal& e) {
    if (e.character == Entity()) GetInPortal();
  });
  SimulationEvents::Subscribe<EventCharacterExitPortal>(this, [this](const EventCharacterExitPortal& e) {
    if (e.character == Entity()) GetOutsidePortal();
  });
  SimulationEvents::Subscribe<EventCharacterInitJump>(this, [this](const EventCharacterInitJump& e) {
    if (e.character == Entity()) Post("Character_Jump");
  });
  SimulationEvents::Subscribe<EventCharacterEndJump>(this, [](const EventCharacterEndJump&) {});
  SimulationEvents::Subscribe<EventCharacterInitTurnIntoBoss>(
      this, [this](const EventCharacterInitTurnIntoBoss& e) { OnInitTurnIntoBoss(e); });
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(
      this, [this](const EventCharacterTurnIntoBoss& e) { OnTurnIntoBoss(e); });
  // EventBossHitKill has two subscriptions: this one is for the killer's sound, the later one for
  // the effects, which the victim's manager needs as well.
  SimulationEvents::Subscribe<EventBossHitKill>(this, [this](const EventBossHitKill& e) { OnBossHitKillSound(e); });
  SimulationEvents::Subscribe<EventCharacterRangedAttackTrigger>(
      this, [this](const EventCharacterRangedAttackTrigger& e) {
        if (e.character == Entity()) Post("Character_Attack");
      });
  SimulationEvents::Subscribe<EventCharacterInteractWithDoor>(this, [this](const EventCharacterInteractWithDoor& e) {
    if (e.character == Entity()) Post(e.open ? "Scene_DoorOpen" : "Scene_DoorClose");
  });
  SimulationEvents::Subscribe<EventCharacterDead>(this, [this](const EventCharacterDead& e) { OnDead(e); });
  SimulationEvents::Subscribe<EventPlayerDefeated>(this, [this](const EventPlayerDefeated& e) { OnDefeated(e); });
  SimulationEvents::Subscribe<EventBossHitKill>(this, [this](const EventBossHitKill& e) { OnBossHitKillEffects(e); });
  SimulationEvents::Subscribe<EventCharacterHideInClosetAction>(
      this, [this](const EventCharacterHideInClosetAction& e) {
        if (e.character == Entity()) ClearFootprints();
      });
  SimulationEvents::Subscribe<EventCharacterDoHeal>(this, [this](const EventCharacterDoHeal& e) { OnHeal(e); });
  SimulationEvents::Subscribe<EventCharacterCrouchState>(this, [this](const EventCharacterCrouchState& e) {
    if (e.character == Entity()) SetFootprintLifetime(e.active);
  });
  SimulationEvents::Subscribe<EventOnDyingState>(this, [this](const EventOnDyingState& e) { OnDyingState(e); });
  SimulationEvents::Subscribe<EventOnHelpingDying>(this, [this](const EventOnHelpingDying& e) { OnHelpingDying(e); });

  EventsManager::OnChangePlayerView.Subscribe({this, &CharacterVFXManager::OnChangePlayerView});
  EventsManager::OnInitVfxEndWorldCharacter.Subscribe({this, &CharacterVFXManager::OnInitVfxEndWorld});
  // This signal hands back an id instead of matching on object and method, so the id is kept for
  // Remove in OnDisable.
  localInstantiated = PlayerView::OnLocalPlayerInstantiated.Add([this](PlayerView*) { OnLocalPlayerInstantiated(); });
  EventsManager::OnBeginGame.Subscribe({this, &CharacterVFXManager::OnBeginGame});

  // Spirits and help particles start stopped, whatever state the template left them in.
  // OnChangePlayerView can start a spirit again while isDying is set.
  StopIf(spiritDuoFriend);
  StopIf(spiritDuoEnemy);
  StopIf(revivingFXStart);
  StopIf(revivingFXEnd);
}

void CharacterVFXManager::OnDisable() {
  // An intro dissolve cut off by StopAllSequences below cannot run to its end, so the keyword is
  // turned off here.
  Shader::DisableKeyword("_CHARDISSOLVE");
  EventsManager::OnChangePlayerView.Unsubscribe({this, &CharacterVFXManager::OnChangePlayerView});
  EventsManager::OnInitVfxEndWorldCharacter.Unsubscribe({this, &CharacterVFXManager::OnInitVfxEndWorld});
  PlayerView::OnLocalPlayerInstantiated.Remove(localInstantiated);
  localInstantiated = 0;
  EventsManager::OnBeginGame.Unsubscribe({this, &CharacterVFXManager::OnBeginGame});
  SimulationEvents::UnsubscribeListener(this);
  // The end-of-world effect is a child of this object, which may be enabled again later, so it is
  // destroyed explicitly.
  if (GameObject* world = endWorldVFX.Get()) Object::Destroy(world);
  endWorldVFX = nullptr;
  // The ice stands in the world, not under the character: one whose sequence stops here
  // would otherwise never break.
  if (GameObject* ice = iceBlockInstance.Get()) Object::Destroy(ice);
  iceBlockInstance = nullptr;
  StopAllSequences();
  // The stopped sequences' handles are cleared too, so nothing after a new OnEnable takes them for
  // running ones.
  hitCo = healCo = updatingCo = dissolveCo = SequenceHandle{};
  ViewCallbacks::OnDisable();
}

// ---- operations called from outside ----------------------------------------------------------

void CharacterVFXManager::FreezeKid() { PlayIf(MadeOnFirstUse(freezeKidVFX, freezeKidVFXPrefab)); }
// A second call replays the instance made by the first; with no prefab configured the call does
// nothing.
void CharacterVFXManager::Defrost() { PlayIf(MadeOnFirstUse(defrostVFX, defrostVFXPrefab)); }
void CharacterVFXManager::TavrinSkill() { PlayIf(MadeOnFirstUse(tavrinSkillVFX, tavrinSkillVFXPrefab)); }

void CharacterVFXManager::TavrinBreath() {
  // Must be read before MadeOnFirstUse fills the reference; afterwards a new instance could not be
  // told from a reused one.
  const bool fresh = tavrinBreathVFX == nullptr;
  ParticleSystem* breath = MadeOnFirstUse(tavrinBreathVFX, tavrinBreathVFXPrefab);
  if (breath == nullptr) return;
  if (fresh) {
    // The breath comes from the horror's mouth, whatever the template's placement.
    Transform& t = breath->transform();
    // Overrides the zero position and world rotation MadeOnFirstUse has just set. Being local, the
    // placement then follows the character and is needed once.
    t.SetLocalPosition({0, 1.647f, 0.654f});
    t.SetLocalRotation(Quaternion::Identity());
  }
  breath->Play();
}

// The arguments are time, then wait, the reverse of the order they run in: wait 1 s, then let the
// ice stand for 2 s.
void CharacterVFXManager::DoCoroutineBreakIce() { StartSequence(WillBreakIce(2, 1)); }

// Waits `wait` seconds, puts up the ice and freezes the common model, waits `time` seconds more,
// then breaks the ice and hides the models. With (2, 1) the ice appears at 1 s and breaks at 3 s.
Sequence CharacterVFXManager::WillBreakIce(float time, float wait) {
  // Adds up frame times, so the wait ends on the first frame at or past the limit and can overrun
  // by part of a frame.
  for (float t = 0; t < wait;) {
    co_await WaitFrame();
    t += Time::DeltaTime();
  }
  if (!iceBlock.empty()) {
    if (GameObject* ice = Resources::Instantiate(iceBlock, &transform())) {
      ice->transform().SetLocalPosition(Vector3::Zero());
      ice->transform().SetLocalRotation(Quaternion::Identity());
      // Made under the character to take its place, then detached with its world placement kept.
      // From here on the character no longer owns it, so iceBlockInstance is what lets it be
      // destroyed.
      ice->transform().SetParent(nullptr, true);  // stays where the character stood
      if (GameObject* old = iceBlockInstance.Get()) Object::Destroy(old);
      iceBlockInstance = ice;
    }
  }
  // Runs even when no ice prefab is configured: the model freezes with or without a block around
  // it.
  if (charModelManager != nullptr && charModelManager->CommonModel != nullptr) charModelManager->CommonModel->PermaFreeze();
  for (float t = 0; t < time;) {
    co_await WaitFrame();
    t += Time::DeltaTime();
  }
  if (GameObject* ice = iceBlockInstance.Get()) Object::Destroy(ice);
  iceBlockInstance = nullptr;
  PlayIf(MadeOnFirstUse(iceBreakVFX, iceBreakVFXPrefab));
  // The models go in the same step as the ice, so no frozen figure is left standing once the break
  // effect plays.
  if (charModelManager != nullptr) charModelManager->DisableAllModels();
}

// ---- the event reactions ----------------------------------------------------------------------

void CharacterVFXManager::OnDamage(const EventCharacterDoDamage& e) {
  if (e.targetCharacter != Entity()) return;
  Post("Character_Damage");
  GetHit();
  // An unset hook is an empty std::function, and calling one throws, hence the test first.
  if (auto& panel = CharacterEffectHooks::Current().damagePanelHit) panel(e);
}

void CharacterVFXManager::OnHeal(const EventCharacterDoHeal& e) {
  // Healing can arrive as several events; the glow waits for the one marked `end`, and a heal of
  // zero shows nothing.
  if (e.character != Entity() || !(e.amount > FP{}) || !e.end) return;
  GetHeal();
}

void CharacterVFXManager::OnInitTurnIntoBoss(const EventCharacterInitTurnIntoBoss& e) {
  if (e.character != Entity()) return;
  if (TransformVFX != nullptr) {
    // The object is activated before Play, so the effect shows even if it was left inactive.
    TransformVFX->gameObject()->SetActive(true);
    TransformVFX->Play();
  }
  // 48 characters are ample: the 24 of the prefix and four digits make 28, as in
  // "Character_Transformation1001".
  char name[48];
  Post(Numbered(name, "Character_Transformation", HorrorIdOf(Entity())));
}

void CharacterVFXManager::OnTurnIntoBoss(const EventCharacterTurnIntoBoss& e) {
  const EntityRef watched = Watched();
  // Stands before the own-character test on purpose: when the watched character changes form, each
  // manager that hears it clears its own character's footprints.
  if (watched.IsValid() && e.character == watched) {
    if (auto& cull = CharacterEffectHooks::Current().setCameraCullingLayers) cull(e.active);
    ClearFootprints();
  }
  if (e.character != Entity()) return;
  // Only the end of the form is handled here; its start has its effect and sound in
  // OnInitTurnIntoBoss.
  if (!e.active) {
    Post("Character_TransformationEnd");
    if (TransformBackVFX != nullptr) {
      TransformBackVFX->gameObject()->SetActive(true);
      TransformBackVFX->Play(true);
    }
    // A stun still showing must not outlast the horror form it belongs to.
    StopIf(HorrorShockedVFX);
  }
}

void CharacterVFXManager::OnBossInShock(const EventBossInShock& e) {
  if (e.character != Entity() || HorrorShockedVFX == nullptr) return;
  // Set at each event, so the current stunOffset is used even if it changed since the last stun.
  HorrorShockedVFX->transform().SetLocalPosition({0, stunOffset, 0});
  if (e.active)
    HorrorShockedVFX->Play();
  else
    HorrorShockedVFX->Stop();
}

void CharacterVFXManager::OnBossHitKillSound(const EventBossHitKill& e) {
  if (e.bossKiller != Entity()) return;
  // An invalid kidKilled means the strike hit nobody, and the ordinary attack sound is posted
  // instead.
  if (e.kidKilled.IsValid()) {
    char name[48];
    Post(Numbered(name, "Horror_Instakill", HorrorIdOf(e.bossKiller)));
  } else {
    Post("Character_Attack");
  }
}

void CharacterVFXManager::OnBossHitKillEffects(const EventBossHitKill& e) {
  // The killer's horror is read in the victim's manager as well, because it decides whether the
  // victim is frozen.
  const int horror = HorrorIdOf(e.bossKiller);
  const EntityRef own = Entity();
  if (e.kidKilled == own) {
    // By the constants, the dissolve starts at 1.3 s and lasts 1.7 s, so it ends at 3 s, just when
    // WillBreakIce(2, 1) breaks the ice.
    Invoke("PostDeadFx", kKillDissolveDelay);
    if (horror == kIceHorror) StartSequence(WillBreakIce(2, 1));
  } else if (e.bossKiller == own && horror == kIceHorror && e.kidKilled.IsValid()) {
    // Runs in the killer's manager, while the ice runs in the victim's; a miss gives no breath.
    TavrinBreath();
  }
}

// ---- hub events -------------------------------------------------------------------------------

void CharacterVFXManager::OnInitVfxEndWorld() {
  if (endWorldParticles.empty()) return;
  if (GameObject* old = endWorldVFX.Get()) Object::Destroy(old);
  GameObject* made = Resources::Instantiate(endWorldParticles, &transform());
  if (made != nullptr) made->transform().SetLocalPosition(Vector3::Zero());
  // Assigned even when nothing was made, so the reference never stays on the object destroyed
  // above.
  endWorldVFX = made;
}

void CharacterVFXManager::AllyTest(EntityRef watched) {
  const EntityRef own = Entity();
  if (watched.IsValid() && watched == own) return;  // the watched character's flag stays
  // Without a verified frame the last known flag stays. StepVFX reads it to leave out allies'
  // footprints.
  if (const Frame* frame = Verified()) isAlly = CharactersAreFriends(*frame, own, watched);
}

void CharacterVFXManager::OnBeginGame() { AllyTest(Watched()); }

void CharacterVFXManager::OnChangePlayerView(PlayerView* view) {
  const EntityRef own = Entity();
  const EntityRef watched = view != nullptr ? view->Entity() : EntityRef::None();
  const Frame* frame = Verified();
  CharacterFields fields;
  // When the frame lacks the character, the default-constructed fields stand in for it.
  if (const CharacterFields* c = frame != nullptr ? frame->Get<CharacterFields>(own) : nullptr) fields = *c;

  // Only the manager of the newly watched character sets the camera's layers, according to whether
  // that character is a horror now.
  if (watched.IsValid() && watched == own) {
    if (auto& cull = CharacterEffectHooks::Current().setCameraCullingLayers) cull(fields.isBoss);
  }
  AllyTest(watched);
  if (isDying) {
    // Asked afresh instead of using isAlly, which AllyTest leaves untouched for the watched
    // character or without a frame. One spirit is played and the other stopped, so the two colours
    // never show together.
    const bool friends = FriendsWith(watched);
    if (friends) {
      PlayIf(spiritDuoFriend);
      StopIf(spiritDuoEnemy);
    } else {
      PlayIf(spiritDuoEnemy);
      StopIf(spiritDuoFriend);
    }
  } else {
    StopIf(spiritDuoFriend);
    StopIf(spiritDuoEnemy);
  }
}

void CharacterVFXManager::OnLocalPlayerInstantiated() {
  StartIntroDissolve(true);
  UpdateState();
}

void CharacterVFXManager::UpdateState() {
  const Frame* frame = Verified();
  const EntityRef own = Entity();
  if (frame == nullptr || !own.IsValid() || !frame->Exists(own)) return;
  const CharacterFields* c = frame->Get<CharacterFields>(own);
  // The death event may have passed before this view existed, so the dissolve is started from the
  // frame's state, through the same operation as a kill but with no delay.
  if (c != nullptr && c->isKilled) Invoke("PostDeadFx", 0);
  // Missing fields count as standing.
  SetFootprintLifetime(c != nullptr && c->isCrouch);
}

// ---- footprints -------------------------------------------------------------------------------

void CharacterVFXManager::ClearFootprints() {
  if (stepsVFX != nullptr) stepsVFX->Clear();
}

void CharacterVFXManager::SetFootprintLifetime(bool crouching) {
  if (stepsVFX == nullptr) return;
  const auto& info = MasterData::gameInfoData();
  // Until the catalogue is available the particle system keeps the lifetime it has.
  if (!info) return;
  float lifetime = ToFloat(crouching ? info->gameplay.footprintTimeCrouch : info->gameplay.footprintTimeStand);
  const Frame* frame = Verified();
  const EntityRef own = Entity();
  if (frame != nullptr && frame->Has<AbilitySlippery>(own)) {
    // The ability shortens the lifetime by a fraction: with a lifetime of 4 s and a parameter of
    // 0.25, footprints last 4 * (1 - 0.25) = 3 s.
    if (const CharacterFields* c = frame->Get<CharacterFields>(own)) lifetime *= 1 - ToFloat(c->ability1Param1);
  }
  stepsVFX->startLifetime = lifetime;
}

void CharacterVFXManager::StepVFX(bool isLeft) {
  if (stepsVFX == nullptr || charModelManager == nullptr || charModelManager->CommonModel == nullptr) return;
  if (isAlly || isDying) return;
  const CharacterComponents* horror = charModelManager->BossModel;
  // Horror form is judged by the boss model being active, not by the frame, so footprints follow
  // what is on screen.
  if (horror != nullptr && horror->gameObject()->activeSelf()) return;
  // Colour and position must be set before Emit, which makes the one particle from them. The left
  // foot goes to x = +0.2 and the right to -0.2, both 0.05 up.
  stepsVFX->startColor = isLeft ? Color{0, 1, 1, 1} : Color::White();
  stepsVFX->transform().SetLocalPosition({isLeft ? 0.2f : -0.2f, 0.05f, 0});
  stepsVFX->Emit(1);
}

}  // namespace ht
