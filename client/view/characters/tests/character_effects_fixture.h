// A scripted match with the local player's character (player 1) and a bot, both built and
// announced, for the effect manager's tests: which effects of a character play, its models
// shown or not, the sounds each character posted ("player:..." / "bot:..."), and the damage
// panel and camera calls the managers made.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/foundation/events_manager.h"
#include "client/online/network_director.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/tests/scripted_match.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/renderer.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht::test {

class CharacterEffectsTest : public ScriptedMatchTest {
 protected:
  CharacterEffectsTest() {
    MatchViewHooks::Current().localCharacter = [this] { return player; };
    CharacterEffectHooks& hooks = CharacterEffectHooks::Current();
    hooks.damagePanelHit = [this](const EventCharacterDoDamage& e) { damagePanelHits.push_back(e.targetCharacter); };
    hooks.setCameraCullingLayers = [this](bool horror) { cullingLayers.push_back(horror); };
    hooks.selectedGameMode = [this] { return gameMode; };
    NetworkDirector::matchPhase = [this] { return matchPhase; };
  }
  ~CharacterEffectsTest() override {
    NetworkDirector::matchPhase = nullptr;
    NetworkDirector::reconnecting = false;
    MasterData::Clear();
  }

  // The player's character (the local one) and a bot of another team, made at tick 2 and
  // announced at tick 3; `botHorror` is the bot's horror.
  void MakePlayerAndBot(int32_t botHorror = 1000, bool sameTeam = false) {
    At(2, [this, botHorror, sameTeam](ht::Frame& f) {
      player = MakeCharacter(f, 1);
      bot = MakeCharacter(f, 0, 2, 7);
      f.Get<CharacterFields>(bot)->skins.idHorror = botHorror;
      f.Get<CharacterFields>(player)->teamId = QString24::CutUtf8("blue");
      f.Get<CharacterFields>(bot)->teamId = QString24::CutUtf8(sameTeam ? "blue" : "pink");
    });
    At(3, [this](ht::Frame& f) {
      f.Events().Raise<EventInstanceCharacter>(PlayerRef{1}, player, f.Get<CharacterFields>(player)->spawnPoint);
      f.Events().Raise<EventInstanceCharacter>(PlayerRef::None(), bot, f.Get<CharacterFields>(bot)->spawnPoint);
    });
  }
  // Runs until both characters are built and names their objects for the sound log.
  void StartAndBuild() {
    Start();
    RunTo(4);
    ASSERT_NE(ViewOf(player), nullptr);
    ASSERT_NE(ViewOf(bot), nullptr);
    ASSERT_NE(Fx(player)->charModelManager->CommonModel, nullptr);
    soundsAtBuild = ScriptedMatchTest::Sounds();
    ViewOf(player)->gameObject()->name = "player";
    ViewOf(bot)->gameObject()->name = "bot";
    engine->recorder().Clear();
  }
  // Sounds posted, as in ScriptedMatchTest, without the weapon sounds of the character view.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (std::string& s : ScriptedMatchTest::Sounds())
      if (s.find(":Weapon_") == std::string::npos) out.push_back(std::move(s));
    return out;
  }
  void RunFor(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) engine->RunFrame(1.0 / 60.0);
  }
  // A catalogue with these footprint lifetimes (after the models are built: model assembly
  // reads the catalogue too).
  void InstallCatalogue(FP stand, FP crouch) {
    auto info = std::make_shared<GameInfoData>();
    info->gameplay.footprintTimeStand = stand;
    info->gameplay.footprintTimeCrouch = crouch;
    MasterData::gameInfoData() = info;
  }

  CharacterVFXManager* Fx(EntityRef e) { return ViewOf(e)->characterVFXManager; }
  // The manager's effects that play, by their object names, in field order.
  std::vector<std::string> Playing(EntityRef e) {
    CharacterVFXManager* fx = Fx(e);
    std::vector<std::string> out;
    for (ParticleSystem* p :
         {fx->MeleeAttackParticles, fx->HealVFX, fx->SpawnVFX, fx->deathVFX, fx->HorrorShockedVFX, fx->TransformVFX,
          fx->TransformBackVFX, fx->spiritDuoFriend, fx->spiritDuoEnemy, fx->spiritDuoFriendDissolve,
          fx->spiritDuoEnemyDissolve, fx->revivingFXStart, fx->revivingFXEnd})
      if (p->isPlaying()) out.push_back(p->gameObject()->name);
    return out;
  }
  bool ModelsShown(EntityRef e) {
    const CharacterComponents* kid = Fx(e)->charModelManager->CommonModel;
    return kid->skinnedMeshRenderers.front()->enabled();
  }

  EntityRef player, bot;
  std::vector<std::string> soundsAtBuild;  // up to the announcements, objects not yet named
  std::vector<EntityRef> damagePanelHits;
  std::vector<bool> cullingLayers;
  GameExtraData::GameMode gameMode = GameExtraData::GameMode::Solo;
  std::optional<NetworkDirector::MatchPhase> matchPhase;
};

}  // namespace ht::test
