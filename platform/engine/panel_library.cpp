/*
 * Turns JSON panel descriptions into prefabs: the text is checked for nesting, parsed and read
 * into trees of NodeDesc, and each instantiation walks such a tree to add objects and components.
 * Values are validated while they are read, so Fill copies them without checking again, and a
 * fault throws PanelFileError naming the place. Register parses the whole text before it touches
 * the registry; Check runs the same parse and registers nothing. The prefab callbacks share
 * ownership of the const trees, which therefore outlive the parse.
 */
#include "platform/engine/panel_library.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/kept_name.h"
#include "platform/engine/localisation.h"
#include "platform/engine/math.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/ui_layout.h"

namespace ht {
namespace {

using nlohmann::json;

struct ImageDesc {
  Color color = Color::White();
  std::string sprite;
  bool raycast = true;
  // Unset leaves the image's type alone; a value, 0 included, makes it a filled image showing that
  // share.
  std::optional<float> fill;
};

struct TextDesc {
  std::string text;
  // Localisation key. When it is not empty it supplies the label and `text` is not used.
  std::string term;
  float size = 32;
  Color color = Color::White();
  FontStyle style = FontStyle::Normal;
  TextAnchor align = TextAnchor::MiddleCenter;
  bool rich = true;
};

struct GroupDesc {
  float alpha = 1;
  bool interactable = true, blocksRaycasts = true;
};

// One description for all three kinds; `cell` and `columns` are read for each of them but reach
// only the grid.
struct LayoutDesc {
  enum class Kind { Horizontal, Vertical, Grid } kind = Kind::Vertical;
  float spacing = 0;
  RectOffset padding;
  Vector2 cell{100, 100};
  int32_t columns = 0;
};

// One widget of a panel as read from its file; instantiation copies it into objects.
struct NodeDesc {
  // Never empty, without '/', and unique among its siblings; ReadNode refuses anything else.
  std::string name;
  // These initial values double as the fallbacks in ReadNode: a widget giving only its name has
  // both anchors and its pivot at 0.5, 0.5 and a size of 100 by 100.
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{}, size{100, 100};
  float rotation = 0;
  Vector2 scale{1, 1};
  bool active = true;
  std::optional<ImageDesc> image;
  std::optional<TextDesc> text;
  bool button = false, mask = false;
  std::optional<GroupDesc> group;
  std::optional<LayoutDesc> layout;
  std::vector<NodeDesc> children;
};

// Being noreturn, it lets Named end without a return value and lets checks read straight on after
// a failed test.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw PanelFileError(where + ": " + what); }

// Catches misspelt fields, which would otherwise be ignored and leave the default in force:
// "colour" in an image is an error, not a white image. The value must already be known to be an
// object, because key() is not valid on the items of a list.
void OnlyKeys(const json& object, std::initializer_list<const char*> keys, const std::string& where) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    if (std::none_of(keys.begin(), keys.end(), [&key](const char* k) { return key == k; }))
      Fail(where, "unknown field '" + key + "'");
  }
}

const json& Object(const json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "must be an object");
  return value;
}

float Number(const json& v, const std::string& where, const char* key, float lo, float hi) {
  if (!v.is_number()) Fail(where, std::string("'") + key + "' must be a number");
  const double d = v.get<double>();
  // Compared as a double, before narrowing, so a value just outside the range cannot round onto
  // the limit and pass.
  if (!std::isfinite(d) || d < lo || d > hi)
    Fail(where, std::string("'") + key + "' must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
  return static_cast<float>(d);
}

// A missing field gives the fallback, which is not itself range-checked; a field that is present
// must be a number in range, and null does not count as missing.
float NumberField(const json& o, const char* key, float fallback, const std::string& where, float lo = -1e6f,
                  float hi = 1e6f) {
  auto it = o.find(key);
  return it == o.end() ? fallback : Number(*it, where, key, lo, hi);
}

bool BoolField(const json& o, const char* key, bool fallback, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_boolean()) Fail(where, std::string("'") + key + "' must be true or false");
  return it->get<bool>();
}

std::string TextField(const json& o, const char* key, const std::string& where, std::string fallback = {}) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_string()) Fail(where, std::string("'") + key + "' must be a text");
  return it->get<std::string>();
}

