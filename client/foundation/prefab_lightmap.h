// Baked lightmap data carried by objects made from templates: a template's renderer loses
// its place in the scene's lightmap when it is instantiated, so the helper puts the slot
// (lightmap 0) and its scale and offset back when enabled. The manager keeps the meshes'
// vertex data the scene was baked with, by mesh name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

class MeshRenderer;

class PrefabLightmapHelper final : public Component {
 public:
  Ref<MeshRenderer> meshRenderer;  // found on the object when missing
  Vector4 lightmapScaleOffset{1, 1, 0, 0};
  // Kept with the object for the editor's preparation; not read at run time.
  std::vector<Vector2> correctUVs;
  std::string meshName;
  std::shared_ptr<Material> originalMaterial, lightmapMaterial;

  void OnEnable() override { SetLightmapUV(); }
  void SetLightmapUV();
  void GetLightmapUV();
  void ClearLightmapData();

 private:
  MeshRenderer* Renderer();
};

class PrefabLightmapManager final : public Component {
 public:
  static inline PrefabLightmapManager* instance = nullptr;
  using MeshDictionary = std::map<std::string, std::vector<Vector3>>;

  MeshDictionary meshDictionary;  // arrives filled with the scene
  std::map<std::shared_ptr<Material>, std::shared_ptr<Material>> materialsDictionary;

  void Awake() override;
  void OnDestroy() override;

  bool CheckKey(const std::string& meshName) const { return meshDictionary.count(meshName) != 0; }
  void AddKey(const std::string& meshName, std::vector<Vector3> vertices) { meshDictionary[meshName] = std::move(vertices); }
  // Throws std::out_of_range when the mesh is not in the map.
  const std::vector<Vector3>& GetKey(const std::string& meshName) const { return meshDictionary.at(meshName); }
  void ClearDictionary() {
    meshDictionary.clear();
    materialsDictionary.clear();
  }
};

}  // namespace ht
