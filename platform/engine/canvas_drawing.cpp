/*
 * Paints the UI into an in-memory cairo image and encodes it as a PNG with libpng. SavePng() first
 * lets the world layers draw, then rebuilds the layout before it collects screen rectangles and
 * clips. A second pass marks graphics hidden by later opaque images, and a third paints the rest
 * back to front. Text goes through RichRuns() to become styled runs and Measure() to become lines
 * before DrawText() places it. World layers live in one process-wide signal, and the font caches
 * are released once at exit.
 */
#include "platform/engine/canvas_drawing.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine/device.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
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
void RectPath(cairo_t* cr, const Rect& r, double screenHeight) {
  cairo_rectangle(cr, r.x, screenHeight - r.yMax(), r.width, r.height);
}

// `alpha` is the graphic's effective alpha (its colour's times its groups').
void SetColor(cairo_t* cr, Color c, float alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The turn about the view axis of a UI object's own rotation, in radians.
double RollOf(const Transform& t) {
  const Quaternion q = t.localRotation();
  // For a turn purely about z, the quaternion holds the sine and cosine of half the angle in z and
  // w: 0.707 in both gives 2 * atan2 = pi / 2.
  return 2 * std::atan2(static_cast<double>(q.z), static_cast<double>(q.w));
}

// Turns the drawing for every rotated object from the canvas down to this one, each
// about its own pivot on the screen; false when nothing turns.
bool ApplyRotations(cairo_t* cr, const GameObject& object, double screenHeight) {
  std::vector<const Transform*> chain;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) chain.push_back(t);
  bool turned = false;
  // Walking the chain backwards puts the outermost turn on the context first, so each inner pivot
  // is carried along by the turns of its ancestors.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const double roll = RollOf(**it);
    if (std::abs(roll) < 1e-6) continue;
    const auto* rect = (*it)->gameObject()->GetComponent<RectTransform>();
    if (rect == nullptr) continue;
    const Rect r = rect->ScreenRect();
    const double px = r.x + r.width * rect->pivot.x;
    const double py = screenHeight - (r.y + r.height * rect->pivot.y);
    cairo_translate(cr, px, py);
    cairo_rotate(cr, -roll);  // counter-clockwise on screen, as the canvas turns it
    cairo_translate(cr, -px, -py);
    turned = true;
  }
  return turned;
}

// Tests each object up to the root on its own, so a parent and child whose turns cancel out still
// count as turned. That errs towards drawing: in SavePng() a turned graphic neither hides others
// nor is hidden.
bool Turned(const GameObject& object) {
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent())
    if (std::abs(RollOf(*t)) >= 1e-6) return true;
  return false;
}

std::optional<Color> NamedColor(const std::string& name) {
  static const std::pair<const char*, Color> names[] = {
      {"white", {1, 1, 1, 1}},   {"black", {0, 0, 0, 1}},       {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}}, {"blue", {0, 0, 1, 1}},        {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"cyan", {0, 1, 1, 1}},     {"magenta", {1, 0, 1, 1}},     {"lime", {0, 1, 0, 1}}};
  for (const auto& [n, c] : names)
    if (name == n) return c;
  return Color::ParseHtml(name);
}

