/*
 * Keeps a table of panels by name, builds them from their layout files on demand and answers which
 * of them is on screen. Create and Open go through Make, which records each new panel in its
 * entry's live list; lookups, closing and button searches read that list. Two shortcuts, the name
 * index with its recent lookups and the list of entries ever made, hold pointers into the table
 * and have to be kept in step with it. The topmost queries set the shown roots against the drawing
 * order of the graphics.
 */
#include "client/menus/panel_registry.h"

#include <algorithm>
#include <set>

#include "client/online/flow/menu_director.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
// A panel can be showing while a parent is switched off, so the whole hierarchy has to be active
// too.
bool IsShown(const PanelTransitions* p) { return p != nullptr && p->isShowing && p->gameObject()->activeInHierarchy(); }
}  // namespace

PanelRegistry& PanelRegistry::Get() {
  static PanelRegistry registry;
  return registry;
}

void PanelRegistry::AddEntry(std::string name, Parent parent, Options options,
                             std::function<PanelTransitions*(GameObject&)> bind) {
  // Registering a name again reuses its entry: the parent, options and bind function are replaced,
  // while the live panels and the pointers held elsewhere stay good.
  auto [it, made] = entries.try_emplace(name);
  Entry& e = it->second;
  // The index takes the table's own key, not the argument, which is moved from just below.
  if (made) byName.emplace(it->first, &e);
  e.name = std::move(name);
  e.parent = std::move(parent);
  e.options = std::move(options);
  e.bind = std::move(bind);
  if (e.made) ListMade();  // its options may have changed
}

void PanelRegistry::ListMade() {
  // Rebuilt whole, so it keeps the table's order. The second value caches whether the entry has a
  // screen name, which is why changed options call for a new list.
  made_.clear();
  for (const auto& [name, e] : entries)
    if (e.made) made_.push_back({&e, !e.options.screen.empty()});
}

void PanelRegistry::AddScreen(std::string screen, std::function<GameObject*()> root) {
  // The root is a function asked at each query, so the object may come and go after registration.
  screens.push_back({std::move(screen), std::move(root)});
}

bool PanelRegistry::Has(std::string_view name) const { return Find(name) != nullptr; }

PanelRegistry::Entry* PanelRegistry::FindIndexed(std::string_view name) const {
  // The slot comes from the address of the characters, not from their content: 0x1000 and 0x1008
  // give 512 and 513 before the modulo. Repeated lookups with the same literal thus skip the
  // search.
  Recent& r = recent_[(reinterpret_cast<uintptr_t>(name.data()) >> 3) % kRecent];
  // The same address and length are not enough, as a buffer may hold other text by now, so the
  // entry's name is compared as well.
  if (r.entry != nullptr && r.name == name.data() && r.length == name.size() && r.entry->name == name) return r.entry;
  auto it = byName.find(name);
  // A miss is not remembered, so a name registered later is found.
  if (it == byName.end()) return nullptr;
  r = {name.data(), name.size(), it->second};
  return it->second;
}

PanelRegistry::Entry* PanelRegistry::Find(std::string_view name) { return FindIndexed(name); }
const PanelRegistry::Entry* PanelRegistry::Find(std::string_view name) const { return FindIndexed(name); }

