// PanelRegistry: the menus' panels by name. Each entry names a panel file's panel
// ("UI/Panels/<name>", loaded from data/ui/), the canvas it goes under, the code that
// binds its widgets (a PanelTransitions subclass) and, for panels that are screens, the
// screen name the client program reports. Opening makes the panel on first use (from
// its file, with the file's transition settings, then Bind()), or a new one each time
// for panels made anew per use (message boxes), and shows it; closing hides it.
// Guarded panels are not made while MenuDirector blocks panels, and block them for a
// second when made.
//
// What is on screen: TopMostScreen() is the screen of the shown panel drawn last (what
// a person sees on top), and FindButton("PanelMain/ButtonPlay") finds a working button
// by its path among the shown panels, top-most first, so input can touch it.
//
//   registry.Add<PanelMain>("PanelMain", MenuCanvas, PanelRegistry::Options::Screen("menu"));
//   registry.Open("PanelMain");
//   registry.Close("PanelMain");
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/menus/panel_transitions.h"
#include "platform/engine/object.h"

namespace ht {

class Button;
class GameObject;

class PanelRegistry {
 public:
  using Parent = std::function<GameObject*()>;
  struct Options {
    std::string screen;     // the screen it is while shown on top; empty: not a screen
    bool guarded = false;   // made only while panels are not blocked
    bool perUse = false;    // a new panel for every Open (message boxes)

    static Options Screen(std::string name) {
      Options o;
      o.screen = std::move(name);
      return o;
    }
    Options& Guarded() {
      guarded = true;
      return *this;
    }
    Options& PerUse() {
      perUse = true;
      return *this;
    }
  };

  static PanelRegistry& Get();
  PanelRegistry() = default;
  PanelRegistry(const PanelRegistry&) = delete;  // its index views its own entries
  PanelRegistry& operator=(const PanelRegistry&) = delete;

  template <class P>
  void Add(std::string name, Parent parent, Options options) {
    AddEntry(std::move(name), std::move(parent), options,
             [](GameObject& root) -> PanelTransitions* { return root.AddComponent<P>(); });
  }
  // (An overload, not a default argument: a nested struct with member initializers cannot
  // be defaulted inside its own class, which clang refuses.)
  template <class P>
  void Add(std::string name, Parent parent) {
    Add<P>(std::move(name), std::move(parent), Options());
  }
  // An object that is not a panel file's but counts as a screen while shown (the
  // start-up screen); `root` answers it or null.
  void AddScreen(std::string screen, std::function<GameObject*()> root);
  bool Has(std::string_view name) const;

  // The live panel (the latest one for per-use panels), made on first use unless
  // `create` is false. Null when it cannot be made (blocked, no parent, a faulty file:
  // logged).
  PanelTransitions* Instance(std::string_view name, bool create = true);
  template <class P>
  P* Instance(std::string_view name, bool create = true) {
    return dynamic_cast<P*>(Instance(name, create));
  }
  // Makes the panel without showing it: anew for per-use panels, else as Instance.
  PanelTransitions* Create(std::string_view name);
  // Makes (as Create) and shows; null when it cannot.
  PanelTransitions* Open(std::string_view name, float delay = 0);
  // Hides the panel (every open one of a per-use entry); nothing when none is open.
  void Close(std::string_view name);
  bool Shown(std::string_view name) const;

  // The screen shown on top, or empty when no screen is shown.
  std::string TopMostScreen() const;
  // The name of the top-most shown panel, or empty.
  std::string TopMostPanel() const;
  // A button by path "<panel>/<widget path>" that a touch can work now (its panel shown,
  // the button active and interactable); among per-use panels the latest first.
  Button* FindButton(std::string_view path) const;
  // Every shown panel's name, bottom first.
  std::vector<std::string> ShownPanels() const;

  // Forgets every entry (tests, a client that goes).
  void Clear();

 private:
  struct Entry {
    std::string name;
    Parent parent;
    Options options;
    std::function<PanelTransitions*(GameObject&)> bind;
    std::vector<Ref<PanelTransitions>> live;
    bool made = false;  // in made_: it has made a panel since it was added
  };
  struct Screen {
    std::string screen;
    std::function<GameObject*()> root;
  };
  void AddEntry(std::string name, Parent parent, Options options,
                std::function<PanelTransitions*(GameObject&)> bind);
  PanelTransitions* Make(Entry& entry);
  Entry* Find(std::string_view name);
  const Entry* Find(std::string_view name) const;
  // Shown roots with their entry name (or screen) in the order they are drawn, top last.
  std::vector<std::pair<GameObject*, const std::string*>> ShownRoots(bool screensOnly) const;
  // The shown roots in registry order (ShownRoots orders them as drawn) with their entry
  // names (or screens), cleared first; and the name of the one drawn last (empty: none is
  // drawn).
  void RootsShown(bool screensOnly, std::vector<GameObject*>& roots, std::vector<const std::string*>& names) const;
  std::string TopMostRoot(bool screensOnly) const;

  std::map<std::string, Entry, std::less<>> entries;
  // The entries by name, for Find: the HUD asks after its panels by name several times a
  // frame, and a hash with one compare is cheaper than a search among the map's names.
  // The map keeps the registry order the walks go in; its entries stay where they are
  // until Clear, so the index views their keys.
  std::unordered_map<std::string_view, Entry*> byName;
  // The entries last found, by where the caller's name lies (the HUD asks with the same
  // literals every frame): a slot answers when its entry's name is the one asked, without
  // hashing the name and walking the index's buckets. Only found entries are kept (one
  // may be added later under a name asked before); Clear empties it.
  struct Recent {
    const char* name = nullptr;
    size_t length = 0;
    Entry* entry = nullptr;
  };
  static constexpr size_t kRecent = 16;
  mutable std::array<Recent, kRecent> recent_{};
  Entry* FindIndexed(std::string_view name) const;
  std::vector<Screen> screens;
  // The entries that made a panel (the others have none live), in registry order, and
  // whether each is a screen: the frame's walk for what is shown (TopMostScreen, asked
  // every frame) reads these few rather than every entry's node.
  struct Made {
    const Entry* entry;
    bool screen;
  };
  std::vector<Made> made_;
  void ListMade();
};

}  // namespace ht
