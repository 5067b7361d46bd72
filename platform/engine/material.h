// Materials: a shader with named float, colour, vector and texture properties (a texture
// with its offset and scale) and local keywords.
// Materials are shared by value handles (std::shared_ptr); a renderer's own copy is made
// with Instantiate, so changing it leaves every other user of the original untouched.
// MaterialPropertyBlock: values one renderer lays over its shared materials without
// copying them.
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
// Makes `to` equal to `from` while keeping the entries whose names both have: only their
// values are written, so copying a block over one with the same names allocates nothing
// (a map's own assignment makes every key string again).
template <class Map>
void AssignKeepingNames(Map& to, const Map& from) {
  auto t = to.begin();
  auto f = from.begin();
  while (f != from.end()) {
    if (t == to.end() || f->first < t->first) {
      to.emplace_hint(t, *f);
      ++f;
    } else if (t->first < f->first) {
      t = to.erase(t);
    } else {
      t->second = f->second;
      ++t;
      ++f;
    }
  }
  to.erase(t, to.end());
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
  // A renderer's block is written over every frame an effect runs: names both blocks
  // hold are kept (see AssignKeepingNames).
  MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other) {
    if (this != &other) {
      material_detail::AssignKeepingNames(floats, other.floats);
      material_detail::AssignKeepingNames(colors, other.colors);
      material_detail::AssignKeepingNames(vectors, other.vectors);
    }
    return *this;
  }
  void SetFloat(std::string_view property, float value) { material_detail::Assign(floats, property, value); }
  void SetColor(std::string_view property, Color value) { material_detail::Assign(colors, property, value); }
  void SetVector(std::string_view property, Vector4 value) { material_detail::Assign(vectors, property, value); }
  std::optional<float> GetFloat(std::string_view property) const;
  std::optional<Color> GetColor(std::string_view property) const;
  std::optional<Vector4> GetVector(std::string_view property) const;
  bool isEmpty() const { return floats.empty() && colors.empty() && vectors.empty(); }
  void Clear() {
    floats.clear();
    colors.clear();
    vectors.clear();
  }

 private:
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, Vector4, std::less<>> vectors;
};

}  // namespace ht
