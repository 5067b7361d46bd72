// The client's display: draws what the UI canvases show to a PNG with cairo, at the
// screen's render size, for a person to read. Graphics are drawn in the order touches
// see them:
//   - images as boxes in their tint and alpha, turned with their objects' rotations,
//     filled images up to their fill amount; an image with a sprite names the sprite
//     small in its lower left corner (a stand-in for the picture);
//   - texts in their size and colour, line by line, with their rich-text tags drawn
//     (<b>, <i>, <color=#rrggbb[aa]> or a colour name, <size=n>), shrunk to fit their
//     box's width when a line is wider;
//   - every graphic clipped by the masks above it (a mask without showMaskGraphic draws
//     nothing itself).
// A graphic wholly covered by an opaque, unturned image drawn later is not drawn at all,
// so nothing of a panel behind an opaque one shows through its edges. What nothing
// covers is left clear (transparent), or shows the world layers drawn first (AddWorldLayer).
#pragma once

#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math.h"

#include "platform/engine/signal.h"

typedef struct _cairo cairo_t;

namespace ht {

class CanvasDrawing {
 public:
  // False, with the reason in *error, when the file cannot be written.
  static bool SavePng(const std::filesystem::path& file, std::string* error = nullptr);

  // One run of a rich text: its characters and how they are drawn.
  struct TextRun {
    std::string text;
    bool bold = false, italic = false;
    Color color;
    float size = 0;
    bool lineBreak = false;  // the run ends its line
  };
  // Splits a text into runs by its tags (sizes of <size=n> times unitScale); unknown
  // tags stay as text.
  static std::vector<TextRun> RichRuns(const std::string& text, Color color, float size, bool bold, bool italic,
                                       bool rich, float unitScale = 1);
  // Drawings under the UI (the match world), run first in the order added with the
  // context and the screen's size in pixels (cairo's origin is the upper left).
  using Layer = std::function<void(cairo_t* cr, int width, int height)>;
  static ListenerId AddWorldLayer(Layer layer);
  static void RemoveWorldLayer(ListenerId id);
  // cairo and fontconfig cache font faces for the process; anything that draws text
  // on a context of its own calls this first, so the caches are handed back at exit
  // and a leak checker sees a clean end.
  static void ReleaseFontCachesAtExit();
};

}  // namespace ht
