/*
 * Holds the installed screens, with a do-nothing MenuPanels standing in while none are.
 */
#include "client/online/flow/menu_panels.h"

namespace ht {

namespace {
MenuPanels noPanels;
MenuPanels* installed = nullptr;
}  // namespace

MenuPanels& MenuPanels::Get() { return installed != nullptr ? *installed : noPanels; }
void MenuPanels::Install(MenuPanels* panels) { installed = panels; }

}  // namespace ht
