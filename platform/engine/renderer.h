// Renderers: the components that draw an object with its materials. Each has a sorting
// layer and an order inside it (used by sprites, particles and UI-bound effects), a
// baked lightmap slot (index -1: none) with the scale and offset of its part of the
// lightmap, and a flag set when static batching took it over.
//
// A renderer that goes keeps its materials list's and mesh name's storage in
// RecycledStorage for the renderers made after it (the pick-ups' views come and go all
// match long): fill a new one's from RecycledStorage<Renderer::Materials>::Take() and
// KeptName.
//
//   sharedMaterials   the assets, shared with every other user
//   material()        this renderer's own copy of the first material, made on first use
//   materialAt(slot)  the same for any slot (a slot given a new shared material is copied
//                     again on its next use)
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

class Renderer : public Component {
 public:
  using Materials = std::vector<std::shared_ptr<Material>>;
  ~Renderer() override;
  Materials sharedMaterials;
  std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  Material* material();  // null when the renderer has no material
  Material* materialAt(size_t slot);  // null when the slot is missing or empty

  int32_t sortingLayerID = 0;  // 0: the default layer
  int32_t sortingOrder = 0;
  int32_t lightmapIndex = -1;
  Vector4 lightmapScaleOffset{1, 1, 0, 0};
  bool isPartOfStaticBatch = false;
  bool allowOcclusionWhenDynamic = true;

  void SetPropertyBlock(const MaterialPropertyBlock& block) { properties = block; }
  const MaterialPropertyBlock& GetPropertyBlock() const { return properties; }
  // The renderer's own block to change in place: what Get, change and Set do, without
  // copying its maps.
  MaterialPropertyBlock& EditPropertyBlock() { return properties; }

 private:
  MaterialPropertyBlock properties;
  std::vector<const Material*> ownCopies;  // per slot: the copy made for it, if any
};

class MeshRenderer : public Renderer {
 public:
  ~MeshRenderer() override;
  std::string meshName;  // the mesh it draws
};
class SkinnedMeshRenderer : public Renderer {
 public:
  ~SkinnedMeshRenderer() override;
  std::string meshName;
  std::vector<std::string> blendShapeNames;  // the mesh's blend shapes, in index order

  int GetBlendShapeIndex(std::string_view name) const;  // -1 when the mesh has none of that name
  // Weights run from 0 to 100 and are clamped there; an index the mesh lacks is ignored.
  void SetBlendShapeWeight(int index, float weight);
  float GetBlendShapeWeight(int index) const;  // 0 for an index the mesh lacks

 private:
  std::vector<float> blendShapeWeights;
};
class SpriteRenderer : public Renderer {
 public:
  std::string spriteName;
  Color color = Color::White();
  bool flipX = false;  // drawn mirrored left to right
};
class ParticleSystemRenderer : public Renderer {};

// Sorting layers by id, in drawing order; id 0 is "Default".
class SortingLayers {
 public:
  static SortingLayers& Current();
  int32_t Add(std::string name);  // the new layer's id
  std::string NameOf(int32_t id) const;  // empty for an unknown id
  int32_t IdOf(std::string_view name) const;  // 0 (the default layer) for an unknown name

 private:
  std::vector<std::string> names{"Default"};
};

}  // namespace ht
