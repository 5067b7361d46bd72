// SkinSetupInfo: the data asset of one skin (pack "item", name "SkinSetupInfo" + the id in
// four digits): the materials, optional body mesh and effects that dress a base model.
// Effects and materials are named by their paths in the pack.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/model_library.h"
#include "platform/engine/object.h"

namespace ht {

class CharacterComponents;
class GameObject;
class SkinnedMeshRenderer;
class Transform;

// Layer of objects drawn by the interface camera (menu previews).
inline constexpr int kUiLayer = 5;

struct VfxSetupInfo {
  std::string vfxPrefab;        // path of the effect template; empty: none
  std::string vfxNamePosition;  // the model child that receives the effect
};

struct SkinSetupInfo {
  std::string id;
  int baseCharacterId = 0;
  MaterialRef material, teethMaterial, extraMaterial;
  std::string body;  // replacement body mesh; empty: keep the base model's
  std::vector<VfxSetupInfo> vfxs;
  VfxSetupInfo weapon;  // its position is always "Weapons"
  std::vector<VfxSetupInfo> OnSummonVFX;

  static std::string AssetName(int skinId);  // SkinSetupInfo0007
  // Nothing when the pack holds no such asset.
  static std::optional<SkinSetupInfo> Load(int skinId);
  // The text is read as an integer (callers pass four digits); nothing when it is not one.
  static std::optional<SkinSetupInfo> GetSkinSetupInfoBySkinId(std::string_view id);

  void SetupSkin(SkinnedMeshRenderer& body) const;
  // Instantiates each effect under the descendant of base's parent that carries its
  // position name, appending it to `into` (in its room: the summon effects are made in the
  // middle of a match); entries without a target are skipped. False for an empty list.
  static bool CreateVFX(Transform* base, const std::vector<VfxSetupInfo>& list, std::vector<Ref<GameObject>>& into);
  // A menu preview: the "Item" template of the skin's base under parent, dressed; the
  // model's parts holder (null when the template has none) goes to `components`.
  static GameObject* GetSkin(int skinId, Transform* parent, bool hasAnimation, std::string_view poseName,
                             CharacterComponents** components);
};

}  // namespace ht
