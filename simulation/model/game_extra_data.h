// The match set-up record GameExtraData (which map and mode, player counts,
// bot switches, and the prototypes, controller settings, layers and jump
// curve the rules use), the assets that hold it and the catalogue, and
// MasterData, the process-wide holder through which the rules reach both.
//
// The client writes the set-up values into the GameExtraData asset before a
// match; every client derives the same values, so the record is never sent.
// Each simulation owns one MatchSetup (record, catalogue, interactables
// table), built before its first tick, and installs it into MasterData at
// the start of each of its ticks, so two matches in one process never see
// each other's set-up. MasterData keeps the last installed set-up between
// matches: menus keep seeing the last match's catalogue and map.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/simengine/animation_curve.h"
#include "platform/simengine/asset_database.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_signals.h"
#include "simulation/model/game_info_data.h"

namespace ht {

class GameInfoDataAsset;
class GameExtraDataAsset;

// Typed references to the game's own assets (the engine's 64-bit ids).
struct AssetRefGameInfoData {
  uint64_t Id = 0;
  AssetRefT<GameInfoDataAsset> Ref() const { return {Id}; }
  uint32_t Hash() const { return (uint32_t(Id) ^ uint32_t(Id >> 32)) + 2449u; }
  friend bool operator==(AssetRefGameInfoData, AssetRefGameInfoData) = default;
};
struct AssetRefGameExtraData {
  uint64_t Id = 0;
  AssetRefT<GameExtraDataAsset> Ref() const { return {Id}; }
  uint32_t Hash() const { return (uint32_t(Id) ^ uint32_t(Id >> 32)) + 2263u; }
  friend bool operator==(AssetRefGameExtraData, AssetRefGameExtraData) = default;
};
// The engine's text form of an asset reference, "[Asset:<id>]".
std::string ToString(AssetRefGameInfoData r);
std::string ToString(AssetRefGameExtraData r);

// The engine's 32-bit physics layer masks the rules query with.
struct LayerSetup {
  int32_t cameraFollowMask = 0;
  int32_t interactableItemsFloorMask = 0;
  int32_t interactableRayHit = 0;
  int32_t autoAimLayermask = 0;
  int32_t seePlayerLayermask = 0;
  int32_t movementLayermask = 0;
  int32_t jumpLayermask = 0;
  int32_t bulletLayermask = 0;
  int32_t sprayLayermask = 0;
  int32_t checkChestLayermask = 0;
  friend bool operator==(const LayerSetup&, const LayerSetup&) = default;
};

// The entity prototypes of one weapon id.
struct WeaponPrototypes {
  EntityPrototypeRef InteractableWeaponPrototypeRef;
  EntityPrototypeRef InteractableAmmoPrototypeRef;
  EntityPrototypeRef ProjectilePrototypeRef;
  friend bool operator==(const WeaponPrototypes&, const WeaponPrototypes&) = default;
};

struct GameExtraData {
  enum class GameMode : int32_t { Solo = 0, Duos = 1, Private = 2, Tutorial = 3 };

  int32_t idMap = 0;  // index into the catalogue's listMaps and into listMapAssets
  GameMode gameMode = GameMode::Solo;
  int32_t totalPlayers = 0;
  int32_t playersInTeam = 0;  // 2 in duos, 1 otherwise
  int32_t idIASetup = 0;      // index into gameplay.aiSetup
  bool doRandomSpawns = false;
  bool enableIA = false;
  AssetRefGameInfoData gameInfoData;
  AssetRefGameInfoData gameInfoTutorialData;
  std::vector<MapAssetRef> listMapAssets;
  std::vector<WeaponPrototypes> weaponList;  // indexed by weapon id
  EntityPrototypeRef InteractablePocPrototypeRef;
  std::vector<EntityPrototypeRef> healList;  // indexed by heal id
  EntityPrototypeRef healItem;               // heal id 0 from a chest
  EntityPrototypeRef tessalyHealApple;       // heal id 1 from a chest
  EntityPrototypeRef blueKeyPrototypeRef;    // key colours other than 0
  EntityPrototypeRef pinkKeyPrototypeRef;    // key colour 0
  EntityPrototypeRef prototypeCharacter;
  EntityPrototypeRef prototypeAgent;
  CharacterController3DConfigRef CharacterControllerConfig;
  CharacterController3DConfigRef BossControllerConfig;
  CharacterController3DConfigRef AgentControllerConfig;
  LayerSetup layerSetup;
  FPAnimationCurve jumpCurve;  // height over the elapsed fraction of jumpDuration
  FP jumpDuration;
  EntityPrototypeRef portal;