// Both numbers share one range, and errors name the field, not which of the two was wrong.
Vector2 PairField(const json& o, const char* key, Vector2 fallback, const std::string& where, float lo = -1e6f,
                  float hi = 1e6f) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_array() || it->size() != 2) Fail(where, std::string("'") + key + "' must be two numbers");
  return {Number((*it)[0], where, key, lo, hi), Number((*it)[1], where, key, lo, hi)};
}

Color ColorField(const json& o, const char* key, Color fallback, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_string()) Fail(where, std::string("'") + key + "' must be a colour text \"#rrggbb[aa]\"");
  auto c = Color::ParseHtml(it->get<std::string>());
  if (!c) Fail(where, "unknown colour '" + it->get<std::string>() + "'");
  return *c;
}

// Looks a text up in a table of names, case included: "bold" is a font style, "Bold" is not. A
// value of another type and an unknown name end in the same error, which lists the accepted names,
// such as "horizontal, vertical, grid".
template <class E, size_t N>
E Named(const json& o, const char* key, E fallback, const std::pair<const char*, E> (&names)[N],
        const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (it->is_string())
    for (const auto& [name, value] : names)
      if (it->get<std::string>() == name) return value;
  std::string known;
  for (const auto& [name, value] : names) known += std::string(known.empty() ? "" : ", ") + name;
  Fail(where, std::string("'") + key + "' must be one of " + known);
}

constexpr std::pair<const char*, FontStyle> kStyles[] = {
    {"normal", FontStyle::Normal}, {"bold", FontStyle::Bold}, {"italic", FontStyle::Italic},
    {"boldItalic", FontStyle::BoldAndItalic}};
