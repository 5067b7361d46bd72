// CharacterPickupEffects: the effects a character shows of what it picks up, carries and
// sprays. It sits beside the effect manager on the character object and acts on its own
// character's simulation events only:
//   - pick-ups (EventCharacterPickItem, EventCharacterGetWeapon,
//     EventCharacterGetAmmoInWeapon): the item's model pops out at `pickedObjectTrans`,
//     grows, hops up above the head, drops back and shrinks away, then destroys itself;
//     apples, heal kits and weapons also send a notice to the match's pick-up feed; each
//     posts its sound on the character object;
//   - the key (EventOnGetKey): a key model floats over the carrier's head; the local
//     carrier sees it only while picking it up (the HUD shows a key icon instead). It is
//     hidden for the watched character and in horror form, and destroyed on use, death,
//     defeat and dying;
//   - the spray (EventSprayRay): one decal per character, moved to each new spray's hit
//     point with a fresh copy of the spray's material, and left in the world.
//
// Table of pick-ups (model path, hold seconds, sound; notice term where one is shown):
//   Chest    none                                   "Scene_OpenChest"
//   POC      "Items/POCModel", 1.8                 "Scene_PickVorlikStone"
//   Apple    "Items/AppleModel", 0.6               "Scene_PickItem"       "HealingIteamApple"
//   HealKit  "Items/HealKitModel", 1               "Character_HealthUp"   "HealingItemFirstAid"
//   Ammo     "Items/Ammo" + 2-digit weapon + "_Model", 0.3   "Scene_PickItem"
//   weapon   "item/WeaponGun" + 4-digit item, 1.5  "Scene_PickWeapon"     "WeaponName" + id
// Weapon picks (shown by EventCharacterGetWeapon) and unknown kinds show nothing here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/online/view_callbacks.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/simengine/entity.h"
#include "simulation/model/end_game_type.h"

namespace ht {

class EventCharacterGetAmmoInWeapon;
class EventCharacterGetWeapon;
class EventCharacterPickItem;
class EventSprayRay;
class Frame;
struct GameInfoData;
class GameObject;
class PlayerView;
class ResourceRegistry;
class Transform;
struct Sprite;

// What the pick-up effects need of the match's screens and of the downloaded packs.
// Unset hooks answer "none" and do nothing, except the feed, which is then the match
// screens' own (MatchScreens::ShowTakeItem).
struct PickupEffectServices {
  // The in-match pick-up feed (it decides itself whether to show the entry: only for the
  // watched character, never in the tutorial); the text is already localised.
  std::function<void(const std::string& text, PickItemType type, int32_t rarity, EntityRef character)> showTakeItem;
  // The content creator's sprite of the creator with that index, from the creator pack.
  std::function<std::shared_ptr<const Sprite>(int32_t youtubeIndex)> creatorSprite;

  static PickupEffectServices& Current();  // one set per engine
};

// One row of the pick-up table: what a pick-up shows.
struct PickupShow {
  std::string notice;     // localisation term; empty: no notice
  std::string modelPath;  // resource path; empty: no model
  float hold = 0;         // seconds the model stays up before it drops and shrinks
  std::string sound;      // empty: none
};

// The table's row of a simulation pick-up, and of a picked ranged weapon and its ammo.
PickupShow PickupShowOf(PickItemType pickId, int32_t weaponId);
PickupShow WeaponPickupShowOf(const GameInfoData& catalogue, int32_t weaponId);
PickupShow AmmoPickupShowOf(int32_t weaponId);

// The spray whose emote id reads as this number is drawn with the content creator's own
// sprite rather than one of the UI atlas.
inline constexpr int32_t kCreatorSprayId = 231;

class CharacterPickupEffects final : public ViewCallbacks {
 public:
  Transform* pickedObjectTrans = nullptr;  // where pick-up models appear
  std::string blueKey = "Items/KeyBlue";   // key templates: blue on maps above 1
  std::string pinkKey = "Items/KeyPink";
  Ref<GameObject> key;                     // the key model shown; none when not carrying
  Ref<GameObject> graffiti;                // the decal object, with a projector below it
  MaterialRef materiaGrafiti;              // this character's spray material copy
  Vector3 normal, position;                // the last spray's hit normal and point
  const GameInfoData* catalogue = nullptr;  // null: the match's (the network director's)

  // The flying motion of a pick-up model: all tweens on its transform, started together;
  // the model destroys itself when it has shrunk away (hold + 0.75 s).
  static void TweenObjectToCharacter(GameObject& object, float hold);
  // The same motion stepped frame by frame by a timed sequence (no caller in the game).
  static Sequence MoveObjectToCharacter(Ref<GameObject> object, float hold);

  // Shows the key above the head; the local carrier's key shrinks away after 0.8 s.
  void OnGetKey(bool isLocal);
  // Shows or hides the key model (see the .cpp), at full size and with no tween running.
  void ToggleKeyVisible(bool forceActive, bool forceDisable);
  void DestroyKey();

  void OnEnable() override;
  void OnDisable() override;

 private:
  EntityRef Entity() const;
  const Frame* Verified() const;
  const GameInfoData& Catalogue() const;
  void ShowPickup(const PickupShow& show, PickItemType type, int32_t rarity);
  void OnPickItem(const EventCharacterPickItem& e);
  void OnGetWeapon(const EventCharacterGetWeapon& e);
  void OnGetAmmo(const EventCharacterGetAmmoInWeapon& e);
  void OnSprayRay(const EventSprayRay& e);
  void OnChangePlayerView(PlayerView* view);
  void OnLocalPlayerInstantiated(PlayerView* view);

  int64_t localListener_ = 0;
};

// The character object's part: the component and the decal object. Pick-up models appear
// at `pickedObject`, the effect manager's pick-up point (one per character).
CharacterPickupEffects* AddPickupEffects(GameObject& characterRoot, Transform* pickedObject);
// The pick-up, ammo and key models, as resources.
void RegisterPickupTemplates(ResourceRegistry& into);

}  // namespace ht
