// Materials: a shader with named float, colour, vector and texture properties (a texture
// with its offset and scale) and local keywords.
// Materials are shared by value handles (std::shared_ptr); a renderer's own copy is made
// with Instantiate, so changing it leaves every other user of the original untouched.
// MaterialPropertyBlock: values one renderer lays over its shared materials without
// copying them. A block keeps every name it has held (or had reserved): a value is absent
// until it is written, and copying a block over it or clearing it only marks its values
// absent, so writing a name it holds again allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>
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
// The same, for two maps known to hold the same names: each value goes to its place in
// step, no name compared.
template <class Map>
void CopyValues(Map& to, const Map& from) {
  auto t = to.begin();
  for (const auto& entry : from) (t++)->second = entry.second;
}
// A number no other call returns (never 0): what a block stamps its entries and its
// name sets with.
inline uint64_t FreshStamp() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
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
  // A copy holds the same names (so their sets keep their stamps) in entries of its own.
  MaterialPropertyBlock(const MaterialPropertyBlock& other)
      : floats(other.floats), colors(other.colors), vectors(other.vectors),
        floatNames(other.floatNames), colorNames(other.colorNames), vectorNames(other.vectorNames) {}
  // The entries move along; the block moved from starts afresh (empty).
  MaterialPropertyBlock(MaterialPropertyBlock&& other) noexcept
      : floats(std::move(other.floats)), colors(std::move(other.colors)), vectors(std::move(other.vectors)),
        lastFloat(std::move(other.lastFloat)), lastColor(std::move(other.lastColor)), lastVector(std::move(other.lastVector)),
        floatNames(other.floatNames), colorNames(other.colorNames), vectorNames(other.vectorNames) {
    other.Renew();
  }
  MaterialPropertyBlock& operator=(MaterialPropertyBlock&& other) noexcept {
    if (this == &other) return *this;
    floats = std::move(other.floats);
    colors = std::move(other.colors);
    vectors = std::move(other.vectors);
    lastFloat = std::move(other.lastFloat);
    lastColor = std::move(other.lastColor);
    lastVector = std::move(other.lastVector);
    floatNames = other.floatNames;
    colorNames = other.colorNames;
    vectorNames = other.vectorNames;
    entries = material_detail::FreshStamp();  // its own entries went
    other.Renew();
    return *this;
  }
  // A renderer's block is written over every frame an effect runs: its names are kept
  // (see AssignKeepingNames), and once it holds exactly the names of the block copied
  // over it (the renderers of one model, made room for alike) the values are copied in
  // step.
  MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other) {
    if (this != &other) {
      CopyKeepingNames(floats, floatNames, other.floats, other.floatNames);
      CopyKeepingNames(colors, colorNames, other.colors, other.colorNames);
      CopyKeepingNames(vectors, vectorNames, other.vectors, other.vectorNames);
    }
    return *this;
  }
  void SetFloat(std::string_view property, float value) {
    const size_t held = floats.size();
    material_detail::Assign(floats, lastFloat, property, value);
    NoteNames(floats, held, floatNames);
  }
  void SetColor(std::string_view property, Color value) {
    const size_t held = colors.size();
    material_detail::Assign(colors, lastColor, property, value);
    NoteNames(colors, held, colorNames);
  }
  void SetVector(std::string_view property, Vector4 value) {
    const size_t held = vectors.size();
    material_detail::Assign(vectors, lastVector, property, value);
    NoteNames(vectors, held, vectorNames);
  }
  // A writer's kept place of one property in one block, for a name written there every
  // frame (a character's camera distance on each of its renderers): a write through it
  // finds the value without a look-up while the slot is good, and finds the name (and
  // keeps its place) when it is not: a slot never written, one taken from another block,
  // or one from before this block's entries went (it was moved from, or another block was
  // moved over it). A slot serves one property name.
  template <class V>
  struct Slot {
    uint64_t entries = 0;
    std::optional<V>* value = nullptr;
  };
  void SetFloat(Slot<float>& slot, std::string_view property, float value) {
    Write(floats, floatNames, slot, property, value);
  }
  void SetColor(Slot<Color>& slot, std::string_view property, Color value) {
    Write(colors, colorNames, slot, property, value);
  }
  void SetVector(Slot<Vector4>& slot, std::string_view property, Vector4 value) {
    Write(vectors, vectorNames, slot, property, value);
  }
  // Room for a value that is written later (in the middle of a fight, say), made now: the
  // value stays absent until then, and writing it allocates nothing. A block copied from
  // this one holds the room too.
  void ReserveFloat(std::string_view property) { Reserve(floats, floatNames, property); }
  void ReserveColor(std::string_view property) { Reserve(colors, colorNames, property); }
  void ReserveVector(std::string_view property) { Reserve(vectors, vectorNames, property); }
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
  // Each map's set of names, stamped: two maps with the same stamp hold the same names
  // (a map given a name it did not hold takes a fresh stamp; one made to hold exactly
  // another's names takes that one's). Blocks never drop a name, so a stamp holds until
  // the next name comes.
  uint64_t floatNames = material_detail::FreshStamp();
  uint64_t colorNames = material_detail::FreshStamp();
  uint64_t vectorNames = material_detail::FreshStamp();
  // This block's entries, stamped for the slots taken from it: kept while they stay.
  uint64_t entries = material_detail::FreshStamp();

  // Moved from: empty, with no slot or name set of before.
  void Renew() {
    floatNames = material_detail::FreshStamp();
    colorNames = material_detail::FreshStamp();
    vectorNames = material_detail::FreshStamp();
    entries = material_detail::FreshStamp();
  }
  template <class Map>
  static void NoteNames(const Map& map, size_t held, uint64_t& names) {
    if (map.size() != held) names = material_detail::FreshStamp();
  }
  template <class Map>
  static void Reserve(Map& map, uint64_t& names, std::string_view property) {
    const size_t held = map.size();
    material_detail::Reserve(map, property);
    NoteNames(map, held, names);
  }
  template <class Map>
  static void CopyKeepingNames(Map& to, uint64_t& toNames, const Map& from, uint64_t fromNames) {
    if (toNames == fromNames) {
      material_detail::CopyValues(to, from);
      return;
    }
    const size_t held = to.size();
    material_detail::AssignKeepingNames(to, from);
    // Every name of `from` is in `to` now: the same count is the same names.
    if (to.size() == from.size()) toNames = fromNames;
    else NoteNames(to, held, toNames);
  }
  template <class Map, class V, class Value>
  void Write(Map& map, uint64_t& names, Slot<V>& slot, std::string_view property, const Value& value) {
    if (slot.entries != entries) {
      auto it = map.find(property);
      if (it == map.end()) {
        it = map.emplace(std::string(property), std::nullopt).first;
        names = material_detail::FreshStamp();
      }
      slot = {entries, &it->second};
    }
    *slot.value = value;
  }
};

}  // namespace ht
