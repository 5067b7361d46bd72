#include "platform/engine/canvas_drawing.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/engine/device.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/ui_layout.h"

namespace ht {

namespace {
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Screen rectangles have their origin at the lower left; cairo's is the upper left.
void RectPath(cairo_t* cr, const Rect& r, int screenHeight) {
  cairo_rectangle(cr, r.x, screenHeight - r.yMax(), r.width, r.height);
}

void SetColor(cairo_t* cr, Color c, float alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void DrawLabel(cairo_t* cr, const std::string& text, const Rect& r, int screenHeight, double size, TextAnchor align) {
  if (text.empty()) return;
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  const int a = static_cast<int>(align);
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  const double top = screenHeight - r.yMax();
  double x = r.x - ext.x_bearing;
  if (column == 1) x = r.x + (r.width - ext.width) / 2 - ext.x_bearing;
  if (column == 2) x = r.x + r.width - ext.width - ext.x_bearing;
  double y = top - ext.y_bearing;
  if (row == 1) y = top + (r.height - ext.height) / 2 - ext.y_bearing;
  if (row == 2) y = top + r.height - ext.height - ext.y_bearing;
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}
}  // namespace

namespace {
// cairo keeps font faces (and fontconfig's patterns) cached for the process; they are
// handed back at exit so leak checkers see a clean end.
void ReleaseFontCachesAtExit() {
  static const bool registered = [] {
    std::atexit([] {
      cairo_debug_reset_static_data();
      FcFini();
    });
    return true;
  }();
  (void)registered;
}
}  // namespace

bool CanvasDrawing::SavePng(const std::filesystem::path& file, std::string* error) {
  ReleaseFontCachesAtExit();
  const int W = std::max(1, Screen::width()), H = std::max(1, Screen::height());
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
  std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
  cairo_t* cr = context.get();
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);

  UILayout::Rebuild();
  for (Graphic* g : EventSystem::GraphicsInDrawingOrder()) {
    RectTransform* rect = g->rectTransform();
    if (rect == nullptr) continue;
    const Mask* ownMask = g->gameObject()->GetComponent<Mask>();
    if (ownMask != nullptr && ownMask->enabled() && !ownMask->showMaskGraphic) continue;
    const float alpha = g->EffectiveAlpha();
    if (alpha <= 0) continue;
    Rect r = rect->ScreenRect();
    cairo_save(cr);
    Rect clip;
    if (UILayout::ClipRect(*g, clip)) {
      RectPath(cr, clip, H);
      cairo_clip(cr);
    }
    if (auto* image = dynamic_cast<Image*>(g)) {
      Rect box = r;
      if (image->type == Image::Type::Filled) box.width *= std::clamp(image->fillAmount, 0.0f, 1.0f);
      RectPath(cr, box, H);
      SetColor(cr, image->color, alpha);
      cairo_fill(cr);
      if (image->sprite) {
        // The sprite's name, in black or white, whichever stands out on the tint.
        const Color c = image->color;
        const float light = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        const float ink = light > 0.5f ? 0.0f : 1.0f;
        cairo_set_source_rgba(cr, ink, ink, ink, alpha);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        DrawLabel(cr, image->sprite->name, r, H, std::clamp(r.height * 0.25, 6.0, 18.0), TextAnchor::LowerLeft);
      }
    } else if (auto* text = dynamic_cast<Text*>(g)) {
      const bool bold = text->fontStyle == FontStyle::Bold || text->fontStyle == FontStyle::BoldAndItalic;
      const bool italic = text->fontStyle == FontStyle::Italic || text->fontStyle == FontStyle::BoldAndItalic;
      cairo_select_font_face(cr, text->font.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                             bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      SetColor(cr, text->color, alpha);
      DrawLabel(cr, text->PlainText(), r, H, text->fontSize * rect->canvasScale(), text->alignment);
    }
    cairo_restore(cr);
  }
  cairo_surface_flush(surface.get());
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error != nullptr) *error = file.string() + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace ht
