// The menus' shared colour palette (UIParameters): the named colours the widgets pick at
// run time, read from the palette of data/ui/UIParameters.json once that file is loaded.
// A name the file does not give reads as white.
//
//   image->color = ui_palette::Get().Get("completedFillColor");
#pragma once

#include "client/foundation/small_behaviours.h"

namespace ht::ui_palette {

const UIParameters& Get();

}  // namespace ht::ui_palette
