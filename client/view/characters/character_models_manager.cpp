/*
 * Decides which of a character's two models is shown and follows the simulation's transformation
 * events. A pending flag holds the first sync back until the skin is ready and a character is
 * watched; from then on the events drive the switch. Summon effects are made when a transformation
 * begins and destroyed when the character turns back, and their list passes its storage to a spare
 * one for reuse. Listeners added on enabling are removed on disabling.
 */
#include "client/view/characters/character_models_manager.h"

#include "client/foundation/events_manager.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_facts.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/skin_manager.h"
#include "client/view/characters/skin_setup_info.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "simulation/model/events.h"

namespace ht {

void CharacterModelsManager::OnEnable() {
  ViewCallbacks::OnEnable();
  // The summon effects' list is made in the middle of a match: its room now (a skin has a
  // few at most).
  if (summonRoom_.capacity() == 0 && !fxSummonList) summonRoom_.reserve(4);
  EventsManager::OnToggleSeeThrough.Subscribe({this, &CharacterModelsManager::OnToggleSeeThrough});
  SimulationEvents::Subscribe<EventCharacterInitTurnIntoBoss>(
      this, [this](const EventCharacterInitTurnIntoBoss& e) { OnInitTurnIntoBoss(e.character); });
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(
      this, [this](const EventCharacterTurnIntoBoss& e) { OnTurnIntoBoss(e.character, e.active); });
}
void CharacterModelsManager::OnDisable() {
  EventsManager::OnToggleSeeThrough.Unsubscribe({this, &CharacterModelsManager::OnToggleSeeThrough});
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void CharacterModelsManager::OnUpdateView(SimulationRunner& game) {
  TrySync([&] {
    const Frame* verified = game.VerifiedFrame();
    // Without a verified frame the sync gets default facts: a living kid, not a friend.
    return verified != nullptr ? ModelFactsOf(*verified, entity, MatchViewHooks::Current().Watched()) : CharacterModelFacts{};
  });
}

void CharacterModelsManager::TrySync(const std::function<CharacterModelFacts()>& facts) {
  // Returning early leaves waitUpdate set, so the next frame tries again.
  if (!waitUpdate || skinManager == nullptr || !skinManager->inited) return;
  if (!MatchViewHooks::Current().Watched().IsValid()) return;
  // Cleared before the update, so the sync runs once for each Init.
  waitUpdate = false;
  UpdateState(facts());
}

void CharacterModelsManager::UpdateState(const CharacterModelFacts& facts) {
  MatchViewHooks& hooks = MatchViewHooks::Current();
  // Must come before EnableSeeThrough, which reads isAlly.
  if (characterVFXManager != nullptr) characterVFXManager->isAlly = facts.friendsWithWatched;
  EnableSeeThrough(facts.isBoss && facts.searchingForSacrifices);
  const EntityRef local = hooks.Local();
  // The player's own killed character is shown as the kid even if the frame says it is a boss.
  if (facts.isKilled && local.IsValid() && local == entity) {
    if (hooks.showReconnectMessage) hooks.showReconnectMessage(Engine::Current().localisation().GetTerm("ReconnectionCharKilled"));
    ActivateBossModel(false);
  } else {
    ActivateBossModel(facts.isBoss);
  }
  if (hooks.updateZoom) hooks.updateZoom(entity);
}

void CharacterModelsManager::EnableSeeThrough(bool activate) {
  const EntityRef watched = MatchViewHooks::Current().Watched();
  if (watched.IsValid() && watched == entity) return;  // the watched character is drawn normally
  const bool isAlly = characterVFXManager != nullptr && characterVFXManager->isAlly;
  if (CommonModel != nullptr) CommonModel->EnableSeeThrough(activate, isAlly);
  // The horror model is touched for allies only; the kid model is switched for everyone.
  if (isAlly && BossModel != nullptr) BossModel->EnableSeeThrough(activate, true);
}

void CharacterModelsManager::ActivateBossModel(bool enable) {
  if (CommonModel != nullptr) CommonModel->SetActive(!enable);
  // The horror model is built the first time it is needed. BossModel is tested again below because
  // building it is what should fill the field.
  if (enable && BossModel == nullptr && skinManager != nullptr) skinManager->InstanceBossModel();
  if (BossModel != nullptr) {
    BossModel->SetActive(enable);
    if (characterVFXManager != nullptr) characterVFXManager->stunOffset = BossModel->stunOffset;
  }
}

// Hides the kid model's renderers and leaves its object active; the horror model is not touched.
void CharacterModelsManager::DisableAllModels() {
  if (CommonModel != nullptr) CommonModel->SetRenderersShown(false);
}
void CharacterModelsManager::EnableAllModels() {
  if (CommonModel != nullptr) CommonModel->SetRenderersShown(true);
}

void CharacterModelsManager::OnInitTurnIntoBoss(EntityRef character) {
  if (character != entity || skinManager == nullptr) return;
  const std::shared_ptr<const SkinSetupInfo> skin = skinManager->BossSkin();
  if (!skin) return;
  // In the room of the last summon's list (the summon may be called off and begun again).
  std::vector<Ref<GameObject>> list = std::move(summonRoom_);
  // Empties the list but keeps its capacity, so a repeated summon can fill it without a new
  // allocation.
  list.clear();
  if (!SkinSetupInfo::CreateVFX(&transform(), skin->OnSummonVFX, list)) {
    // No effects were made: the storage goes back to the spare list, and the empty optional tells
    // OnTurnIntoBoss there is nothing to destroy.
    summonRoom_ = std::move(list);
    fxSummonList.reset();
    return;
  }
  fxSummonList.emplace(std::move(list));
}

void CharacterModelsManager::OnTurnIntoBoss(EntityRef character, bool active) {
  if (character != entity) return;
  ActivateBossModel(active);
  // The summon effects stay while the character is a horror; what follows is for turning back.
  if (active) return;
  if (const auto& forget = MatchViewHooks::Current().forgetInteractTarget) forget(entity);
  if (fxSummonList) {
    for (const Ref<GameObject>& fx : *fxSummonList) Object::Destroy(fx.Get());
    // The storage is taken back before the reset, which would otherwise free it.
    summonRoom_ = std::move(*fxSummonList);
    summonRoom_.clear();
    fxSummonList.reset();
  }
}

}  // namespace ht
