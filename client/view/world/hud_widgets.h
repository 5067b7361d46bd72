// HudWidgets: what the match HUD's views share to bind and fill their widgets: the
// widget at a path below a panel's root (a missing one is a fault of the layout file,
// thrown with the path), an atlas sprite by name (a stand-in that only carries the name
// when the UI atlas lacks it, so the drawn screen still says what stands there), showing
// and hiding, the rich-text escape that keeps a typed nickname as it was typed, and the
// "mm:ss" clock the HUD shows.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/transform.h"
#include "platform/simengine/fixed_point.h"

namespace ht {

// A fault of the HUD's layout file, as the panel reader reports its own.
struct HudLayoutError : PanelFileError {
  using PanelFileError::PanelFileError;
};

namespace hud {

GameObject* Object(GameObject* root, std::string_view path);
template <class T>
T* Find(GameObject* root, std::string_view path) {
  GameObject* o = Object(root, path);
  T* found = o->GetComponent<T>();
  if (found == nullptr) throw HudLayoutError("the HUD widget '" + std::string(path) + "' lacks its component");
  return found;
}
// Null when the path is missing (optional widgets).
GameObject* TryObject(GameObject* root, std::string_view path);

std::shared_ptr<const Sprite> GetSprite(std::string_view name);
void SetShown(GameObject* o, bool shown);
inline bool Shown(const GameObject* o) { return o != nullptr && o->activeSelf(); }

// The text as typed, inside rich text: every '<' is kept from opening a tag.
std::string EscapeRich(std::string_view typed);
// "<b><color=#RRGGBBAA>text</color></b>" with the text escaped; the second writes it at
// the end of `out` (in its storage: no string of its own).
std::string BoldColoured(std::string_view typed, Color colour);
void AppendBoldColoured(std::string& out, std::string_view typed, Color colour);
std::string ColourHex(Color colour);  // eight hex digits RRGGBBAA
// Every `what` in `text` replaced by `with`.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with);
inline float ToFloat(FP v) { return float(double(v.raw) / 65536.0); }
// a / b as a float; 0 when b is not above 0 (a zero in the catalogue shows an empty bar).
inline float Ratio(FP a, FP b) { return b.raw > 0 ? float(double(a.raw) / double(b.raw)) : 0.0f; }
// Whole seconds as "mm:ss", the minutes whole (an hour and a half reads 90:00).
std::string MinutesSeconds(int64_t wholeSeconds);
// One countdown's MinutesSeconds text, asked every frame but changing once a second:
// made again only when the second changes.
class CountdownText {
 public:
  const std::string& For(int64_t wholeSeconds);

 private:
  int64_t shown_ = -1;
  std::string text_;
};

}  // namespace hud
}  // namespace ht
