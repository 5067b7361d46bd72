/*
 * Builds the game's content from the data folder and turns it into startable matches.
 * LoadGameContent adds the catalogues, lets SetupReader turn the match set-up file into a
 * GameExtraData record with its controllers and prototypes, then loads the maps that refer to that
 * record. Problems are collected in the content's error list so one run can report many of them.
 * PrepareMatch checks a request and writes it into the one set-up asset shared by all matches on
 * that content, so a prepared match must be installed before the next one is prepared.
 */
#include "simulation/model/json/game_content.h"
#include "platform/simengine/json_text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/io/prototype_readers.h"
#include "simulation/model/json/game_info_json.h"
#include "simulation/model/json/prototype_readers.h"

namespace ht {

using nlohmann::json;

namespace {

// The controller's name is appended, so "kid" is stored under setup/controllers/kid.
constexpr const char* kControllerAssetPrefix = "setup/controllers/";

bool ReadText(const std::string& path, std::string& out) {
  // Binary mode keeps the bytes as they are on every platform. An empty file still returns true
  // with empty text and is turned down later by the JSON parser.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

std::string WithoutSuffix(const std::string& path, const std::string& suffix) {
  // The strict comparison keeps a path that consists of the suffix alone from becoming empty.
  // "maps/a.map.json" without ".map.json" gives "maps/a".
  if (path.size() > suffix.size() && path.ends_with(suffix))
    return path.substr(0, path.size() - suffix.size());
  return path;
}

// Reads match_setup.json into the set-up record and the content's assets.
class SetupReader {
 public:
  // The reader keeps a reference to the content and a pointer to its error list, so the content
  // must outlive it and stay in place.
  SetupReader(GameContent& content, const std::string& dataRoot)
      : content_(content), dataRoot_(dataRoot) {
    ctx_.file = kMatchSetupFile;
    ctx_.errors = &content.errors;
  }

  void Read(const json& j, GameExtraData& setup) {
    Element("");
    if (!j.is_object()) {
      ctx_.Error("expected an object");
      return;
    }
    // "maps" is accepted here but read later through MapFiles, once the set-up asset that the maps
    // refer to has been added.
    ctx_.CheckFields(j, {"about", "layers", "layerMasks", "controllers", "jump", "prototypes", "maps"});
    // Layers come first: the masks and the controllers' layerMask look names up in layers_, which
    // would still be empty otherwise.
    ReadLayers(Field(j, "layers"));
    ReadMasks(Field(j, "layerMasks"), setup.layerSetup);
    ReadControllers(Field(j, "controllers"), setup);
    ReadJump(Field(j, "jump"), setup);
    ReadPrototypes(Field(j, "prototypes"), setup);
  }

  // The map files, indexed like the catalogue's listMaps.
  std::vector<std::string> MapFiles(const json& j, size_t catalogueMaps) {
    std::vector<std::string> files;
    Element("maps");
    const json& maps = Field(j, "maps");
    if (!maps.is_array()) {
      ctx_.Error("expected an array of map files, indexed like the catalogue's listMaps");
      return files;
    }
    // A wrong count is reported but the entries are still read, so the caller has to bound its
    // loop by both sizes.
    if (maps.size() != catalogueMaps)
      ctx_.Error("names " + std::to_string(maps.size()) + " maps but the catalogue lists " +
                 std::to_string(catalogueMaps));
    // Each entry yields exactly one element, empty for null or a bad path, so positions keep
    // matching: ["a", null, "b"] leaves "b" at index 2.
    for (size_t i = 0; i < maps.size(); ++i) {
      Element("maps[" + std::to_string(i) + "]");
      std::string path;
      if (maps[i].is_null()) {
        files.emplace_back();
      } else if (ReadPath(maps[i], path)) {
        files.push_back(path);
      } else {
        files.emplace_back();
      }
    }
    return files;
  }

  const PrototypeReaderRegistry& Readers() const { return GameReaders(); }

 private:
  // Gives a null value for an absent field or a non-object parent, so callers can look fields up
  // without exceptions. An absent field and an explicit null therefore look the same. The result
  // refers into j, which must stay alive.
  static const json& Field(const json& j, const char* name) {
    // Static so that the returned reference stays valid after the call.
    static const json kNull;
    if (!j.is_object()) return kNull;
    auto it = j.find(name);
    return it == j.end() ? kNull : *it;
  }

  // The element is the place named by later errors and stays set until the next call, so it has to
  // be moved before each new part is checked.
  void Element(const std::string& e) { ctx_.element = e; }

  void Missing(const char* what) { ctx_.Error(std::string("\"") + what + "\" is missing"); }

  // A path inside the data folder: relative, without "..".
  bool ReadPath(const json& v, std::string& out) {
    if (!v.is_string() || v.get<std::string>().empty()) {
      ctx_.Error("expected a file path relative to the data folder");
      return false;
    }
    const std::filesystem::path p(v.get<std::string>());
    // The root name is tested as well because a Windows path such as "C:maps" is not absolute yet
    // still leaves the data folder.
    bool escapes = p.is_absolute() || p.has_root_name();
    // Compares whole path parts, so "a..b" is allowed while "maps/../x" is refused even though it
    // would end up inside the folder.
    for (const auto& part : p) escapes = escapes || part == "..";
    if (escapes) {
      ctx_.Error("\"" + p.string() + "\" must stay inside the data folder");
      return false;
    }
    // Forward slashes on every platform keep asset paths and the prototype cache keys the same
    // everywhere.
    out = p.generic_string();
    return true;
  }

  void ReadLayers(const json& j) {
    Element("layers");
    if (j.is_null()) return Missing("layers");
    if (!j.is_object()) return ctx_.Error("expected an object of layer name to number");
    // Reverse table used only to find two names claiming one number.
    std::map<int32_t, std::string> byNumber;
    for (auto it = j.begin(); it != j.end(); ++it) {
      Element("layers." + it.key());
      // A layer is written either as a plain number or as an object with "number" and "use"; both
      // forms end up in the one check below. An object without "number" yields null and fails it.
      const json* number = &it.value();
      if (it.value().is_object()) {
        ctx_.CheckFields(it.value(), {"number", "use"});
        number = &Field(it.value(), "number");
      }
      // The limit is 31 because each layer becomes one bit of a 32-bit mask. The value is read as
      // 64 bits so that a large number is refused instead of being cut down into the range.
      if (!number->is_number_integer() || number->get<int64_t>() < 0 || number->get<int64_t>() > 31) {
        ctx_.Error("layer number must be a whole number from 0 to 31");
        continue;
      }
      const int32_t n = number->get<int32_t>();
      if (auto taken = byNumber.find(n); taken != byNumber.end()) {
        ctx_.Error("layer " + std::to_string(n) + " is already \"" + taken->second + "\"");
        // The first name keeps the number. The JSON object iterates in key order, so with "b": 3
        // and "a": 3 it is "a" that stays, and a mask naming "b" then reports an unknown layer
        // too.
        continue;
      }
      byNumber[n] = it.key();
      layers_[it.key()] = n;
    }
  }

  // A list of layer names (or numbers) as a 32-bit mask.
  bool ReadMask(const json& v, int32_t& out) {
    if (!v.is_array()) {
      ctx_.Error("expected a list of layer names");
      return false;
    }
    // Unsigned, so that setting bit 31 is an ordinary shift; the result then turns negative when
    // stored as int32_t. A layer numbered 3 together with a plain 5 gives 8 + 32 = 40.
    uint32_t mask = 0;
    bool ok = true;
    for (const json& e : v) {
      if (e.is_string()) {
        auto it = layers_.find(e.get<std::string>());
        if (it == layers_.end()) {
          ctx_.Error("no layer named \"" + e.get<std::string>() + "\"");
          ok = false;
          continue;
        }
        mask |= 1u << it->second;
      } else if (e.is_number_integer() && e.get<int64_t>() >= 0 && e.get<int64_t>() <= 31) {
        mask |= 1u << e.get<int32_t>();
      } else {
        ctx_.Error("a layer is a name or a number from 0 to 31");
        ok = false;
      }
    }
    // Written even when some entries failed, holding the bits of the good ones; the return value
    // and the recorded errors tell the difference. A value that is not a list leaves the output
    // untouched.
    out = int32_t(mask);
    return ok;
  }

  void ReadMasks(const json& j, LayerSetup& out) {
    Element("layerMasks");
    if (j.is_null()) return Missing("layerMasks");
    if (!ctx_.CheckFields(j, {"about", "cameraFollowMask", "interactableItemsFloorMask", "interactableRayHit",
                              "autoAimLayermask", "seePlayerLayermask", "movementLayermask",
                              "jumpLayermask", "bulletLayermask", "sprayLayermask",
                              "checkChestLayermask"}))
      return;
    // Ties each JSON name to its field. A new mask needs an entry here as well as in the list of
    // accepted names above.
    const std::pair<const char*, int32_t*> masks[] = {
        {"cameraFollowMask", &out.cameraFollowMask},
        {"interactableItemsFloorMask", &out.interactableItemsFloorMask},
        {"interactableRayHit", &out.interactableRayHit},
        {"autoAimLayermask", &out.autoAimLayermask},
        {"seePlayerLayermask", &out.seePlayerLayermask},
        {"movementLayermask", &out.movementLayermask},
        {"jumpLayermask", &out.jumpLayermask},
        {"bulletLayermask", &out.bulletLayermask},
        {"sprayLayermask", &out.sprayLayermask},
        {"checkChestLayermask", &out.checkChestLayermask},
    };
    for (const auto& [name, field] : masks) {
      Element(std::string("layerMasks.") + name);
      const json& v = Field(j, name);
      // A missing mask is reported and leaves its field as it was, and the loop goes on so that
      // all missing masks show up in one run.
      if (v.is_null()) {
        Missing(name);
        continue;
      }
      ReadMask(v, *field);
    }
  }

  CharacterController3DConfigRef ReadController(const json& j, const std::string& name) {
    Element("controllers." + name);
    if (j.is_null()) {
      Missing(name.c_str());
      return {};
    }
    if (!ctx_.CheckFields(j, {"gravity", "maxSpeed", "acceleration", "braking", "maxSlope",
                              "maxSlopeSpeed", "radius", "height", "groundSnap", "layerMask"}))
      return {};
    // The error count is taken before the fields are read and compared afterwards, so that any
    // error in between, including one from the mask, drops the whole controller.
    const size_t errorsBefore = content_.errors.size();
    auto config = std::make_shared<CharacterController3DConfig>();
    // A default-built config supplies the fallback for each field passed to the readers below.
    const CharacterController3DConfig d;
    config->gravity = ctx_.ReadVector3(j, "gravity", d.gravity);
    config->maxSpeed = ctx_.ReadFP(j, "maxSpeed", d.maxSpeed);
    config->acceleration = ctx_.ReadFP(j, "acceleration", d.acceleration);
    config->braking = ctx_.ReadFP(j, "braking", d.braking);
    config->maxSlope = ctx_.ReadFP(j, "maxSlope", d.maxSlope);
    config->maxSlopeSpeed = ctx_.ReadFP(j, "maxSlopeSpeed", d.maxSlopeSpeed);
    config->radius = ctx_.ReadFP(j, "radius", d.radius);
    config->height = ctx_.ReadFP(j, "height", d.height);
    config->groundSnap = ctx_.ReadFP(j, "groundSnap", d.groundSnap);
    // The layer mask is optional: when absent the config keeps its built-in mask and no error is
    // added.
    if (const json& mask = Field(j, "layerMask"); !mask.is_null()) {
      Element("controllers." + name + ".layerMask");
      ReadMask(mask, config->layerMask);
      // Points errors back at the controller, since the radius and height check below is not about
      // the mask.
      Element("controllers." + name);
    }
    if (config->radius <= fp::Zero || config->height < config->radius)
      ctx_.Error("radius must be above 0 and height at least the radius");
    if (content_.errors.size() != errorsBefore) return {};
    config->path = kControllerAssetPrefix + name;
    if (!content_.assets.Add(config)) {
      ctx_.Error("asset path " + config->path + " is already taken");
      return {};
    }
    // The id is taken only after Add has accepted the config under its path.
    return CharacterController3DConfigRef{config->id};
  }

  void ReadControllers(const json& j, GameExtraData& setup) {
    Element("controllers");
    if (j.is_null()) return Missing("controllers");
    if (!ctx_.CheckFields(j, {"kid", "horror", "agent"})) return;
    // The JSON names differ from the fields: "kid" fills the character's config and "horror" the
    // boss's.
    setup.CharacterControllerConfig = ReadController(Field(j, "kid"), "kid");
    setup.BossControllerConfig = ReadController(Field(j, "horror"), "horror");
    setup.AgentControllerConfig = ReadController(Field(j, "agent"), "agent");
  }

  void ReadJump(const json& j, GameExtraData& setup) {
    Element("jump");
    if (j.is_null()) return Missing("jump");
    if (!ctx_.CheckFields(j, {"about", "duration", "curve"})) return;
    if (Field(j, "duration").is_null()) Missing("duration");
    setup.jumpDuration = ctx_.ReadFP(j, "duration");
    // The null test keeps an absent duration from being reported twice, once as missing and once
    // as not above 0.
    if (!Field(j, "duration").is_null() && setup.jumpDuration <= fp::Zero)
      ctx_.Error("duration must be above 0");
    const json& curve = Field(j, "curve");
    if (!curve.is_array() || curve.empty()) {
      ctx_.Error("\"curve\" must be a non-empty list of keys");
      return;
    }
    // Drops any keys the record already holds, so the curve consists of the file's keys alone.
    setup.jumpCurve.keys.clear();
    for (size_t i = 0; i < curve.size(); ++i) {
      Element("jump.curve[" + std::to_string(i) + "]");
      if (!ctx_.CheckFields(curve[i], {"time", "value", "inTangent", "outTangent"})) continue;
      FPAnimationCurveKey key;
      key.time = ctx_.ReadFP(curve[i], "time");
      key.value = ctx_.ReadFP(curve[i], "value");
      key.inTangent = ctx_.ReadFP(curve[i], "inTangent");
      key.outTangent = ctx_.ReadFP(curve[i], "outTangent");
      // Equal times are refused too. A key out of order is still appended and becomes the next
      // one's reference: for times 0, 5, 3, 4 only the 3 is reported.
      if (!setup.jumpCurve.keys.empty() && key.time <= setup.jumpCurve.keys.back().time)
        ctx_.Error("key times must rise");
      setup.jumpCurve.keys.push_back(key);
    }
  }

  // Loads a prototype file once (several roles may name the same file).
  EntityPrototypeRef Prototype(const json& v, const std::string& element, bool allowNone) {
    Element(element);
    if (v.is_null()) {
      if (!allowNone) ctx_.Error("an entity prototype file is needed");
      return {};
    }
    std::string rel;
    if (!ReadPath(v, rel)) return {};
    // The cache also holds failed loads as empty references, so a broken file named by several
    // roles reports its load errors once.
    if (auto it = prototypes_.find(rel); it != prototypes_.end()) return it->second;
    PrototypeLoadResult loaded = LoadEntityPrototypeFile(dataRoot_ + "/" + rel, GameReaders());
    for (auto& e : loaded.errors) content_.errors.push_back(std::move(e));
    EntityPrototypeRef ref;
    if (loaded.prototype) {
      // The id is cleared and the path set from the relative file name before Add, e.g.
      // "items/key.json" becomes "items/key"; the reference then takes the id the asset has after
      // Add.
      loaded.prototype->id = 0;
      loaded.prototype->path = WithoutSuffix(rel, ".json");
      if (content_.assets.Add(loaded.prototype))
        ref = EntityPrototypeRef{loaded.prototype->id};
      else
        ctx_.Error("asset path " + loaded.prototype->path + " is already taken");
    }
    prototypes_[rel] = ref;
    return ref;
  }

  void ReadPrototypes(const json& j, GameExtraData& setup) {
    Element("prototypes");
    if (j.is_null()) return Missing("prototypes");
    if (!ctx_.CheckFields(j, {"character", "agent", "portal", "pieceOfCostume", "healItem",
                              "tessalyHealApple", "heals", "blueKey", "pinkKey", "weapons"}))
      return;
    const std::string p = "prototypes.";
    // For these roles false means that null is an error; the reference then stays empty and
    // reading continues with the next role.
    setup.prototypeCharacter = Prototype(Field(j, "character"), p + "character", false);
    setup.prototypeAgent = Prototype(Field(j, "agent"), p + "agent", false);
    setup.portal = Prototype(Field(j, "portal"), p + "portal", false);
    setup.InteractablePocPrototypeRef = Prototype(Field(j, "pieceOfCostume"), p + "pieceOfCostume", false);
    setup.healItem = Prototype(Field(j, "healItem"), p + "healItem", false);
    setup.tessalyHealApple = Prototype(Field(j, "tessalyHealApple"), p + "tessalyHealApple", false);
    setup.blueKeyPrototypeRef = Prototype(Field(j, "blueKey"), p + "blueKey", false);
    setup.pinkKeyPrototypeRef = Prototype(Field(j, "pinkKey"), p + "pinkKey", false);

    setup.healList.clear();
    const json& heals = Field(j, "heals");
    Element(p + "heals");
    if (!heals.is_array()) {
      ctx_.Error("expected a list of heal pickup files, indexed by heal id");
    } else {
      // A reference is appended even when its file failed, because the position is the heal id and
      // skipping one would shift all later ids.
      for (size_t i = 0; i < heals.size(); ++i)
        setup.healList.push_back(Prototype(heals[i], p + "heals[" + std::to_string(i) + "]", false));
    }

    setup.weaponList.clear();
    const json& weapons = Field(j, "weapons");
    Element(p + "weapons");
    if (!weapons.is_array()) {
      ctx_.Error("expected a list of weapon prototypes, indexed by weapon id");
      return;
    }
    for (size_t i = 0; i < weapons.size(); ++i) {
      const std::string e = p + "weapons[" + std::to_string(i) + "]";
      // Set again for each weapon, since the Prototype calls of the previous one moved the error
      // location to its files.
      Element(e);
      WeaponPrototypes w;
      if (ctx_.CheckFields(weapons[i], {"about", "pickup", "ammo", "projectile"})) {
        // A weapon that never lies on the floor (the melee weapon) names none.
        w.InteractableWeaponPrototypeRef = Prototype(Field(weapons[i], "pickup"), e + ".pickup", true);
        w.InteractableAmmoPrototypeRef = Prototype(Field(weapons[i], "ammo"), e + ".ammo", true);
        w.ProjectilePrototypeRef = Prototype(Field(weapons[i], "projectile"), e + ".projectile", true);
      }
      // Appended even when the entry was rejected, as an empty record, so that the index remains
      // the weapon id.
      setup.weaponList.push_back(w);
    }
  }

  GameContent& content_;
  std::string dataRoot_;
  PrototypeReadContext ctx_;
  // Layer name to number, filled by ReadLayers and read by ReadMask.
  std::map<std::string, int32_t> layers_;
  // Loaded prototypes by their path relative to the data folder.
  std::map<std::string, EntityPrototypeRef> prototypes_;
};

// Weapon and heal lists are matched to the catalogue by index, so their lengths must agree. One
// set-up serves both the normal and the tutorial catalogue, hence a clean load needs the same
// counts in both.
void CheckAgainstCatalogue(const GameExtraData& setup, const GameInfoData& info, const char* which,
                           std::vector<std::string>& errors) {
  const std::string at = std::string(kMatchSetupFile) + ": prototypes.";
  if (setup.weaponList.size() != info.listWeapons.size())
    errors.push_back(at + "weapons: " + std::to_string(setup.weaponList.size()) +
                     " entries, but the " + which + " catalogue lists " +
                     std::to_string(info.listWeapons.size()) + " weapons");
  if (setup.healList.size() != info.listHealItems.size())
    errors.push_back(at + "heals: " + std::to_string(setup.healList.size()) + " entries, but the " +
                     which + " catalogue lists " + std::to_string(info.listHealItems.size()) +
                     " heal items");
}

const GameInfoData* CatalogueAt(const AssetDatabase& assets, const char* path) {
  // Gives null both when nothing is stored under the path and when the asset there is of another
  // type. The result points into the asset and is not owned by the caller.
  const auto* asset = dynamic_cast<const GameInfoDataAsset*>(assets.FindByPath(path));
  return asset ? &asset->Settings : nullptr;
}

}  // namespace

const GameInfoData* GameContent::Catalogue(GameExtraData::GameMode mode) const {
  // Every mode except the tutorial shares the normal catalogue, which is why asking for Solo below
  // is enough to get it.
  return CatalogueAt(assets, mode == GameExtraData::GameMode::Tutorial ? kGameInfoTutorialAssetPath
                                                                       : kGameInfoAssetPath);
}

GameContent LoadGameContent(const std::string& dataRoot) {
  GameContent content;
  std::string error;
  // A failure here does not stop the load: the set-up is still read so its errors are reported
  // too, and the catalogue pointers below may be null.
  if (!AddBuiltInCatalogueAssets(content.assets, dataRoot, error)) content.errors.push_back(error);
  const GameInfoData* normal = content.Catalogue(GameExtraData::GameMode::Solo);
  const GameInfoData* tutorial = content.Catalogue(GameExtraData::GameMode::Tutorial);

  const std::string setupPath = dataRoot + "/" + kMatchSetupFile;
  std::string text;
  json j;
  if (!ReadText(setupPath, text)) {
    content.errors.push_back(std::string(kMatchSetupFile) + ": cannot read the file");
    return content;
  }
  // Nesting is checked on the raw text, before any JSON value is built from it.
  if (JsonTooDeep(text)) {
    content.errors.push_back(std::string(kMatchSetupFile) + ": not valid JSON: nested too deeply");
    return content;
  }
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    content.errors.push_back(std::string(kMatchSetupFile) + ": not valid JSON: " + e.what());
    return content;
  }

