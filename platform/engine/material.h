// Materials: a shader with named float, colour, vector and texture properties (a texture
// with its offset and scale) and local keywords.
// Materials are shared by value handles (std::shared_ptr); a renderer's own copy is made
// with Instantiate, so changing it leaves every other user of the original untouched.
// MaterialPropertyBlock: values one renderer lays over its shared materials without
// copying them. A block keeps every name it has held (or had reserved): a value is absent
// until it is written, and copying a block over it or clearing it only marks its values
// absent, so writing a name it holds again allocates nothing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine/math.h"
#include "platform/engine/shader.h"

namespace ht {

namespace material_detail {
// Sets a named value; a name already there is found without making a key string, so
// writing a value again allocates nothing.
template <class Map, class Value>
void Assign(Map& map, std::string_view name, const Value& value) {
  auto it = map.find(name);
  if (it != map.end()) it->second = value;
  else map.emplace(std::string(name), value);
}
// The entry a block last wrote in one of its maps: a renderer's block is written the same
// name every frame (a character's camera distance), so that name is compared once
// instead of looked for. A map's entries stay where they are until it goes, and a block
// keeps every name it held, so the entry is good while the block keeps its maps: a block
// made or moved from another starts without one, and one moved from loses its own.
template <class Map>
struct LastWritten {
  typename Map::value_type* entry = nullptr;
  LastWritten() = default;
  LastWritten(const LastWritten&) {}
  LastWritten(LastWritten&& other) noexcept { other.entry = nullptr; }
  LastWritten& operator=(const LastWritten&) = delete;
  LastWritten& operator=(LastWritten&& other) noexcept {
    entry = other.entry = nullptr;
    return *this;
  }
};
template <class Map, class Value>
void Assign(Map& map, LastWritten<Map>& last, std::string_view name, const Value& value) {
  if (last.entry == nullptr || last.entry->first != name) {
    auto it = map.find(name);
    if (it == map.end()) it = map.emplace(std::string(name), std::nullopt).first;
    last.entry = &*it;
  }
  last.entry->second = value;
}
// Makes the values of `to` equal to those of `from`. Every name `to` holds stays, its value
// absent where `from` has none, so copying blocks with the same names (or fewer) over it
// allocates nothing; only a name `to` never held is made.
template <class Map>
void AssignKeepingNames(Map& to, const Map& from) {
  auto t = to.begin();
  for (const auto& [name, value] : from) {
    for (; t != to.end() && t->first < name; ++t) t->second.reset();
    if (t != to.end() && t->first == name) {
      t->second = value;
      ++t;
    } else {
      to.emplace_hint(t, name, value);
    }
  }
  for (; t != to.end(); ++t) t->second.reset();
}
template <class Map>
void Reserve(Map& map, std::string_view name) {
  if (map.find(name) == map.end()) map.emplace(std::string(name), std::nullopt);
}
template <class Map>
bool AnySet(const Map& map) {
  for (const auto& entry : map)
    if (entry.second.has_value()) return true;
  return false;
}
}  // namespace material_detail

// A texture as far as materials and sprites care: its name and size in pixels.
struct Texture {
  std::string name;
  int32_t width = 0, height = 0;
};

class Material {
 public:
  explicit Material(std::string materialName, const Shader* materialShader = nullptr)
      : name(std::move(materialName)), shader(materialShader) {}
  static std::shared_ptr<Material> Instantiate(const Material& original);  // name + " (Instance)"

  std::string name;
  const Shader* shader;  // null: the renderer's error shader
  int32_t renderQueue = -1;

  void SetFloat(std::string_view property, float value) { material_detail::Assign(floats, property, value); }
  void SetColor(std::string_view property, Color value) { material_detail::Assign(colors, property, value); }
  void SetVector(std::string_view property, Vector4 value) { material_detail::Assign(vectors, property, value); }
  // nothing when the property was never set
  std::optional<float> GetFloat(std::string_view property) const;
  std::optional<Color> GetColor(std::string_view property) const;
  std::optional<Vector4> GetVector(std::string_view property) const;
  bool HasProperty(std::string_view property) const;

