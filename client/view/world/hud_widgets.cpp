/*
 * Looks up widgets by path below a root, supplies their sprites and builds the rich text and clock
 * strings they show. The lookups come in a pair: one answers null for a missing widget, the other
 * throws with its path. The colour and escape helpers append to a caller's string, and the
 * versions that return a string wrap them.
 */
#include "client/view/world/hud_widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "client/foundation/atlas_manager.h"

namespace ht::hud {

GameObject* TryObject(GameObject* root, std::string_view path) {
  if (root == nullptr) return nullptr;
  if (path.empty()) return root;
  Transform* t = root->transform().Find(std::string(path));
  return t != nullptr ? t->gameObject() : nullptr;
}

GameObject* Object(GameObject* root, std::string_view path) {
  GameObject* o = TryObject(root, path);
  if (o == nullptr) throw HudLayoutError("the HUD layout has no widget '" + std::string(path) + "'");
  return o;
}

std::shared_ptr<const Sprite> GetSprite(std::string_view name) {
  if (AtlasManager::instance != nullptr)
    if (auto s = AtlasManager::instance->GetSprite(Structs::AtlasTypes::UI, name)) return s;
  // One stand-in per name, made once: the HUD asks for its icons every frame.
  static std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> standIns;
  if (auto it = standIns.find(name); it != standIns.end()) return it->second;
  auto stand = std::make_shared<Sprite>();
  stand->name = std::string(name);
  return standIns.emplace(stand->name, std::move(stand)).first->second;
}

void SetShown(GameObject* o, bool shown) {
  if (o != nullptr && o->activeSelf() != shown) o->SetActive(shown);
}

namespace {
void AppendEscaped(std::string& out, std::string_view typed) {
  // Inside <noparse> nothing but its own end is a tag; a '<' that starts it is taken
  // as it is, so each '<' goes alone into one.
  for (char c : typed) {
    if (c == '<') out += "<noparse><</noparse>";
    else out += c;
  }
}
void AppendColourHex(std::string& out, Color c) {
  // Clamping first keeps each channel at two digits: 0.5 gives 127.5, rounds to 128 and prints as
  // 80, while 1.7 prints as FF.
  auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  fmt::format_to(std::back_inserter(out), "{:02X}{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}
}  // namespace

std::string EscapeRich(std::string_view typed) {
  std::string out;
  out.reserve(typed.size());
  AppendEscaped(out, typed);
  return out;
}

std::string ColourHex(Color c) {
  std::string out;
  AppendColourHex(out, c);
  return out;
}

std::string BoldColoured(std::string_view typed, Color colour) {
  std::string out;
  AppendBoldColoured(out, typed, colour);
  return out;
}

void AppendBoldColoured(std::string& out, std::string_view typed, Color colour) {
  out += "<b><color=#";
  AppendColourHex(out, colour);
  out += '>';
  AppendEscaped(out, typed);
  out += "</color></b>";
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  // An empty pattern matches at every position, so the loop below would never end.
  if (what.empty()) return text;
  // The search resumes behind the inserted text, so replacing "a" with "aa" ends instead of
  // matching its own output.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string MinutesSeconds(int64_t s) {
  if (s < 0) s = 0;
  return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

const std::string& CountdownText::For(int64_t wholeSeconds) {
  if (wholeSeconds < 0) wholeSeconds = 0;
  // shown_ starts at -1 and the input is at least 0 here, so the first call always builds the
  // text.
  if (wholeSeconds != shown_) {
    text_ = MinutesSeconds(wholeSeconds);
    shown_ = wholeSeconds;
  }
  return text_;
}

}  // namespace ht::hud
