/*
 * Turns the JSON asset of an emote item into a checked EmojiInfo. Load finds the asset by its
 * built name and hands it to Read, which takes the fields one by one through small typed helpers.
 * A field of the wrong form throws Malformed, which Load catches, logs and turns into an empty
 * result, so callers see only a value or nothing. Lookup by text id parses the number and ends in
 * the same Load.
 */
#include "client/view/characters/emoji_info.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace ht {
namespace {

using nlohmann::json;

// A type of its own lets Load catch content faults alone; other exceptions pass through it.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fault(const std::string& asset, std::string_view field, std::string_view fault) {
  throw Malformed(fmt::format("{}: \"{}\" {}", asset, field, fault));
}

// An absent field gives an empty text, so callers treat empty and absent alike. An explicit null
// is a fault, because it is not a string.
std::string Text(const json& a, const std::string& asset, const char* field) {
  auto it = a.find(field);
  if (it == a.end()) return {};
  if (!it->is_string()) Fault(asset, field, "must be a text");
  return it->get<std::string>();
}

// A number written as 5.0 is stored as floating point and faults here, while 5 passes.
int Integer(const json& a, const std::string& asset, const char* field, int fallback) {
  auto it = a.find(field);
  if (it == a.end()) return fallback;
  if (!it->is_number_integer()) Fault(asset, field, "must be a whole number");
  return it->get<int>();
}

}  // namespace

// The width is a minimum: 27 gives EmojiInfo0027, and 12345 keeps its five digits.
std::string EmojiInfo::AssetName(int itemId) { return fmt::format("EmojiInfo{:04d}", itemId); }

namespace {
EmojiInfo Read(const json& a, const std::string& name) {
  if (!a.is_object()) throw Malformed(name + ": not an object");
  EmojiInfo info;
  info.id = Text(a, name, "id");
  if (info.id.empty()) Fault(name, "id", "is missing");
  const int type = Integer(a, name, "emojiType", static_cast<int>(GameInfoData::ItemType::Emotes));
  info.emojiType = static_cast<GameInfoData::ItemType>(type);
  info.icon = Text(a, name, "icon");
  if (std::string material = Text(a, name, "graffitiMaterial"); !material.empty()) {
    const auto* found = Resources::Load<MaterialRef>("item/Materials/" + material);
    if (found == nullptr) Fault(name, "graffitiMaterial", fmt::format("names no material \"{}\"", material));
    info.graffitiMaterial = *found;
  }
  if (auto it = a.find("animation"); it != a.end() && !it->is_null()) {
    const json& clip = *it;
    // The order of these tests matters: indexing a const JSON object with a key it lacks is
    // undefined, so contains comes before each lookup.
    if (!clip.is_object() || !clip.contains("name") || !clip["name"].is_string() || !clip.contains("length") ||
        !clip["length"].is_number())
      Fault(name, "animation", "must be { \"name\": text, \"length\": seconds }");
    const float length = clip["length"].get<float>();
    // Written as a negation so that NaN, which fails every comparison, is rejected along with zero
    // and negative lengths.
    if (!(length > 0) || !std::isfinite(length)) Fault(name, "animation", "needs a positive length");
    info.animation = AnimationClip{clip["name"].get<std::string>(), length};
  }
  if (auto it = a.find("loop"); it != a.end()) {
    if (!it->is_boolean()) Fault(name, "loop", "must be true or false");
    info.loop = it->get<bool>();
  }
  info.vfx = Text(a, name, "vfx");
  info.vfxPosition = static_cast<EmojiInfo::VFXBone>(Integer(a, name, "vfxPosition", 0));
  if (std::string face = Text(a, name, "expression"); !face.empty()) {
    bool known = false;
    for (int e = 0; e < BlendShapeFace::kExpressionCount && !known; ++e)
      if (face == ExpressionName(static_cast<BlendShapeFace::Expressions>(e))) {
        info.expression = static_cast<BlendShapeFace::Expressions>(e);
        known = true;
      }
    if (!known) Fault(name, "expression", fmt::format("names no expression \"{}\"", face));
  }
  return info;
}
}  // namespace

std::optional<EmojiInfo> EmojiInfo::Load(int itemId) {
  const std::string name = AssetName(itemId);
  const json* asset = Resources::Load<json>("item/" + name);
  if (asset == nullptr) return std::nullopt;
  try {
    return Read(*asset, name);
  } catch (const Malformed& fault) {
    EngineLog::Error(fault.what());
    return std::nullopt;
  }
}

std::optional<EmojiInfo> EmojiInfo::GetEmojiInfoByEmojiId(std::string_view id) {
  int value = 0;
  auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  // The whole text must be consumed: "0027" gives 27, while "27x" stops early and gives nothing.
  // Empty text and numbers too large for int set the error code.
  if (error != std::errc() || end != id.data() + id.size()) return std::nullopt;
  return Load(value);
}

}  // namespace ht
