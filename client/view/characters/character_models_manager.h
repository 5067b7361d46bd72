// CharacterModelsManager: which of a character's two models is shown (kid or horror), the
// one-time sync of a freshly built character with the simulation (a character seen after
// joining or rejoining a running match), the summon effects of the transformation, and
// whether the character is drawn through walls. The sync runs from the match's per-frame
// view update; the transformation events come from the simulation while it is enabled.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "client/online/view_callbacks.h"
#include "platform/engine/object.h"
#include "platform/simengine/entity.h"

namespace ht {

class CharacterComponents;
class CharacterVFXManager;
class GameObject;
class SkinManager;
class Transform;

// What the one-time sync reads of the verified frame about this character.
struct CharacterModelFacts {
  bool isBoss = false;
  bool isKilled = false;
  bool searchingForSacrifices = false;  // the horror's search ability has time left
  bool friendsWithWatched = false;
};

class CharacterModelsManager final : public ViewCallbacks {
 public:
  SkinManager* skinManager = nullptr;
  CharacterComponents* CommonModel = nullptr;  // the kid model
  CharacterComponents* BossModel = nullptr;    // the horror model; null until first built
  EntityRef entity;
  Transform* targetPoint = nullptr;
  CharacterVFXManager* characterVFXManager = nullptr;
  bool waitUpdate = false;
  std::optional<std::vector<Ref<GameObject>>> fxSummonList;  // gone with their anchors if those go first

  void Init() { waitUpdate = true; }
  // Each rendered frame: runs the pending sync once the models exist and a character is
  // watched; `facts` reads the verified frame only when the sync runs.
  void TrySync(const std::function<CharacterModelFacts()>& facts);
  void UpdateState(const CharacterModelFacts& facts);
  void EnableSeeThrough(bool activate);
  void ActivateBossModel(bool enable);
  void DisableAllModels();
  void EnableAllModels();

  void OnInitTurnIntoBoss(EntityRef character);
  void OnTurnIntoBoss(EntityRef character, bool active);

  // Each rendered frame of a match: the pending sync, on the verified frame.
  void OnUpdateView(SimulationRunner& game) override;
  void OnEnable() override;   // also the transformation events, for this character only
  void OnDisable() override;

 private:
  void OnToggleSeeThrough(bool enable) { EnableSeeThrough(enable); }
  std::vector<Ref<GameObject>> summonRoom_;  // fxSummonList's room while it is empty
};

}  // namespace ht