PanelTransitions* PanelRegistry::Make(Entry& e) {
  MenuDirector* director = MenuDirector::instance;
  if (e.options.guarded && director != nullptr) {
    // A guarded panel is refused while the director blocks panels; otherwise it sets the block
    // itself before opening. Without a director there is no guard.
    if (director->blockPanels) return nullptr;
    director->BlockPanels();
  }
  GameObject* parent = e.parent ? e.parent() : nullptr;
  if (parent == nullptr) {
    EngineLog::Warning("panel " + e.name + ": no canvas to open it on");
    return nullptr;
  }
  const std::string path = std::string(PanelLibrary::kPanelPrefix) + e.name;
  const auto* layout = Resources::Load<PanelLayout>(path);
  if (layout == nullptr) {
    EngineLog::Error("panel " + e.name + ": no panel file was loaded for it (data/ui/)");
    return nullptr;
  }
  GameObject* root = Resources::Instantiate(path, &parent->transform());
  if (root == nullptr) return nullptr;
  root->layer = parent->layer;
  PanelTransitions* panel = nullptr;
  try {
    panel = e.bind(*root);
    // The file's transition settings are applied before Bind, so Bind already works with them.
    panel->ApplySettings(layout->transitions);
    panel->Bind();
  } catch (const PanelFileError& error) {
    EngineLog::Error(error.what());
    // A panel whose file does not fit is destroyed before it reaches the live list, so no query
    // can return it half bound.
    Object::Destroy(root);
    return nullptr;
  }
  // Dead panels (destroyed by their hide) are dropped as new ones come.
  e.live.erase(std::remove_if(e.live.begin(), e.live.end(), [](const Ref<PanelTransitions>& r) { return !r; }),
               e.live.end());
  e.live.emplace_back(panel);
  // The flag stays set after the panels die, so the list is rebuilt on an entry's first panel
  // only.
  if (!e.made) {
    e.made = true;
    ListMade();
  }
  return panel;
}

PanelTransitions* PanelRegistry::Instance(std::string_view name, bool create) {
  Entry* e = Find(name);
  if (e == nullptr) {
    EngineLog::Error("no panel named " + std::string(name) + " is registered");
    return nullptr;
  }
  // New panels are added at the end, so walking backwards gives the newest one still alive.
  for (auto it = e->live.rbegin(); it != e->live.rend(); ++it)
    if (PanelTransitions* p = it->Get()) return p;
  return create ? Make(*e) : nullptr;
}

PanelTransitions* PanelRegistry::Create(std::string_view name) {
  Entry* e = Find(name);
  if (e == nullptr) {
    EngineLog::Error("no panel named " + std::string(name) + " is registered");
    return nullptr;
  }
  // A per-use entry gets a new panel each time; any other reuses its living one and is built only
  // if there is none.
  return e->options.perUse ? Make(*e) : Instance(name);
}

PanelTransitions* PanelRegistry::Open(std::string_view name, float delay) {
  PanelTransitions* panel = Create(name);
  if (panel != nullptr) panel->Show(delay);
  return panel;
}

void PanelRegistry::Close(std::string_view name) {
  Entry* e = Find(name);
  if (e == nullptr) return;
  // The loop runs over a copy because Hide can lead to code that opens panels and so changes the
  // live list. Each reference is read at its turn, so a panel destroyed meanwhile is skipped.
  for (const auto& r : std::vector<Ref<PanelTransitions>>(e->live))
    if (PanelTransitions* p = r.Get(); IsShown(p)) p->Hide();
}

bool PanelRegistry::Shown(std::string_view name) const {
  const Entry* e = Find(name);
  if (e == nullptr) return false;
  return std::any_of(e->live.begin(), e->live.end(), [](const Ref<PanelTransitions>& r) { return IsShown(r.Get()); });
}

void PanelRegistry::RootsShown(bool screensOnly, std::vector<GameObject*>& roots,
                               std::vector<const std::string*>& names) const {
  // The two lists run in parallel: names[i] belongs to roots[i]. The names point into the
  // registry's own strings and hold only until it is changed or cleared.
  roots.clear();
  names.clear();
  for (const Made& m : made_) {
    if (screensOnly && !m.screen) continue;
    const Entry& e = *m.entry;
    for (const auto& r : e.live)
      if (PanelTransitions* p = r.Get(); IsShown(p)) {
        roots.push_back(p->gameObject());
        names.push_back(screensOnly ? &e.options.screen : &e.name);
      }
  }
  // Added screens follow the panels and are listed whatever screensOnly says.
  for (const Screen& s : screens)
    if (GameObject* o = s.root ? s.root() : nullptr; o != nullptr && o->activeInHierarchy()) {
      roots.push_back(o);
      names.push_back(&s.screen);
    }
}