  // Texture slots; a slot's offset starts at (0, 0) and its scale at (1, 1).
  void SetTexture(std::string_view property, std::shared_ptr<const Texture> texture) {
    textures[std::string(property)].texture = std::move(texture);
  }
  void SetTextureOffset(std::string_view property, Vector2 offset) { textures[std::string(property)].offset = offset; }
  void SetTextureScale(std::string_view property, Vector2 scale) { textures[std::string(property)].scale = scale; }
  std::shared_ptr<const Texture> GetTexture(std::string_view property) const;  // none when unset
  Vector2 GetTextureOffset(std::string_view property) const;
  Vector2 GetTextureScale(std::string_view property) const;

  void EnableKeyword(std::string_view keyword) { keywords.emplace(keyword); }
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const { return keywords.find(keyword) != keywords.end(); }

 private:
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, Vector4, std::less<>> vectors;
  struct TextureSlot {
    std::shared_ptr<const Texture> texture;
    Vector2 offset{0, 0};
    Vector2 scale{1, 1};
  };
  std::map<std::string, TextureSlot, std::less<>> textures;
  std::set<std::string, std::less<>> keywords;
};

// How renderers and data assets hold a material.
using MaterialRef = std::shared_ptr<Material>;

class MaterialPropertyBlock {
 public:
  MaterialPropertyBlock() = default;
  MaterialPropertyBlock(const MaterialPropertyBlock&) = default;
  MaterialPropertyBlock(MaterialPropertyBlock&&) = default;
  MaterialPropertyBlock& operator=(MaterialPropertyBlock&&) = default;
  // A renderer's block is written over every frame an effect runs: its names are kept
  // (see AssignKeepingNames).
  MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other) {
    if (this != &other) {
      material_detail::AssignKeepingNames(floats, other.floats);
      material_detail::AssignKeepingNames(colors, other.colors);
      material_detail::AssignKeepingNames(vectors, other.vectors);
    }
    return *this;
  }
  void SetFloat(std::string_view property, float value) { material_detail::Assign(floats, lastFloat, property, value); }
  void SetColor(std::string_view property, Color value) { material_detail::Assign(colors, lastColor, property, value); }
  void SetVector(std::string_view property, Vector4 value) {
    material_detail::Assign(vectors, lastVector, property, value);
  }
  // Room for a value that is written later (in the middle of a fight, say), made now: the
  // value stays absent until then, and writing it allocates nothing. A block copied from
  // this one holds the room too.
  void ReserveFloat(std::string_view property) { material_detail::Reserve(floats, property); }
  void ReserveColor(std::string_view property) { material_detail::Reserve(colors, property); }
  void ReserveVector(std::string_view property) { material_detail::Reserve(vectors, property); }
  std::optional<float> GetFloat(std::string_view property) const;
  std::optional<Color> GetColor(std::string_view property) const;
  std::optional<Vector4> GetVector(std::string_view property) const;
  bool isEmpty() const {
    return !material_detail::AnySet(floats) && !material_detail::AnySet(colors) && !material_detail::AnySet(vectors);
  }
  void Clear() {
    for (auto& entry : floats) entry.second.reset();
    for (auto& entry : colors) entry.second.reset();
    for (auto& entry : vectors) entry.second.reset();
  }

 private:
  std::map<std::string, std::optional<float>, std::less<>> floats;
  std::map<std::string, std::optional<Color>, std::less<>> colors;
  std::map<std::string, std::optional<Vector4>, std::less<>> vectors;
  material_detail::LastWritten<decltype(floats)> lastFloat;
  material_detail::LastWritten<decltype(colors)> lastColor;
  material_detail::LastWritten<decltype(vectors)> lastVector;
};

}  // namespace ht
