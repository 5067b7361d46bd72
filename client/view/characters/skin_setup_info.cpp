/*
 * Reads a skin's JSON asset from the pack and applies it to a model. Load turns the asset into
 * materials, a body mesh name and effect entries, with defaults for absent fields; SetupSkin puts
 * these on a renderer and creates the effects around it, and GetSkin joins the two for a menu
 * preview. Effects find their place by child name under the parent of the renderer's transform, so
 * the renderer must already sit inside its model.
 */
#include "client/view/characters/skin_setup_info.h"

#include <charconv>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "client/view/characters/character_components.h"
#include "client/view/characters/model_rig.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"

namespace ht {
namespace {

using nlohmann::json;

// An absent key, a value that is not a string and a material the pack lacks all give a null
// reference, which SetupSkin reads as "none" for teeth and extra.
MaterialRef MaterialNamed(const json& asset, const char* key) {
  auto it = asset.find(key);
  if (it == asset.end() || !it->is_string()) return nullptr;
  const auto* m = Resources::Load<MaterialRef>("item/Materials/" + it->get<std::string>());
  return m != nullptr ? *m : nullptr;
}

// The entry must be a JSON object, as value() throws on other kinds; absent keys give empty texts.
VfxSetupInfo ReadVfx(const json& entry) {
  return {entry.value("vfxPrefab", ""), entry.value("vfxNamePosition", "")};
}

std::vector<VfxSetupInfo> ReadVfxList(const json& asset, const char* key) {
  std::vector<VfxSetupInfo> list;
  for (const json& entry : asset.value(key, json::array())) list.push_back(ReadVfx(entry));
  return list;
}

// A walk in place: the summon effects are placed in the middle of a match.
void PlaceOnUiLayer(Transform& t) {
  // The layer belongs to each object alone, so the children have to be visited too.
  t.gameObject()->layer = kUiLayer;
  for (int i = 0; i < t.childCount(); ++i) PlaceOnUiLayer(*t.GetChild(i));
}

void PlaceOnUiLayerIfParentIs(GameObject* created, const Transform& parent) {
  if (parent.gameObject()->layer == kUiLayer) PlaceOnUiLayer(created->transform());
}

}  // namespace

std::string SkinSetupInfo::AssetName(int skinId) { return fmt::format("SkinSetupInfo{:04d}", skinId); }

std::optional<SkinSetupInfo> SkinSetupInfo::Load(int skinId) {
  const json* asset = Resources::Load<json>("item/" + AssetName(skinId));
  if (asset == nullptr || !asset->is_object()) return std::nullopt;
  SkinSetupInfo s;
  s.id = asset->value("id", fmt::format("{:04d}", skinId));
  s.baseCharacterId = asset->value("baseCharacterId", 0);
  s.material = MaterialNamed(*asset, "material");
  s.teethMaterial = MaterialNamed(*asset, "teethMaterial");
  s.extraMaterial = MaterialNamed(*asset, "extraMaterial");
  s.body = asset->value("body", "");
  s.vfxs = ReadVfxList(*asset, "vfxs");
  if (auto w = asset->find("weapon"); w != asset->end()) s.weapon = ReadVfx(*w);
  // Set after the read, which would otherwise leave the asset's own position name or none.
  s.weapon.vfxNamePosition = "Weapons";
  s.OnSummonVFX = ReadVfxList(*asset, "OnSummonVFX");
  return s;
}

std::optional<SkinSetupInfo> SkinSetupInfo::GetSkinSetupInfoBySkinId(std::string_view id) {
  int value = 0;
  auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  // from_chars stops at the first non-digit without an error, so the end is compared too: "0007"
  // gives 7, while "12a" is refused.
  if (error != std::errc() || end != id.data() + id.size()) return std::nullopt;
  return Load(value);
}

void SkinSetupInfo::SetupSkin(SkinnedMeshRenderer& renderer) const {
  if (!body.empty()) renderer.meshName = body;
  // Teeth are used only beside an extra material; without one the renderer gets the main material
  // alone.
  if (extraMaterial && teethMaterial)
    renderer.sharedMaterials = {material, teethMaterial, extraMaterial};
  else if (extraMaterial)
    renderer.sharedMaterials = {material, extraMaterial};
  else
    renderer.sharedMaterials = {material};
  std::vector<Ref<GameObject>> effects;  // they live with the model: not kept here
  CreateVFX(&renderer.transform(), vfxs, effects);
  Transform* parent = renderer.transform().parent();
  Transform* point = parent != nullptr ? parent->FindDeep(weapon.vfxNamePosition) : nullptr;
  if (point != nullptr && !weapon.vfxPrefab.empty())
    if (GameObject* created = Resources::Instantiate(weapon.vfxPrefab, point))
      PlaceOnUiLayerIfParentIs(created, *point);
}

bool SkinSetupInfo::CreateVFX(Transform* base, const std::vector<VfxSetupInfo>& list, std::vector<Ref<GameObject>>& into) {
  if (list.empty()) return false;
  for (const VfxSetupInfo& entry : list) {
    if (base == nullptr || base->parent() == nullptr) continue;
    Transform* point = base->parent()->FindDeep(entry.vfxNamePosition);
    if (point == nullptr) continue;
    GameObject* effect = Resources::Instantiate(entry.vfxPrefab, point);
    if (effect == nullptr) continue;
    // Drops the seven characters of the clone mark, so the effect carries its template's plain
    // name.
    if (auto clone = effect->name.find("(Clone)"); clone != std::string::npos) effect->name.erase(clone, 7);
    PlaceOnUiLayerIfParentIs(effect, *point);
    into.emplace_back(effect);
  }
  // True even when every entry was skipped: it tells that there was a list, not that an effect was
  // made.
  return true;
}

GameObject* SkinSetupInfo::GetSkin(int skinId, Transform* parent, bool hasAnimation, std::string_view poseName,
                                   CharacterComponents** components) {
  auto skin = Load(skinId);
  if (!skin) return nullptr;
  GameObject* model = Resources::Instantiate("item/Item" + std::to_string(skin->baseCharacterId), parent);
  if (model == nullptr) return nullptr;
  CharacterComponents* parts = CharacterComponents::Attach(*model);
  // Written before the null test, so a template without parts reports null; the earlier returns
  // leave the caller's variable untouched.
  if (components != nullptr) *components = parts;
  if (parts != nullptr) {
    if (parts->body != nullptr) skin->SetupSkin(*parts->body);
    if (hasAnimation) {
      // The pose is written before Initialize runs, as the builds elsewhere also set up the
      // handler first.
      parts->animationHandler->animatorBools[std::string(poseName)] = true;
      parts->animationHandler->animatorFloats["idleShop"] = 3;
    }
    parts->animationHandler->Initialize();
  }
  return model;
}

}  // namespace ht