constexpr std::pair<const char*, TextAnchor> kAligns[] = {
    {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};
constexpr std::pair<const char*, LayoutDesc::Kind> kLayouts[] = {
    {"horizontal", LayoutDesc::Kind::Horizontal}, {"vertical", LayoutDesc::Kind::Vertical},
    {"grid", LayoutDesc::Kind::Grid}};
// Capitalised, unlike the style and layout names above, and matched that way.
constexpr std::pair<const char*, PanelTransitionSettings::Style> kStylesOfTransition[] = {
    {"None", PanelTransitionSettings::Style::None}, {"Fade", PanelTransitionSettings::Style::Fade},
    {"Punch", PanelTransitionSettings::Style::Punch}, {"Scale", PanelTransitionSettings::Style::Scale}};

// Reads one widget and, through recursion, everything below it. The name is checked first because
// each later error carries the path built from it. Depth is 0 at a root and may reach kMaxDepth
// itself.
NodeDesc ReadNode(const json& node, const std::string& parentWhere, int depth) {
  if (depth > PanelLibrary::kMaxDepth) Fail(parentWhere, "widgets nested too deep");
  if (!node.is_object()) Fail(parentWhere, "every widget must be an object");
  auto n = node.find("name");
  if (n == node.end() || !n->is_string() || n->get<std::string>().empty())
    Fail(parentWhere, "every widget needs a name");
  NodeDesc d;
  d.name = n->get<std::string>();
  // HasPath splits paths at '/', so a name holding one could not be found.
  if (d.name.find('/') != std::string::npos) Fail(parentWhere, "widget name '" + d.name + "' may not hold '/'");
  const std::string where = parentWhere + "/" + d.name;
  OnlyKeys(node, {"name", "anchor", "anchorMin", "anchorMax", "stretch", "pivot", "position", "size", "rotation",
                  "scale", "active", "image", "text", "button", "group", "layout", "mask", "children"},
           where);
  if (node.contains("anchor") && (node.contains("anchorMin") || node.contains("anchorMax") || node.contains("stretch")))
    Fail(where, "'anchor' goes alone, without 'anchorMin', 'anchorMax' or 'stretch'");
  // Sets starting values only. The reads below fall back on them, so "stretch" with "anchorMin":
  // [0, 0.5] keeps anchorMax at 1, 1 and size at 0, 0 while the lower corner moves up to half
  // height.
  if (BoolField(node, "stretch", false, where)) {
    d.anchorMin = {0, 0};
    d.anchorMax = {1, 1};
    d.size = {0, 0};
  }
  const Vector2 anchor = PairField(node, "anchor", {0.5f, 0.5f}, where, 0, 1);
  // The test matters: without it the 0.5, 0.5 fallback would overwrite the corners that "stretch"
  // has just set.
  if (node.contains("anchor")) d.anchorMin = d.anchorMax = anchor;
  d.anchorMin = PairField(node, "anchorMin", d.anchorMin, where, 0, 1);
  d.anchorMax = PairField(node, "anchorMax", d.anchorMax, where, 0, 1);
  // Checked after the fallbacks are merged, so one corner given alone can fail: "anchorMin": [0.8,
  // 0.8] meets the default anchorMax of 0.5, 0.5 and is refused.
  if (d.anchorMin.x > d.anchorMax.x || d.anchorMin.y > d.anchorMax.y) Fail(where, "'anchorMin' lies above 'anchorMax'");
  d.pivot = PairField(node, "pivot", d.pivot, where, 0, 1);
  d.position = PairField(node, "position", d.position, where);
  d.size = PairField(node, "size", d.size, where);
  d.rotation = NumberField(node, "rotation", 0, where, -360, 360);
  d.scale = PairField(node, "scale", d.scale, where, -100, 100);
  d.active = BoolField(node, "active", true, where);
  d.button = BoolField(node, "button", false, where);
  d.mask = BoolField(node, "mask", false, where);
  if (auto it = node.find("image"); it != node.end()) {
    const std::string w = where + " image";
    const json& o = Object(*it, w);
    OnlyKeys(o, {"color", "sprite", "raycast", "fill"}, w);
    ImageDesc image;
    image.color = ColorField(o, "color", image.color, w);
    image.sprite = TextField(o, "sprite", w);
    image.raycast = BoolField(o, "raycast", true, w);
    // Assigned only when the field is there, since an engaged optional is what makes Fill switch
    // the image to the filled type.
    if (o.contains("fill")) image.fill = NumberField(o, "fill", 1, w, 0, 1);
    d.image = image;
  }
  if (auto it = node.find("text"); it != node.end()) {
    const std::string w = where + " text";
    const json& o = Object(*it, w);
    OnlyKeys(o, {"text", "term", "size", "color", "style", "align", "rich"}, w);
    if (o.contains("text") && o.contains("term")) Fail(w, "a label has 'text' or 'term', not both");
    TextDesc text;
    text.text = TextField(o, "text", w);
    text.term = TextField(o, "term", w);
    text.size = NumberField(o, "size", text.size, w, 1, 1000);
    text.color = ColorField(o, "color", text.color, w);
    text.style = Named(o, "style", text.style, kStyles, w);
    text.align = Named(o, "align", text.align, kAligns, w);
    text.rich = BoolField(o, "rich", true, w);
    d.text = text;
  }
  if (d.image && d.text) Fail(where, "a widget is an image or a text, not both (make the label a child)");
  if (auto it = node.find("group"); it != node.end()) {
    const std::string w = where + " group";
    const json& o = Object(*it, w);
    OnlyKeys(o, {"alpha", "interactable", "blocksRaycasts"}, w);
    GroupDesc g;
    g.alpha = NumberField(o, "alpha", 1, w, 0, 1);
    g.interactable = BoolField(o, "interactable", true, w);
    g.blocksRaycasts = BoolField(o, "blocksRaycasts", true, w);
    d.group = g;
  }
  if (auto it = node.find("layout"); it != node.end()) {
    const std::string w = where + " layout";
    const json& o = Object(*it, w);
    OnlyKeys(o, {"kind", "spacing", "padding", "cell", "columns"}, w);
    // Without this test Named would quietly fall back to the vertical kind.
    if (!o.contains("kind")) Fail(w, "needs a 'kind'");
    LayoutDesc l;
    l.kind = Named(o, "kind", l.kind, kLayouts, w);
    l.spacing = NumberField(o, "spacing", 0, w, 0, 10000);
    if (auto p = o.find("padding"); p != o.end()) {
      // The order of the four numbers is the order in which RectOffset is filled below.
      if (!p->is_array() || p->size() != 4) Fail(w, "'padding' must be four numbers (left, right, top, bottom)");
      l.padding = {Number((*p)[0], w, "padding", 0, 10000), Number((*p)[1], w, "padding", 0, 10000),
                   Number((*p)[2], w, "padding", 0, 10000), Number((*p)[3], w, "padding", 0, 10000)};
    }
    l.cell = PairField(o, "cell", l.cell, w, 0, 10000);
    if (auto c = o.find("columns"); c != o.end()) {
      // The integer test refuses 3.0 as well as 2.5, and the range is checked in 64 bits before
      // the value is narrowed.
      if (!c->is_number_integer() || c->get<int64_t>() < 0 || c->get<int64_t>() > 1000)
        Fail(w, "'columns' must be a whole number 0..1000");
      l.columns = static_cast<int32_t>(c->get<int64_t>());
    }
    d.layout = l;
  }
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) Fail(where, "'children' must be a list");
    std::set<std::string> names;
    // Children keep the order of the list, and Fill creates them in that order.
    for (const json& child : *it) {
      NodeDesc c = ReadNode(child, where, depth + 1);
      // Code binds widgets by path; a second sibling of one name could never be reached.
      if (!names.insert(c.name).second) Fail(where, "two children named '" + c.name + "'");
      d.children.push_back(std::move(c));
    }
  }
  return d;
}

