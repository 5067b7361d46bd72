/*
 * Implements the read side of materials and property blocks on maps that are searched by
 * string_view without building a key string. Material values are present once set, while a block's
 * entry may be a bare name, so each class has its own look-up helper.
 */
#include "platform/engine/material.h"

namespace ht {

namespace {
template <class Map>
auto Lookup(const Map& map, std::string_view key) -> std::optional<typename Map::mapped_type> {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}
// A block's entry: a name it holds may have no value yet.
template <class Map>
auto LookupSlot(const Map& map, std::string_view key) -> typename Map::mapped_type {
  // The mapped type is already an optional and is returned as it is. Lookup would wrap it a second
  // time, and a reserved name without a value would look found.
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}
}  // namespace

// The copy has its own property maps and keywords, but its texture handles point to the same
// Texture objects.
std::shared_ptr<Material> Material::Instantiate(const Material& original) {
  auto copy = std::make_shared<Material>(original);
  copy->name = original.name + " (Instance)";
  return copy;
}

std::optional<float> Material::GetFloat(std::string_view p) const { return Lookup(floats, p); }
std::optional<Color> Material::GetColor(std::string_view p) const { return Lookup(colors, p); }
std::optional<Vector4> Material::GetVector(std::string_view p) const { return Lookup(vectors, p); }
// Texture slots do not count: a name set only through SetTexture gives false.
bool Material::HasProperty(std::string_view p) const {
  return floats.find(p) != floats.end() || colors.find(p) != colors.end() || vectors.find(p) != vectors.end();
}
std::shared_ptr<const Texture> Material::GetTexture(std::string_view p) const {
  auto it = textures.find(p);
  // A slot made by setting only an offset or scale also returns null here.
  return it != textures.end() ? it->second.texture : nullptr;
}
Vector2 Material::GetTextureOffset(std::string_view p) const {
  auto it = textures.find(p);
  return it != textures.end() ? it->second.offset : Vector2{0, 0};
}
Vector2 Material::GetTextureScale(std::string_view p) const {
  auto it = textures.find(p);
  return it != textures.end() ? it->second.scale : Vector2{1, 1};
}
void Material::DisableKeyword(std::string_view keyword) {
  if (auto it = keywords.find(keyword); it != keywords.end()) keywords.erase(it);
}

std::optional<float> MaterialPropertyBlock::GetFloat(std::string_view p) const { return LookupSlot(floats, p); }
std::optional<Color> MaterialPropertyBlock::GetColor(std::string_view p) const { return LookupSlot(colors, p); }
std::optional<Vector4> MaterialPropertyBlock::GetVector(std::string_view p) const { return LookupSlot(vectors, p); }

}  // namespace ht
