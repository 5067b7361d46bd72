/*
 * Puts the game's component types into the process-wide component registry and offers their names
 * as a fixed table. RegisterGameComponents hands each type over with its name and, where needed, a
 * singleton flag and a removal callback; the small Clear functions are those callbacks. The table
 * and the calls are two separate lists that nothing here compares, so a type added, removed or
 * moved in one needs the same change in the other, and a change in number also needs
 * kGameComponentCount. MakeHollowtideGame runs the registration before any frame exists.
 */
#include "simulation/game/component_registration.h"

#include "platform/simengine/component_registry.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tutorial_components.h"
#include "simulation/model/weapons.h"

namespace ht {
namespace {

// The registry passes the component as an untyped pointer, so the cast is right only for the type
// this function is registered with. Assigning {} puts the member back to its default value; the
// frame goes unused because nothing is freed here.
void ClearPickeds(Frame&, void* c) { static_cast<InteractablePX*>(c)->pickeds = {}; }
void ClearZones(Frame&, void* c) { static_cast<SingletonChestSetup*>(c)->zones = {}; }
// Resets just the player list inside winner; the other members of winner keep their values.
void ClearWinnerMembers(Frame&, void* c) {
  static_cast<SingletonGameController*>(c)->winner.listPlayers = {};
}
void ClearTeams(Frame&, void* c) { static_cast<SingletonTeams*>(c)->teams = {}; }
void ClearTrackData(Frame&, void* c) { static_cast<SingletonTracker*>(c)->trackData = {}; }

}  // namespace

// The table is static, so the returned reference stays valid for the whole run and callers need
// not copy it.
const std::array<std::string_view, kGameComponentCount>& GameComponentNames() {
  // More names than kGameComponentCount do not compile, but fewer do: with the count raised to 60
  // and no name added, the last entry would be an empty string.
  static constexpr std::array<std::string_view, kGameComponentCount> kNames = {
      "AbilityAutoRegeneration",
      "AbilityByLegs",
      "AbilityCanOnlyBeOne",
      "AbilityDailyFruit",
      "AbilityDevilPact",
      "AbilityFirstTimes",
      "AbilityLetsLowerTheTemperature",
      "AbilityLetsLowerTheTemperatureOnKid",
      "AbilityLookingForSacrifices",
      "AbilityMadeInChina",
      "AbilityMasterAmmo",
      "AbilityMasterGunsmith",
      "AbilityParkour",
      "AbilitySlippery",
      "AbilitySurviveInstint",
      "AmmunitionFields",
      "AppleHealFields",
      "AutoDestructItCanOnlyBeOne",
      "AutoInteract",
      "CharacterFields",
      "Collectable",
      "CollectableAmmoInWeapon",
      "ControllableWall",
      "EnviromentZone",
      "HealFields",
      "IAAgent",
      "IABehaviour",
      "InteractCollider",
      "InteractColliderDouble",
      "InteractableAutoOpenDoor",
      "InteractableChest",
      "InteractableDoorFields",
      "InteractableDoubleDoorFields",
      "InteractableFields",
      "InteractableHideoutFields",
      "InteractableKey",
      "InteractableObstacleFields",
      "InteractablePX",
      "InteractablePoc",
      "InteractablePocSpecial",
      "InteractablePortalFields",
      "KeyPorter",
      "LootArea",
      "LootAreaGenerator",
      "Parkour",
      "PortalHunter",
      "ProjectileFields",
      "SingletonChestSetup",
      "SingletonGameController",
      "SingletonPortal",
      "SingletonTeams",
      "SingletonTracker",
      "SpawnComponent",
      "SpawnPortalComponent",
      "TutorialPosition",
      "TutorialTrigger",
      "VfxFields",
      "VfxTrigger",
      "WeaponFields",
  };
  return kNames;
}

// The registry is one shared instance, so this acts on the whole process and not on a single game.
// Each call ties a C++ type to a string typed by hand; the compiler checks the type but not that
// the string matches it.
void RegisterGameComponents() {
  // Has to stay ahead of the game's types: moved below them, it would change the position of every
  // component and with it the layout of the tick state.
  RegisterEngineComponents();
  auto& r = ComponentRegistry::Instance();
  r.Register<AbilityAutoRegeneration>("AbilityAutoRegeneration");
  r.Register<AbilityByLegs>("AbilityByLegs");
  r.Register<AbilityCanOnlyBeOne>("AbilityCanOnlyBeOne");
  r.Register<AbilityDailyFruit>("AbilityDailyFruit");
  r.Register<AbilityDevilPact>("AbilityDevilPact");
  r.Register<AbilityFirstTimes>("AbilityFirstTimes");
  r.Register<AbilityLetsLowerTheTemperature>("AbilityLetsLowerTheTemperature");
  r.Register<AbilityLetsLowerTheTemperatureOnKid>("AbilityLetsLowerTheTemperatureOnKid");
  r.Register<AbilityLookingForSacrifices>("AbilityLookingForSacrifices");
  r.Register<AbilityMadeInChina>("AbilityMadeInChina");
  r.Register<AbilityMasterAmmo>("AbilityMasterAmmo");
  r.Register<AbilityMasterGunsmith>("AbilityMasterGunsmith");
  r.Register<AbilityParkour>("AbilityParkour");
  r.Register<AbilitySlippery>("AbilitySlippery");
  r.Register<AbilitySurviveInstint>("AbilitySurviveInstint");
  r.Register<AmmunitionFields>("AmmunitionFields");
  r.Register<AppleHealFields>("AppleHealFields");
  r.Register<AutoDestructItCanOnlyBeOne>("AutoDestructItCanOnlyBeOne");
  r.Register<AutoInteract>("AutoInteract");
  // The callback is the third argument, so ComponentFlags::None is written out just to reach it.
  // Here it is a static function of the component itself rather than one of the local Clear
  // functions.
  r.Register<CharacterFields>("CharacterFields", ComponentFlags::None, &CharacterFields::OnRemoved);
  r.Register<Collectable>("Collectable");
  r.Register<CollectableAmmoInWeapon>("CollectableAmmoInWeapon");
  r.Register<ControllableWall>("ControllableWall");
  r.Register<EnviromentZone>("EnviromentZone");
  r.Register<HealFields>("HealFields");
  r.Register<IAAgent>("IAAgent");
  r.Register<IABehaviour>("IABehaviour");
  r.Register<InteractCollider>("InteractCollider");
  r.Register<InteractColliderDouble>("InteractColliderDouble");
  // The order goes by character code, where capitals come before small letters:
  // InteractColliderDouble stands before InteractableAutoOpenDoor because "C" sorts before "a". By
  // the same rule InteractablePX precedes InteractablePoc. A new type has to be placed this way,
  // not by an order that ignores case.
  r.Register<InteractableAutoOpenDoor>("InteractableAutoOpenDoor");
  r.Register<InteractableChest>("InteractableChest");
  r.Register<InteractableDoorFields>("InteractableDoorFields");
  r.Register<InteractableDoubleDoorFields>("InteractableDoubleDoorFields");
  r.Register<InteractableFields>("InteractableFields");
  r.Register<InteractableHideoutFields>("InteractableHideoutFields");
  r.Register<InteractableKey>("InteractableKey");
  r.Register<InteractableObstacleFields>("InteractableObstacleFields");
  r.Register<InteractablePX>("InteractablePX", ComponentFlags::None, &ClearPickeds);
  r.Register<InteractablePoc>("InteractablePoc");
  r.Register<InteractablePocSpecial>("InteractablePocSpecial");
  r.Register<InteractablePortalFields>("InteractablePortalFields");
  r.Register<KeyPorter>("KeyPorter");
  r.Register<LootArea>("LootArea");
  r.Register<LootAreaGenerator>("LootAreaGenerator");
  r.Register<Parkour>("Parkour");
  r.Register<PortalHunter>("PortalHunter");
  r.Register<ProjectileFields>("ProjectileFields");
  // The flag and the callback are independent of each other: InteractablePX has a callback without
  // being a singleton, and SingletonPortal is a singleton without a callback.
  r.Register<SingletonChestSetup>("SingletonChestSetup", ComponentFlags::Singleton, &ClearZones);
  r.Register<SingletonGameController>("SingletonGameController", ComponentFlags::Singleton, &ClearWinnerMembers);
  r.Register<SingletonPortal>("SingletonPortal", ComponentFlags::Singleton);
  r.Register<SingletonTeams>("SingletonTeams", ComponentFlags::Singleton, &ClearTeams);
  r.Register<SingletonTracker>("SingletonTracker", ComponentFlags::Singleton, &ClearTrackData);
  r.Register<SpawnComponent>("SpawnComponent");
  r.Register<SpawnPortalComponent>("SpawnPortalComponent");
  r.Register<TutorialPosition>("TutorialPosition");
  r.Register<TutorialTrigger>("TutorialTrigger");
  r.Register<VfxFields>("VfxFields");
  r.Register<VfxTrigger>("VfxTrigger");
  r.Register<WeaponFields>("WeaponFields");
}

}  // namespace ht