// Follows a path from the root, one child name per step: "Body/Icon" looks for Body among the
// root's children, then Icon among Body's. The root's own name is not part of the path. An empty
// path means the root itself and is found; "Body//Icon" is not, because no widget has an empty
// name.
bool HasPath(const NodeDesc& root, std::string_view path) {
  const NodeDesc* at = &root;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    auto it = std::find_if(at->children.begin(), at->children.end(), [&](const NodeDesc& c) { return c.name == step; });
    if (it == at->children.end()) return false;
    at = &*it;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return true;
}

// Needs the finished widget tree, since the three paths it reads are checked against it.
PanelTransitionSettings ReadTransitions(const json& o, const NodeDesc& root, const std::string& source) {
  const std::string w = source + " transitions";
  Object(o, w);
  OnlyKeys(o, {"show", "hide", "fadeTime", "delayShow", "deactivateWhenHide", "destroyWhenHide", "hideOnClear",
               "handleLastPanel", "fade", "punch", "backgroundFade"},
           w);
  PanelTransitionSettings t;
  t.show = Named(o, "show", t.show, kStylesOfTransition, w);
  t.hide = Named(o, "hide", t.hide, kStylesOfTransition, w);
  t.fadeTime = NumberField(o, "fadeTime", 0, w, 0, 60);
  t.delayShow = NumberField(o, "delayShow", 0, w, 0, 60);
  t.deactivateWhenHide = BoolField(o, "deactivateWhenHide", true, w);
  t.destroyWhenHide = BoolField(o, "destroyWhenHide", false, w);
  t.hideOnClear = BoolField(o, "hideOnClear", false, w);
  t.handleLastPanel = BoolField(o, "handleLastPanel", true, w);
  t.fade = TextField(o, "fade", w);
  t.punch = TextField(o, "punch", w);
  // Kept apart from the path, because an empty path is also a valid one: it names the root,
  // whereas a missing field means no background fade was described.
  t.hasBackgroundFade = o.contains("backgroundFade");
  t.backgroundFade = TextField(o, "backgroundFade", w);
  // Fields left out are empty texts and pass, as HasPath accepts the empty path.
  for (const std::string* path : {&t.fade, &t.punch, &t.backgroundFade})
    if (!HasPath(root, *path)) Fail(w, "no widget at '" + *path + "'");
  return t;
}

// Nesting is checked on the bytes before parsing, so a hostile file cannot exhaust the
// stack of the parser or of the readers.
void CheckNesting(std::string_view text, const std::string& source) {
  int depth = 0;
  // Brackets inside strings do not count, so a label such as "[[[" costs no depth. An escaped
  // quote does not end a string, while in "\\" the second backslash uses up the escape and the
  // next quote closes it.
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      // Each widget level costs two brackets, its own object and the "children" list around it.
      // The deepest accepted file needs 2 * kMaxDepth + 5: the document, the template list, the
      // template, its layout and the padding. This limit therefore never refuses what ReadNode
      // would take.
      if (++depth > 2 * PanelLibrary::kMaxDepth + 8) Fail(source, "nested too deep");
    } else if (c == ']' || c == '}') --depth;
  }
}

