#include "client/menus/ui_palette.h"

#include <string>

#include "platform/engine/panel_library.h"
#include "platform/engine/resources.h"

namespace ht::ui_palette {

const UIParameters& Get() {
  static UIParameters palette = [] {
    UIParameters p;
    for (const char* name : UIParameters::Names()) p.Set(name, Color::White());
    return p;
  }();
  static bool loaded = false;
  // Read once the panel files are there (a palette asked for before stays white until then).
  if (!loaded) {
    const auto* layout = Resources::Load<PanelLayout>(std::string(PanelLibrary::kPanelPrefix) + "UIParameters");
    if (layout != nullptr) {
      for (const auto& [name, colour] : layout->palette) palette.Set(name, colour);
      loaded = true;
    }
  }
  return palette;
}

}  // namespace ht::ui_palette
