// SkinManager: builds a character's models from its skin choices as the simulation holds
// them: the kid model with its skin, its weapon models in the right hand, its backpack on
// the spine, then the model's animation parts; the horror model with them, hidden, shown
// when the character first turns into the horror.
// Every piece comes from the pack "item" (see data/models/). A skin id the pack or the
// catalogue does not know is replaced by the catalogue's default for that slot, with one
// log line, so a character is never left without a model.
//
// While enabled it hears the character views' announcements (local and other); when its
// own character is announced it reads the skins from the verified frame and builds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/weapons.h"

namespace ht {

class CharacterComponents;
class CharacterModelsManager;
struct SkinSetupInfo;
class GameObject;
class PlayerView;
class WeaponManager;

class SkinManager final : public Component {
 public:
  int idKid = 0, idBoss = 0;
  int skinKid = 0, skinBoss = 0, skinBackpack = 0;
  std::array<int, 6> skinWeapons{};  // 0: the melee weapon; 1..5: the ranged weapons by id
  CharacterModelsManager* characterModelManager = nullptr;
  WeaponManager* weaponManager = nullptr;
  GameObject* backpack = nullptr;
  EntityRef entity;
  bool inited = false;
  const GameInfoData* catalogue = nullptr;  // the match's catalogue; fallbacks need it

  // The character was announced: take its skins (replacing unknown ones) and build.
  void SetSkin(const SkinInfo& skins);
  void OnPlayerInstantiated(PlayerView* view);
  void OnEnable() override;
  void OnDisable() override;
  void Init();
  // Builds the horror model now, hidden, for InstanceBossModel to show: the transformation
  // comes in the middle of a match, and building the model then took about a hundred heap
  // blocks (its objects, its animator's controller and state behaviours, its renderers'
  // channels). SetSkin calls it; nothing when the horror model exists or is ready.
  void PrepareBossModel();
  // Makes the horror model the manager's BossModel: the prepared one when it was built for
  // the current skin, else one built on the spot.
  void InstanceBossModel();
  // The horror skin's setup: read with the skins (SetSkin), as the transformation comes in
  // the middle of a match and reading it then takes the heap; read again when skinBoss
  // changed since. Null when the pack has none.
  std::shared_ptr<const SkinSetupInfo> BossSkin();

  // Slots a skin id fills, for the fallback.
  enum class Slot { Kid, Horror, Backpack, Melee, Ranged };
  // The id itself when the catalogue has it for this slot and the pack holds its assets;
  // else the catalogue's default for the slot (`weaponId` picks the ranged one).
  static int ResolveSkin(const GameInfoData* catalogue, Slot slot, int skinId, int characterId, int weaponId = 0);

 private:
  // Dresses a freshly built kid or horror model with its skin and links it to this character's
  // entity, aim target, effects and model manager.
  void WireModel(CharacterComponents& parts, const SkinSetupInfo& skin, CharacterModelsManager* models);
  // Dresses and wires a freshly built horror model (see WireModel).
  void DressBossModel(CharacterComponents& parts, const SkinSetupInfo& skin, CharacterModelsManager* models);
  // The prepared horror model, now in place as a freshly built one would be; null when none
  // was prepared for the current skin (a stale one is dropped).
  CharacterComponents* TakePreparedBoss();
  void DropPreparedBoss();
  ListenerId localListener_ = 0, otherListener_ = 0;
  std::shared_ptr<const SkinSetupInfo> bossSkin_;
  int bossSkinRead_ = 0;  // the skinBoss bossSkin_ was read for
  bool bossSkinKnown_ = false;
  // The prepared horror model waits under an inactive holder (a child of this object), so
  // that none of its hooks has run (see PrepareBossModel); `preparedEnabled_` holds its components that were
  // enabled, in the order they were made, disabled until shown.
  Ref<GameObject> preparedHolder_;
  Ref<GameObject> preparedBoss_;
  CharacterComponents* preparedParts_ = nullptr;
  int preparedSkin_ = 0, preparedId_ = 0;  // the skinBoss and idBoss it was built for
  std::vector<Component*> preparedEnabled_;
};

}  // namespace ht