// Builds one widget onto an object that already exists, then creates and fills its children. It
// only reads the description, so one tree can serve any number of instances.
void Fill(GameObject& object, const NodeDesc& d) {
  auto* rect = object.AddComponent<RectTransform>();
  rect->anchorMin = d.anchorMin;
  rect->anchorMax = d.anchorMax;
  rect->pivot = d.pivot;
  rect->anchoredPosition = d.position;
  rect->sizeDelta = d.size;
  // Widgets are flat: z keeps a scale of 1, and rotation is about z alone.
  object.transform().SetLocalScale({d.scale.x, d.scale.y, 1});
  if (d.rotation != 0) object.transform().SetLocalRotation(Quaternion::Euler(0, 0, d.rotation));
  if (d.image) {
    auto* image = object.AddComponent<Image>();
    image->color = d.image->color;
    image->raycastTarget = d.image->raycast;
    if (!d.image->sprite.empty()) {
      // Each instance gets a Sprite of its own in which only the name is set.
      auto sprite = std::make_shared<Sprite>();
      sprite->name = d.image->sprite;
      image->sprite = std::move(sprite);
    }
    if (d.image->fill) {
      image->type = Image::Type::Filled;
      image->fillAmount = *d.image->fill;
    }
  }
  if (d.text) {
    auto* text = object.AddComponent<Text>();
    // The term is looked up on instantiation, not when the file is loaded, so a panel built after
    // a language change gets the new text; this code does not update labels that already exist.
    text->text = d.text->term.empty() ? d.text->text : Localisation::Current().GetTerm(d.text->term);
    text->fontSize = d.text->size;
    text->color = d.text->color;
    text->fontStyle = d.text->style;
    text->alignment = d.text->align;
    text->richText = d.text->rich;
    text->raycastTarget = false;  // labels never swallow a touch meant for what they sit on
  }
  if (d.group) {
    auto* group = object.AddComponent<CanvasGroup>();
    group->alpha = d.group->alpha;
    group->interactable = d.group->interactable;
    group->blocksRaycasts = d.group->blocksRaycasts;
  }
  if (d.layout) {
    switch (d.layout->kind) {
      case LayoutDesc::Kind::Horizontal: {
        auto* l = object.AddComponent<HorizontalLayoutGroup>();
        l->spacing = d.layout->spacing;
        l->padding = d.layout->padding;
        break;
      }
      case LayoutDesc::Kind::Vertical: {
        auto* l = object.AddComponent<VerticalLayoutGroup>();
        l->spacing = d.layout->spacing;
        l->padding = d.layout->padding;
        break;
      }
      case LayoutDesc::Kind::Grid: {
        auto* l = object.AddComponent<GridLayoutGroup>();
        // The single spacing from the file serves both directions of the grid.
        l->spacing = {d.layout->spacing, d.layout->spacing};
        l->padding = d.layout->padding;
        l->cellSize = d.layout->cell;
        l->constraintCount = d.layout->columns;
        break;
      }
    }
  }
  if (d.mask) object.AddComponent<RectMask2D>();
  if (d.button) object.AddComponent<Button>();
  for (const NodeDesc& child : d.children) {
    Fill(*GameObject::Create(KeptName(child.name), &object.transform()), child);  // a gone object's storage
  }
  // Comes last, after the children and components are in place, so an inactive widget still has
  // its whole subtree built.
  if (!d.active) object.SetActive(false);
}

// Result of one parse. The trees are held by shared_ptr so that prefab callbacks can keep them
// after this struct is gone.
struct ParsedFile {
  PanelLayout layout;
  std::shared_ptr<const NodeDesc> root;
  std::vector<std::shared_ptr<const NodeDesc>> templates;
};

