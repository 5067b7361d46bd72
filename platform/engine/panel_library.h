// Panels as data. A panel file (JSON, one per panel, under data/ui/) holds the panel's
// widget tree, how it shows and hides, and widget templates that code instantiates by
// name. Loading a file registers the panel as the prefab "UI/Panels/<panel>" (rebuilt
// from the description on each instantiation), its PanelLayout as data under the same
// path, and each template as the prefab "UI/Templates/<name>". Code then binds the
// widgets it needs by their paths below the panel's root ("Window/ButtonOk").
//
//   { "panel": "PanelMain",
//     "transitions": { "show": "Fade", "hide": "Fade", "fadeTime": 0.2, "delayShow": 0,
//                      "deactivateWhenHide": true, "destroyWhenHide": false,
//                      "hideOnClear": false, "handleLastPanel": true,
//                      "fade": "", "punch": "Window", "backgroundFade": "" },
//     "palette": { "TitleAlert": "#ffd24d", ... },
//     "root": { node },
//     "templates": [ node, ... ] }
//
// The palette holds named colours the panel's code picks at run time (a message box's
// title colour per type).
//
// A node: { "name": "ButtonPlay", "anchor": [0.5, 0.2] (or "anchorMin" and "anchorMax"),
//   "pivot": [x, y], "position": [x, y], "size": [w, h], "rotation": degrees, "scale": [x, y],
//   "active": true, "image": { "color": "#rrggbb[aa]", "sprite": "Name", "raycast": true,
//   "fill": 0..1 }, "text": { "text": "..." or "term": "Key", "size": 32, "color": "#fff",
//   "style": "normal|bold|italic|boldItalic", "align": "MiddleCenter", "rich": true },
//   "button": true, "group": { "alpha": 1, "interactable": true, "blocksRaycasts": true },
//   "layout": { "kind": "horizontal|vertical|grid", "spacing": n, "padding": [l, r, t, b],
//   "cell": [w, h], "columns": n }, "mask": true, "children": [ node, ... ] }
// "stretch": true is anchors 0..1 and size 0 (fills the parent). A text's term is looked
// up in the current language whenever the panel is made. Transition paths name nodes
// below the root ("" is the root itself).
//
// Every fault (unknown field, wrong type, number out of range, unknown colour, style or
// path, two siblings of one name, a document nested too deep) throws PanelFileError
// naming the file, the node and the fault; nothing of a refused file is registered.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace ht {

class ResourceRegistry;

struct PanelFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a panel shows and hides, as its file says (the panel base reads it).
struct PanelTransitionSettings {
  enum class Style : int32_t { None = 0, Fade = 1, Punch = 2, Scale = 3 };
  Style show = Style::None;
  Style hide = Style::None;
  float fadeTime = 0;
  float delayShow = 0;
  bool deactivateWhenHide = true;
  bool destroyWhenHide = false;
  bool hideOnClear = false;
  bool handleLastPanel = true;
  std::string fade;            // the node whose canvas group fades; empty: the root
  std::string punch;           // the node that punches and shrinks; empty: the root
  std::string backgroundFade;  // optional background under a punch; empty: none
  bool hasBackgroundFade = false;
};

struct PanelLayout {
  std::string panel;
  PanelTransitionSettings transitions;
  std::map<std::string, Color, std::less<>> palette;
  std::vector<std::string> templates;  // the template names the file added
};

class PanelLibrary {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr const char* kPanelPrefix = "UI/Panels/";
  static constexpr const char* kTemplatePrefix = "UI/Templates/";

  // Reads one file's text; `source` names it in errors. Registers into `into` only when
  // the whole file reads. Returns the panel's name.
  static std::string Register(std::string_view text, ResourceRegistry& into, const std::string& source);
  // Reads without registering (for checks and the fuzz target).
  static PanelLayout Check(std::string_view text, const std::string& source);
  // Every *.json file of a folder, in name order; the first refused file throws.
  static std::vector<std::string> LoadFolder(const std::filesystem::path& folder, ResourceRegistry& into);
};

}  // namespace ht