void SelectFont(cairo_t* cr, const std::string& font, bool bold, bool italic) {
  cairo_select_font_face(cr, font.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

struct Line {
  std::vector<CanvasDrawing::TextRun> runs;
  double width = 0, height = 0;
};

// Lays the runs out in lines at `scale` times their sizes.
std::vector<Line> Measure(cairo_t* cr, const std::vector<CanvasDrawing::TextRun>& runs, const std::string& font,
                          double scale) {
  std::vector<Line> lines(1);
  for (const auto& run : runs) {
    if (!run.text.empty()) {
      SelectFont(cr, font, run.bold, run.italic);
      cairo_set_font_size(cr, run.size * scale);
      cairo_text_extents_t ext;
      cairo_text_extents(cr, run.text.c_str(), &ext);
      lines.back().width += ext.x_advance;
      lines.back().runs.push_back(run);
    }
    lines.back().height = std::max(lines.back().height, run.size * scale * 1.2);
    if (run.lineBreak) lines.emplace_back();
  }
  // A text ending in a line break leaves a last line without runs; it borrows the first run's size
  // so that it still counts in the vertical alignment.
  for (auto& l : lines)
    if (l.height == 0 && !runs.empty()) l.height = runs.front().size * scale * 1.2;
  return lines;
}

// Sizes are multiplied by canvasScale before measuring, so widths compare directly with the screen
// rectangle. `alpha` already includes the label's own alpha, which is divided out for each run:
// with a label alpha of 0.5 and a group alpha of 0.5 it is 0.25, and a run whose colour has alpha
// 1 is drawn at 0.25 / 0.5 = 0.5.
void DrawText(cairo_t* cr, const Text& text, const Rect& r, double screenHeight, float canvasScale, float alpha) {
  const bool bold = text.fontStyle == FontStyle::Bold || text.fontStyle == FontStyle::BoldAndItalic;
  const bool italic = text.fontStyle == FontStyle::Italic || text.fontStyle == FontStyle::BoldAndItalic;
  const auto runs =
      CanvasDrawing::RichRuns(text.text, text.color, text.fontSize * canvasScale, bold, italic, text.richText, canvasScale);
  if (runs.empty()) return;
  double scale = 1;
  std::vector<Line> lines = Measure(cr, runs, text.font, scale);
  double widest = 0, total = 0;
  for (const auto& l : lines) widest = std::max(widest, l.width);
  // A line wider than its box is drawn smaller, so it stays whole and readable.
  if (widest > r.width && r.width > 0) {
    scale = std::max(0.3, r.width / widest * 0.98);
    lines = Measure(cr, runs, text.font, scale);
  }
  for (const auto& l : lines) total += l.height;
  const int a = static_cast<int>(text.alignment);
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  const double top = screenHeight - r.yMax();
  double y = row == 0 ? top : row == 1 ? top + (r.height - total) / 2 : top + r.height - total;
  for (const auto& line : lines) {
    double x = column == 0 ? r.x : column == 1 ? r.x + (r.width - line.width) / 2 : r.x + r.width - line.width;
    const double baseline = y + line.height * 0.8;
    for (const auto& run : line.runs) {
      SelectFont(cr, text.font, run.bold, run.italic);
      cairo_set_font_size(cr, run.size * scale);
      // A tag's colour brings its own alpha in place of the label's.
      SetColor(cr, run.color, text.color.a > 0 ? alpha / text.color.a * run.color.a : 0);
      cairo_move_to(cr, x, baseline);
      cairo_show_text(cr, run.text.c_str());
      cairo_text_extents_t ext;
      cairo_text_extents(cr, run.text.c_str(), &ext);
      x += ext.x_advance;
    }
    y += line.height;
  }
}

// The sprite's name, small in the lower left corner: the picture is not drawn, so its
// name says what stands there, without covering what the box holds.
void DrawSpriteName(cairo_t* cr, const std::string& name, const Rect& r, double screenHeight, Color tint, float alpha) {
  if (name.empty() || r.width < 48 || r.height < 20) return;
  const double size = std::clamp(r.height * 0.16, 9.0, 13.0);
  const float light = 0.299f * tint.r + 0.587f * tint.g + 0.114f * tint.b;
  // Weighted brightness picks black ink on light tints and white on dark ones: a tint of (1, 0.92,
  // 0.016) comes to about 0.84, so its ink is black.
  const float ink = light > 0.5f ? 0.0f : 1.0f;
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgba(cr, ink, ink, ink, 0.55 * alpha);
  cairo_move_to(cr, r.x + 4, screenHeight - r.y - 4);
  cairo_show_text(cr, name.c_str());
}

struct Drawn {
  Graphic* graphic;
  Rect rect;
  float alpha;
  bool clipped;
  Rect clip;
  bool turned;
};

bool Covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.xMax() >= inner.xMax() && outer.yMax() >= inner.yMax();
}

}  // namespace