std::vector<std::pair<GameObject*, const std::string*>> PanelRegistry::ShownRoots(bool screensOnly) const {
  // Which shown root each object belongs to; then the graphics in drawing order say
  // which of them a person sees on top.
  std::vector<GameObject*> roots;
  std::vector<const std::string*> names;
  RootsShown(screensOnly, roots, names);
  std::vector<std::pair<GameObject*, const std::string*>> ordered;
  std::set<GameObject*> placed;
  // A panel fading in counts from its first frame, when it is still clear.
  for (Graphic* g : EventSystem::GraphicsInDrawingOrder()) {
    // Roots may be nested, so one graphic can count for several. With graphics drawn for A, B and
    // A again, the order goes from A to A, B and ends as B, A. A root that draws nothing is left
    // out.
    for (size_t i = 0; i < roots.size(); ++i) {
      if (!g->transform().IsChildOf(roots[i]->transform())) continue;
      // Drawn again above others: it moves up.
      if (placed.count(roots[i]) != 0)
        ordered.erase(std::find_if(ordered.begin(), ordered.end(), [&](const auto& x) { return x.first == roots[i]; }));
      ordered.emplace_back(roots[i], names[i]);
      placed.insert(roots[i]);
    }
  }
  return ordered;
}

std::string PanelRegistry::TopMostRoot(bool screensOnly) const {
  // ShownRoots' last: the root holding the last drawn graphic any root holds (of several
  // holding it, the last in registry order, which ShownRoots moves up last). Asked every
  // frame: one walk of the graphics, without ordering them, into kept storage.
  thread_local std::vector<GameObject*> roots;
  thread_local std::vector<const std::string*> names;
  RootsShown(screensOnly, roots, names);
  if (roots.empty()) return {};
  // Shown roots that all go by one name (in a match, the HUD alone) give that name once
  // any of them draws anything, whichever draws last.
  if (std::all_of(names.begin(), names.end(), [&](const std::string* n) { return *n == *names.front(); }))
    return EventSystem::AnyDrawnUnder(roots) ? *names.front() : std::string();
  // The result is an index into roots and so into names as well; a negative one means that no root
  // holds a drawn graphic.
  const int top = EventSystem::LastDrawnHolder(roots);
  return top < 0 ? std::string() : *names[size_t(top)];
}

std::string PanelRegistry::TopMostScreen() const { return TopMostRoot(true); }

std::string PanelRegistry::TopMostPanel() const { return TopMostRoot(false); }

std::vector<std::string> PanelRegistry::ShownPanels() const {
  std::vector<std::string> names;
  for (const auto& root : ShownRoots(false)) names.push_back(*root.second);
  return names;
}

Button* PanelRegistry::FindButton(std::string_view path) const {
  // The first slash parts the panel from the widget: "PanelPrivateGame/Window/ButtonJoin" looks
  // for "Window/ButtonJoin" under PanelPrivateGame. A path without a slash finds nothing.
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return nullptr;
  const Entry* e = Find(path.substr(0, slash));
  if (e == nullptr) return nullptr;
  for (auto it = e->live.rbegin(); it != e->live.rend(); ++it) {
    PanelTransitions* p = it->Get();
    if (!IsShown(p)) continue;
    Transform* at = p->transform().Find(path.substr(slash + 1));
    if (at == nullptr || !at->gameObject()->activeInHierarchy()) continue;
    Button* b = at->gameObject()->GetComponent<Button>();
    // A button that cannot be pressed does not end the search; an older panel of the same name may
    // still offer one.
    if (b != nullptr && b->IsInteractable()) return b;
  }
  return nullptr;
}

void PanelRegistry::Clear() {
  // The index, the recent lookups and the made list point into entries, so they are emptied with
  // it and before it. No panel is hidden here.
  byName.clear();
  recent_ = {};
  made_.clear();
  entries.clear();
  screens.clear();
}

}  // namespace ht
