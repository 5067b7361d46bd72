/*
 * Gives each renderer private copies of its materials on first use, stores blend shape weights and
 * numbers the sorting layers. Layer ids and blend shape indices are positions in name lists, so
 * lookups scan those lists in order and the first match wins. A renderer that goes hands its
 * emptied list and string to recycled storage.
 */
#include "platform/engine/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/recycled_blocks.h"

namespace ht {

Renderer::~Renderer() {
  // Emptied before it is kept, so the storage holds capacity alone and keeps no material alive.
  sharedMaterials.clear();
  RecycledStorage<Materials>::Keep(std::move(sharedMaterials));
}
MeshRenderer::~MeshRenderer() {
  meshName.clear();
  RecycledStorage<std::string>::Keep(std::move(meshName));
}
SkinnedMeshRenderer::~SkinnedMeshRenderer() {
  meshName.clear();
  RecycledStorage<std::string>::Keep(std::move(meshName));
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(material));
  else
    sharedMaterials[0] = std::move(material);
}

Material* Renderer::material() { return materialAt(0); }

Material* Renderer::materialAt(size_t slot) {
  if (slot >= sharedMaterials.size() || !sharedMaterials[slot]) return nullptr;
  // New entries are null, which never equals the material found in the slot, so a slot's first use
  // makes a copy.
  if (ownCopies.size() < sharedMaterials.size()) ownCopies.resize(sharedMaterials.size(), nullptr);
  // A slot is ours while it still holds the copy we made; anything assigned since is an asset.
  if (ownCopies[slot] != sharedMaterials[slot].get()) {
    // The copy takes the asset's place in the list, so sharedMaterial() returns the copy too from
    // then on.
    sharedMaterials[slot] = Material::Instantiate(*sharedMaterials[slot]);
    ownCopies[slot] = sharedMaterials[slot].get();
  }
  return sharedMaterials[slot].get();
}

SortingLayers& SortingLayers::Current() { return Engine::Current().State<SortingLayers>(); }

int32_t SortingLayers::Add(std::string name) {
  names.push_back(std::move(name));
  return static_cast<int32_t>(names.size()) - 1;
}

std::string SortingLayers::NameOf(int32_t id) const {
  if (id < 0 || id >= static_cast<int32_t>(names.size())) return {};
  return names[id];
}

int32_t SortingLayers::IdOf(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int32_t>(i);
  return 0;
}

int SkinnedMeshRenderer::GetBlendShapeIndex(std::string_view name) const {
  for (size_t i = 0; i < blendShapeNames.size(); ++i)
    if (blendShapeNames[i] == name) return static_cast<int>(i);
  return -1;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (index < 0 || index >= static_cast<int>(blendShapeNames.size())) return;
  if (blendShapeWeights.size() < blendShapeNames.size()) blendShapeWeights.resize(blendShapeNames.size(), 0.f);
  // NaN is replaced first because clamp would let it through; 130 is stored as 100 and -5 as 0.
  blendShapeWeights[index] = std::clamp(std::isnan(weight) ? 0.f : weight, 0.f, 100.f);
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  // The weights list stays empty until the first set, so a shape never set reads as 0.
  if (index < 0 || index >= static_cast<int>(blendShapeWeights.size()) ||
      index >= static_cast<int>(blendShapeNames.size()))
    return 0.f;
  return blendShapeWeights[index];
}

}  // namespace ht