// Scans byte by byte, gathering characters in `current` and closing that run when the style or
// line changes. Multi-byte UTF-8 characters stay intact, as their bytes never equal a bracket or a
// newline. Bold and italic are depth counters, colour and size are stacks, so an end tag restores
// the outer style: a label that starts bold has depth 1 and is still bold after an inner b pair.
std::vector<CanvasDrawing::TextRun> CanvasDrawing::RichRuns(const std::string& text, Color color, float size,
                                                            bool bold, bool italic, bool rich, float unitScale) {
  std::vector<TextRun> runs;
  std::vector<Color> colors{color};
  std::vector<float> sizes{size};
  int boldDepth = bold ? 1 : 0, italicDepth = italic ? 1 : 0;
  TextRun current{{}, boldDepth > 0, italicDepth > 0, color, size, false};
  // Style tags call this before the style in `current` is overwritten, so the text gathered so far
  // keeps its old look. Without text it adds nothing unless a line ends, when an empty run records
  // the blank line.
  auto flush = [&](bool lineBreak) {
    if (!current.text.empty() || lineBreak) {
      current.lineBreak = lineBreak;
      runs.push_back(current);
    }
    current = TextRun{{}, boldDepth > 0, italicDepth > 0, colors.back(), sizes.back(), false};
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      flush(true);
      ++i;
      continue;
    }
    // <noparse>: what follows is shown as it is, up to its own end tag.
    if (rich && text.compare(i, 9, "<noparse>") == 0) {
      const size_t close = text.find("</noparse>", i + 9);
      const size_t stop = close == std::string::npos ? text.size() : close;
      current.text += text.substr(i + 9, stop - i - 9);
      // The end tag is 10 characters long; without one, the rest of the text is taken literally.
      i = close == std::string::npos ? text.size() : close + 10;
      continue;
    }
    if (rich && c == '<') {
      const size_t end = text.find('>', i);
      if (end != std::string::npos) {
        const std::string tag = text.substr(i + 1, end - i - 1);
        const bool closing = !tag.empty() && tag[0] == '/';
        // For size=20 this yields the name size, with 20 as the value below; for /size it yields
        // size with `closing` set.
        const std::string name = tag.substr(closing ? 1 : 0, tag.find('=') == std::string::npos ? std::string::npos
                                                                                                   : tag.find('=') - (closing ? 1 : 0));
        const std::string value = tag.find('=') == std::string::npos ? std::string() : tag.substr(tag.find('=') + 1);
        bool known = true;
        if (name == "b") {
          flush(false);
          boldDepth += closing ? (boldDepth > 0 ? -1 : 0) : 1;
        } else if (name == "i") {
          flush(false);
          italicDepth += closing ? (italicDepth > 0 ? -1 : 0) : 1;
        } else if (name == "color") {
          flush(false);
          if (closing) {
            if (colors.size() > 1) colors.pop_back();
          } else {
            std::string v = value;
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
            // An unknown colour pushes the current one again, so that its end tag pops this entry
            // and not an outer one.
            colors.push_back(NamedColor(v).value_or(colors.back()));
          }
        } else if (name == "size") {
          flush(false);
          if (closing) {
            if (sizes.size() > 1) sizes.pop_back();
          } else {
            char* stop = nullptr;
            const double v = std::strtod(value.c_str(), &stop);
            // strtod stops at the first character it cannot read, so 30px counts as 30, and at a
            // unitScale of 1.5 that becomes 45. An unreadable value, or one not strictly between 0
            // and 1000, repeats the current size.
            sizes.push_back(stop != value.c_str() && v > 0 && v < 1000 ? static_cast<float>(v) * unitScale : sizes.back());
          }
        } else if (name == "material" || name == "quad") {
          // Nothing of these shows in a drawn label.
        } else {
          // The bracket is then added below as an ordinary character, and the rest of the tag
          // follows it without splitting the run.
          known = false;
        }
        if (known) {
          // flush() built the new run from the style before the tag, so the changed style is
          // copied in here.
          current.bold = boldDepth > 0;
          current.italic = italicDepth > 0;
          current.color = colors.back();
          current.size = sizes.back();
          i = end + 1;
          continue;
        }
      }
    }
    current.text += c;
    ++i;
  }
  flush(false);
  return runs;
}
namespace {
Signal<cairo_t*, int, int>& WorldLayers() {
  static Signal<cairo_t*, int, int> layers;
  return layers;
}
}  // namespace

ListenerId CanvasDrawing::AddWorldLayer(Layer layer) { return WorldLayers().Add(std::move(layer)); }
void CanvasDrawing::RemoveWorldLayer(ListenerId id) { WorldLayers().Remove(id); }

void CanvasDrawing::ReleaseFontCachesAtExit() {
  static const bool registered = [] {
    std::atexit([] {
      // The order matters: cairo's cached fonts hold fontconfig objects, which must be let go
      // before FcFini().
      cairo_debug_reset_static_data();
      FcFini();
    });
    return true;
  }();
  (void)registered;
}

namespace {

// The picture as an 8-bit RGBA PNG: the same pixels cairo_surface_write_to_png writes
// (colours un-premultiplied as cairo does it, rounding to nearest), compressed for speed
// rather than size (zlib level 1, no row filters). Encoding at cairo's settings took three
// quarters of a --screens run's time; the files come out about half as large again. Each
// row is converted as it is written; opaque and clear pixels, nearly all of them, take no
// division.
void UnpremultiplyRow(const uint32_t* in, int width, unsigned char* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    const uint32_t pixel = in[x];
    // CAIRO_FORMAT_ARGB32 keeps each pixel as a native-endian 32-bit value with alpha on top, so
    // shifts find the channels whatever the machine's byte order.
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
      out[0] = static_cast<unsigned char>(pixel >> 16);
      out[1] = static_cast<unsigned char>(pixel >> 8);
      out[2] = static_cast<unsigned char>(pixel);
      out[3] = 255;
    } else if (alpha == 0) {
      out[0] = out[1] = out[2] = out[3] = 0;
    } else {
      // Adding half of alpha rounds to nearest: a stored red of 64 at alpha 128 gives (16320 + 64)
      // / 128 = 128.
      out[0] = static_cast<unsigned char>((((pixel >> 16) & 0xff) * 255 + alpha / 2) / alpha);
      out[1] = static_cast<unsigned char>((((pixel >> 8) & 0xff) * 255 + alpha / 2) / alpha);
      out[2] = static_cast<unsigned char>(((pixel & 0xff) * 255 + alpha / 2) / alpha);
      out[3] = static_cast<unsigned char>(alpha);
    }
  }
}