ParsedFile Parse(std::string_view text, const std::string& source) {
  // Has to run ahead of json::parse, whose own recursion it limits.
  CheckNesting(text, source);
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    Fail(source, std::string("not JSON: ") + e.what());
  }
  try {
    Object(doc, source);
    OnlyKeys(doc, {"panel", "transitions", "palette", "root", "templates"}, source);
    ParsedFile f;
    f.layout.panel = TextField(doc, "panel", source);
    if (f.layout.panel.empty()) Fail(source, "needs the panel's name ('panel')");
    if (f.layout.panel.find('/') != std::string::npos) Fail(source, "the panel's name may not hold '/'");
    auto root = doc.find("root");
    if (root == doc.end()) Fail(source, "needs the panel's widgets ('root')");
    auto node = std::make_shared<NodeDesc>(ReadNode(*root, source, 0));
    // The panel's name forms the resource path, so the root must carry the same name.
    if (node->name != f.layout.panel) Fail(source, "the root widget is named '" + node->name + "', not the panel's name");
    if (auto t = doc.find("transitions"); t != doc.end()) f.layout.transitions = ReadTransitions(*t, *node, source);
    // Moved only now: ReadTransitions above still reads the tree through `node`, which is null
    // afterwards.
    f.root = std::move(node);
    if (auto p = doc.find("palette"); p != doc.end()) {
      const std::string w = source + " palette";
      Object(*p, w);
      for (const auto& [key, value] : p->items()) {
        (void)value;
        // Going through ColorField gives palette entries the same format check as widget colours.
        f.layout.palette[key] = ColorField(*p, key.c_str(), {}, w);
      }
    }
    if (auto t = doc.find("templates"); t != doc.end()) {
      if (!t->is_array()) Fail(source, "'templates' must be a list");
      // Covers this one file; templates in other files are not compared.
      std::set<std::string> names;
      for (const json& entry : *t) {
        // Depth starts again at 0, so a template may nest as deep as the panel itself.
        auto tmpl = std::make_shared<NodeDesc>(ReadNode(entry, source + " template", 0));
        if (!names.insert(tmpl->name).second) Fail(source, "two templates named '" + tmpl->name + "'");
        f.layout.templates.push_back(tmpl->name);
        f.templates.push_back(std::move(tmpl));
      }
    }
    return f;
  } catch (const json::exception& e) {
    Fail(source, e.what());
  }
}

}  // namespace

// Returns the panel's name, transitions, palette and template names; the widget trees are dropped.
PanelLayout PanelLibrary::Check(std::string_view text, const std::string& source) { return Parse(text, source).layout; }

std::string PanelLibrary::Register(std::string_view text, ResourceRegistry& into, const std::string& source) {
  // A malformed text throws here, before the first registration, and so leaves the registry as it
  // was.
  ParsedFile f = Parse(text, source);
  const std::string path = std::string(kPanelPrefix) + f.layout.panel;
  // The callback captures a shared pointer, not the tree, so copying the callback stays cheap and
  // the tree lives as long as any copy does.
  into.RegisterPrefab(path, [root = f.root](GameObject& object) { Fill(object, *root); });
  // Template paths hold the template's name but not the panel's.
  for (const auto& t : f.templates)
    into.RegisterPrefab(std::string(kTemplatePrefix) + t->name, [t](GameObject& object) { Fill(object, *t); });
  // The layout goes under the same path as the prefab, so one name leads to both the widgets and
  // their settings.
  into.RegisterData(path, f.layout);
  return f.layout.panel;
}

// Registers each file before reading the next, so when the third of three is malformed the first
// two stay registered and the error reaches the caller.
std::vector<std::string> PanelLibrary::LoadFolder(const std::filesystem::path& folder, ResourceRegistry& into) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  // If the folder cannot be opened the iterator starts at its end, the loop does nothing and the
  // error surfaces here. A folder without matching files is no error and gives an empty list.
  if (ec) throw PanelFileError(folder.string() + ": " + ec.message());
  // Directory order is unspecified; sorting makes registration, and the returned names, follow the
  // same order everywhere.
  std::sort(files.begin(), files.end());
  std::vector<std::string> panels;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PanelFileError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    panels.push_back(Register(text.str(), into, file.string()));
  }
  return panels;
}

}  // namespace ht