  auto setup = std::make_shared<GameExtraDataAsset>();
  setup->path = kMatchSetupAssetPath;
  // Refers into the shared asset, so the map list written further down, after Add, still reaches
  // content.setup.
  GameExtraData& s = setup->Settings;
  // Ids are derived from the paths, so these references are set whether or not the catalogues were
  // loaded.
  s.gameInfoData = {AssetDatabase::IdFromPath(kGameInfoAssetPath)};
  s.gameInfoTutorialData = {AssetDatabase::IdFromPath(kGameInfoTutorialAssetPath)};
  SetupReader reader(content, dataRoot);
  reader.Read(j, s);
  if (normal) CheckAgainstCatalogue(s, *normal, "normal", content.errors);
  if (tutorial) CheckAgainstCatalogue(s, *tutorial, "tutorial", content.errors);
  // The set-up is added before the maps because each map's userAsset must carry its id.
  if (!content.assets.Add(setup)) {
    content.errors.push_back(std::string(kMatchSetupFile) + ": asset path " + setup->path +
                             " is already taken");
    return content;
  }
  // Stays null on each of the earlier returns; AddMap and PrepareMatch test it to refuse content
  // without a set-up.
  content.setup = setup;

  // Maps: one per catalogue entry; one that is not written yet is only noted.
  const size_t catalogueMaps = normal ? normal->listMaps.size() : 0;
  const std::vector<std::string> files = reader.MapFiles(j, catalogueMaps);
  // One empty reference per catalogue map; an id of 0 is what PrepareMatch later takes as "no map
  // loaded".
  s.listMapAssets.assign(catalogueMaps, MapAssetRef{});
  // Bounded by both sizes because the two lists may differ after a reported mismatch. Without a
  // normal catalogue the count is 0, so the body, which reads normal, does not run.
  for (size_t i = 0; i < catalogueMaps && i < files.size(); ++i) {
    const std::string label =
        "map " + std::to_string(i) + " \"" + normal->listMaps[i].name + "\"";
    if (files[i].empty()) continue;  // already reported by the reader
    const std::string full = dataRoot + "/" + files[i];
    if (!std::filesystem::exists(full)) {
      content.notes.push_back(label + ": " + files[i] + " does not exist yet; skipped");
      continue;
    }
    MapLoadResult loaded = LoadMapFile(full, reader.Readers());
    for (auto& e : loaded.errors) content.errors.push_back(std::move(e));
    if (!loaded.Ok()) continue;
    // A map may leave userAsset empty or name this set-up; any other asset is an error and the
    // map's slot stays empty.
    if (!loaded.map->userAsset.IsNull() && loaded.map->userAsset.id != setup->id) {
      content.errors.push_back(files[i] + ": userAsset: names another asset than " +
                               kMatchSetupAssetPath);
      continue;
    }
    loaded.map->id = 0;
    loaded.map->path = WithoutSuffix(files[i], ".map.json");
    // Fills in the link for maps that left it empty.
    loaded.map->userAsset = AssetRef{setup->id};
    if (!content.assets.Add(loaded.map)) {
      content.errors.push_back(files[i] + ": asset path " + loaded.map->path + " is already taken");
      continue;
    }
    s.listMapAssets[i] = MapAssetRef{loaded.map->id};
  }
  return content;
}

bool AddMap(GameContent& content, int32_t mapIndex, std::shared_ptr<MapAsset> map,
            std::string& error) {
  if (!content.setup || !map) {
    error = "no set-up or no map to add";
    return false;
  }
  std::vector<MapAssetRef>& list = content.setup->Settings.listMapAssets;
  // The sign is tested first, since a negative index cast to size_t would turn into a huge number.
  if (mapIndex < 0 || size_t(mapIndex) >= list.size()) {
    error = "map index " + std::to_string(mapIndex) + " is outside the catalogue's " +
            std::to_string(list.size()) + " maps";
    return false;
  }
  // Overwrites whatever the map named before, without the check that LoadGameContent makes, and
  // stays changed even if Add then refuses the map.
  map->userAsset = AssetRef{content.setup->id};
  if (!content.assets.Add(map)) {
    error = "asset path " + map->path + " is already taken";
    return false;
  }
  // Written only after Add succeeded, so a refused map leaves the slot as it was. An occupied slot
  // is replaced, and the earlier map is not removed from the assets here.
  list[size_t(mapIndex)] = MapAssetRef{map->id};
  return true;
}

void PreparedMatch::Install(Simulation& sim) const {
  // Services go in before SetUpMatch, so that the asset database is already in the context when
  // the match is set up.
  if (services) services->Install(sim.MutableContext());
  // Taken now, before another match prepared on the same content rewrites
  // the set-up asset.
  sim.SetUpMatch();
}

std::unique_ptr<Simulation> PreparedMatch::CreateSimulation(GameDefinition game) const {
  // A match whose preparation failed gives null, so callers must test the result before using it.
  if (!Ok()) return nullptr;
  auto sim = std::make_unique<Simulation>(std::move(game), config);
  Install(*sim);
  return sim;
}

PreparedMatch PrepareMatch(GameContent& content, int32_t mapIndex, GameExtraData::GameMode mode,
                           int32_t totalPlayers, const MatchStartOptions& options) {
  using Mode = GameExtraData::GameMode;
  PreparedMatch out;
  if (!content.setup) {
    out.error = "the content has no match set-up";
    return out;
  }
  // Also catches integers cast to the enum that match none of its values.
  if (mode != Mode::Solo && mode != Mode::Duos && mode != Mode::Private && mode != Mode::Tutorial) {
    out.error = "unknown game mode " + std::to_string(int32_t(mode));
    return out;
  }
  // Works on a copy, so a request refused by any check below leaves the shared set-up untouched.
  GameExtraData next = content.setup->Settings;
  next.gameMode = mode;
  if (mode == Mode::Tutorial) {
    // The tutorial start fixes its own set-up.
    next.idMap = 0;
    // The caller's map index, player count, spawn and bot options are ignored here; the seed and
    // tick rate still apply.
    next.totalPlayers = 1;
    next.doRandomSpawns = false;
    next.enableIA = true;
    next.playersInTeam = 1;
    next.idIASetup = 0;
  } else {
    next.idMap = mapIndex;
    next.totalPlayers = totalPlayers;
    next.doRandomSpawns = options.randomSpawns;
    // Private matches run without bots, so their bot set-up index is not checked further down.
    next.enableIA = mode != Mode::Private;
    next.playersInTeam = mode == Mode::Duos ? 2 : 1;
    next.idIASetup = options.idIASetup;
  }

  const GameInfoData* info = content.Catalogue(mode);
  if (!info) {
    out.error = "the catalogue is not loaded";
    return out;
  }
  // The range comes from the catalogue of the chosen mode and must be checked before listMaps is
  // indexed for the messages and the seat count.
  if (next.idMap < 0 || size_t(next.idMap) >= info->listMaps.size()) {
    out.error = "map " + std::to_string(next.idMap) + " is not in the catalogue (" +
                std::to_string(info->listMaps.size()) + " maps)";
    return out;
  }
  // A separate bound is needed because the asset list was sized by the normal catalogue, while the
  // tutorial has a map list of its own. An id of 0 marks a map that was skipped or failed to load.
  if (size_t(next.idMap) >= next.listMapAssets.size() || next.listMapAssets[size_t(next.idMap)].id == 0 ||
      !content.assets.Get(next.listMapAssets[size_t(next.idMap)])) {
    out.error = "map " + std::to_string(next.idMap) + " \"" + info->listMaps[size_t(next.idMap)].name +
                "\" has no loaded map file";
    return out;
  }
  // The simulation has a seat for each of the map's players (one in the tutorial).
  const int32_t seats = mode == Mode::Tutorial
                            ? 1
                            : std::clamp(info->listMaps[size_t(next.idMap)].maxPlayers, 1, kMaxPlayers);
  // The clamp gives at least one seat, so a map listing 0 players still accepts exactly one.
  if (next.totalPlayers < 1 || next.totalPlayers > seats) {
    out.error = "total players " + std::to_string(next.totalPlayers) + " is outside 1 to " +
                std::to_string(seats) + " for map " + std::to_string(next.idMap);
    return out;
  }
  if (next.enableIA &&
      (next.idIASetup < 0 || size_t(next.idIASetup) >= info->gameplay.aiSetup.size())) {
    out.error = "bot set-up " + std::to_string(next.idIASetup) + " is not in the catalogue (" +
                std::to_string(info->gameplay.aiSetup.size()) + " set-ups)";
    return out;
  }
  if (options.tickRate <= 0) {
    out.error = "tick rate must be above 0";
    return out;
  }

  // The single write to the shared set-up, made only after all checks have passed.
  content.setup->Settings = next;
  out.config.tickRate = options.tickRate;
  // Seats rather than players: with 5 seats and 2 total players the simulation is still configured
  // for 5.
  out.config.playerCount = seats;
  out.config.seed = options.seed;
  out.config.map = AssetRef{next.listMapAssets[size_t(next.idMap)].id};
  out.services = std::make_unique<EngineServices>();
  // A plain pointer into the content, which must therefore stay alive and in place for as long as
  // the services are used.
  out.services->assets = &content.assets;
  return out;
}

}  // namespace ht