bool WritePng(cairo_surface_t* surface, const std::filesystem::path& file, std::string& error) {
  const int W = cairo_image_surface_get_width(surface), H = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> row(size_t(W) * 4);
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    error = file.string() + ": cannot be written";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  volatile bool written = false;
  // libpng reports its failures by a long jump back here; nothing with a destructor lives
  // between this point and the calls that may jump.
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(W), png_uint_32(H), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < H; ++y) {
      UnpremultiplyRow(reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride)), W, row.data());
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
  // fclose writes out what is still buffered, so a full disk may show up only here.
  if (std::fclose(out) != 0) written = false;
  if (!written) error = file.string() + ": the PNG could not be written";
  return written;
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

  cairo_save(cr);
  // Layers draw on the shared context itself; the save and restore around them drop whatever
  // transform, clip or colour they leave behind.
  WorldLayers().Invoke(cr, W, H);
  cairo_restore(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);

  UILayout::Rebuild();
  std::vector<Drawn> drawn;
  for (Graphic* g : EventSystem::GraphicsInDrawingOrder()) {
    RectTransform* rect = g->rectTransform();
    if (rect == nullptr) continue;
    const Mask* ownMask = g->gameObject()->GetComponent<Mask>();
    if (ownMask != nullptr && ownMask->enabled() && !ownMask->showMaskGraphic) continue;
    const float alpha = g->EffectiveAlpha();
    if (alpha <= 0) continue;
    Drawn d{g, rect->ScreenRect(), alpha, false, {}, Turned(*g->gameObject())};
    d.clipped = UILayout::ClipRect(*g, d.clip);
    drawn.push_back(d);
  }
  // What an opaque box drawn later hides entirely is left out.
  std::vector<bool> hidden(drawn.size(), false);
  for (size_t j = 0; j < drawn.size(); ++j) {
    const auto* cover = dynamic_cast<const Image*>(drawn[j].graphic);
    // Only an unturned image at practically full alpha can hide others; 0.999 leaves room for
    // rounding in the alpha.
    if (cover == nullptr || drawn[j].turned || drawn[j].alpha < 0.999f) continue;
    if (cover->type == Image::Type::Filled && cover->fillAmount < 1) continue;
    Rect area = drawn[j].rect;
    if (drawn[j].clipped) continue;  // a clipped cover may not reach its whole rectangle
    // Only graphics drawn before j can lie beneath it. The check on hidden[i] keeps an earlier
    // verdict from being overwritten with false by a later image that does not cover the graphic.
    for (size_t i = 0; i < j; ++i)
      if (!hidden[i]) {
        Rect inner = drawn[i].rect;
        if (drawn[i].turned) continue;
        hidden[i] = Covers(area, inner);
      }
  }
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (hidden[i]) continue;
    const Drawn& d = drawn[i];
    Graphic* g = d.graphic;
    cairo_save(cr);
    if (d.clipped) {
      // The clip is set before the rotations, so it stays upright on the screen while the graphic
      // turns inside it.
      RectPath(cr, d.clip, H);
      cairo_clip(cr);
    }
    ApplyRotations(cr, *g->gameObject(), H);
    if (auto* image = dynamic_cast<Image*>(g)) {
      Rect box = d.rect;
      // A filled image shrinks from its right edge: 200 wide at a fill of 0.25 draws the left 50.
      if (image->type == Image::Type::Filled) box.width *= std::clamp(image->fillAmount, 0.0f, 1.0f);
      RectPath(cr, box, H);
      SetColor(cr, image->color, d.alpha);
      cairo_fill(cr);
      if (image->sprite) DrawSpriteName(cr, image->sprite->name, d.rect, H, image->color, d.alpha);
    } else if (auto* text = dynamic_cast<Text*>(g)) {
      cairo_save(cr);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
      DrawText(cr, *text, d.rect, H, g->rectTransform()->canvasScale(), d.alpha);
      cairo_restore(cr);
    }
    cairo_restore(cr);
  }
  // Finishes pending drawing before WritePng() reads the pixel memory directly.
  cairo_surface_flush(surface.get());
  std::error_code ec;
  // A failure here is not reported on its own; if the directory is missing, fopen in WritePng()
  // fails and supplies the reason.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  if (!WritePng(surface.get(), file, why)) {
    if (error != nullptr) *error = why;
    return false;
  }
  return true;
}

}  // namespace ht