  // Seconds the match start waits for players: the duos value in duos, the
  // solo value in every other mode (read from MasterData's catalogue).
  int32_t WaitStart() const;
};

// The assets that hold the records, in their field Settings.
class GameInfoDataAsset : public AssetBase {
 public:
  GameInfoData Settings;
};
class GameExtraDataAsset : public AssetBase {
 public:
  GameExtraData Settings;
};

// The static data of one match beside its frames: what the rules read
// through MasterData while this match ticks.
struct MatchSetup {
  GameExtraData gameExtraData;
  // Null when the match has no catalogue (before the first match).
  std::shared_ptr<const GameInfoData> gameInfoData;
  // Static collider index -> the interactable entity that owns it.
  std::map<int32_t, EntityRef> interactables;

  // The set-up of a match on `map`: the record is the asset the map names as
  // its user asset, the catalogue its tutorial or normal one by the mode.
  // Null with `error` set when the content does not make one.
  static std::shared_ptr<MatchSetup> FromMap(const AssetDatabase& assets, const MapAsset& map,
                                             std::string& error);
  // The same from a record at hand (tools and tests).
  static std::shared_ptr<MatchSetup> FromRecord(const AssetDatabase& assets,
                                                const GameExtraData& setup, std::string& error);
};

class MasterData {
 public:
  // The installed match's record, catalogue (null before the first match)
  // and interactables table. Writable for the rules' initialisation and for
  // tools and tests; a match's ticks only read the record and catalogue.
  static GameExtraData& gameExtraData() { return Current().gameExtraData; }
  static std::shared_ptr<const GameInfoData>& gameInfoData() { return Current().gameInfoData; }
  static std::map<int32_t, EntityRef>& interactables() { return Current().interactables; }
  // The entity a trigger contact touched: a static collider stands for the
  // interactable that owns it (none when the table has no such collider).
  static EntityRef TouchedEntity(const TriggerInfo3D& info);

  static int32_t currentMap() { return gameExtraData().idMap; }
  // listMaps[idMap] of the catalogue (CatalogueError outside the list); before
  // any match a fresh map record (idMap 0, longGame false).
  static const GameInfoData::Map& CurrentMap();

  // Makes `setup` the one every reader sees (a pointer swap; the holder keeps
  // it alive after its simulation is gone). Null installs an empty set-up.
  static void Install(std::shared_ptr<MatchSetup> setup);
  static const std::shared_ptr<MatchSetup>& Installed();

  // Builds a set-up as MatchSetup::FromMap / FromRecord do and installs it
  // (tools and tests). Returns an empty text on success, else what is
  // missing (and changes nothing).
  static std::string SetUpMatch(const AssetDatabase& assets, const MapAsset& map);
  static std::string SetUpMatch(const AssetDatabase& assets, const GameExtraData& setup);

  // Back to the state before any match (tools and tests; the game never clears it).
  static void Clear();

 private:
  static MatchSetup& Current() {
    if (!installed_) [[unlikely]]
      Install(nullptr);
    return *installed_;
  }
  static inline std::shared_ptr<MatchSetup> holder_;
  static inline MatchSetup* installed_ = nullptr;
};

}  // namespace ht
