// The HUD's two context buttons and the loot list.
//
// InteractButtonManager: the action button (jump an obstacle, hide in or leave a
// closet or locker, open or close a door) and the loot button (open a chest, pick up a
// weapon or a heal item). Each rendered frame every interactable of the verified frame
// offers itself, in the frame's order, while the local character may use it: the
// nearest offer wins its button (a closet the local character hides in always holds
// the action button; a chest takes the loot button from a weapon unless the weapon
// offers later in the frame from nearer). The two competitions keep a distance each,
// so a release in one never moves the other's target. A press sends the simulation's
// InteractCommand for the button's target. Target changes raise the hub's
// OnChangeCurrentInteractable / OnChangeCurrentInteractableLoot and set the icons.
//
// The loot list (CurrentInteractablesHandler's rule): the weapons and heal items the
// watched character has within reach, one row each (LootItemUI); a tapped row sends the
// InteractCommand for its item. The list hides while the character transforms or
// hides, is the horror, or holds the melee slot with every slot in use while an
// automatic pick-up is within reach.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/foundation/hub_scope.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/object.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;
class GameObject;
class Image;
class Text;
struct CharacterFields;

class LootItemUI final : public Component {
 public:
  enum class ItemType : int32_t { Weapon = 0, Chest = 1, POC = 2, AppleHeal = 3, Heal = 4, Ammunition = 5 };
  Text* ItemName = nullptr;
  Text* ItemRarityText = nullptr;
  Image* itemIcon = nullptr;
  Image* itemRarityIcon = nullptr;
  GameObject* iconBullets = nullptr;
  Text* amountText = nullptr;
  EntityRef entityRef;

  static LootItemUI* Bind(GameObject* row);  // "Name", "Rarity", "Icon", "RarityIcon", "Bullets", "Amount"
  void SetLoot(EntityRef entity, ItemType type, int32_t weaponId, int32_t rarity, int32_t amount);
  void ButtonAction();
};

class InteractButtonManager final : public ViewCallbacks {
 public:
  GameObject* interactActionButton = nullptr;
  GameObject* interactLootButton = nullptr;
  Image* actionIcon = nullptr;
  Image* lootIcon = nullptr;
  float currentActionDistance = -1, currentLootDistance = -1;  // squared; -1 after a release
  GameObject* lootInfo = nullptr;
  std::vector<LootItemUI*> lootItems;
  std::vector<EntityRef> interactableList;
  // Where commands go (the running match's command channel); tests catch them here.
  static inline std::function<void(std::vector<uint8_t>)> sendCommand;

  void BindButtons(GameObject* action, GameObject* loot);
  void BindLoot(GameObject* info, const std::vector<GameObject*>& rows);

  EntityRef action() const { return actionTarget; }
  EntityRef loot() const { return lootTarget; }
  // The targets; a new one shows its button when it is of the button's kind in `frame`.
  void SetAction(EntityRef e, const Frame* frame);
  void SetLoot(EntityRef e, const Frame* frame);
  void ButtonAction();
  void ButtonLoot();
  static void SendInteract(EntityRef target, bool isLoot);

  // One frame of offers from `frame` for `local` (the local character; none: no offers).
  void Offers(const Frame& frame, EntityRef local, bool watchingLocal);
  void OfferAction(const Frame& frame, EntityRef local, bool watchingLocal, EntityRef e);
  void OfferLoot(const Frame& frame, EntityRef local, bool watchingLocal, EntityRef e);
  // The loot list of `watched` from `frame`.
  void LootList(const Frame& frame, EntityRef watched);

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdateView(SimulationRunner& game) override;

 private:
  // Offers and LootList, given the character's list of current interactables as read.
  void Offers(const Frame& frame, EntityRef local, bool watchingLocal,
              std::span<const std::pair<EntityRef, QBoolean>> reach);
  void LootList(const Frame& frame, const CharacterFields& watched, std::span<const std::pair<EntityRef, QBoolean>> reach);
  // The entities a frame's offers visit, in storage kept from frame to frame.
  static constexpr size_t kOfferVisitsRoom = 16;
  std::vector<EntityRef> offerVisits_;
  // The local character's reach and, while another is watched, the watched one's, as last
  // read: kept from frame to frame so that reading them does not allocate.
  std::vector<std::pair<EntityRef, QBoolean>> localReach_, watchedReach_;
  void SetActionIcon(const Frame& f);
  void SetLootIcon(const Frame& f);
  // The buttons belong to the map scene's controls, which a rejoin or the next match
  // loads anew while this manager lives on with the HUD: a button gone is forgotten.
  void ForgetGoneButtons();
  EntityRef actionTarget, lootTarget;
  Ref<GameObject> actionAlive_, lootAlive_;
};

}  // namespace ht
