/*
 * Paints a finished layout into a new bitmap. The box is sized in pixels, then background,
 * selection, glyphs and underlines are drawn line by line from the first visible one, and the
 * border goes on top. Positions come from the layout's boundaries, so the layout must have been
 * built and aligned before. Drawing is done in the field's units under a Cairo scale, and the
 * result is finally converted from Cairo's premultiplied pixels to straight colour.
 */
#include "platform/text/TextRasterizer.hpp"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextLayout.hpp"

namespace platform::text {

namespace {

constexpr int kMaxSide = 4096;  // a field larger than this is drawn cut off rather than allocate a giant picture
constexpr std::uint32_t kSelectionColor = 0xA8CEFF;

void setRgb(cairo_t* cr, std::uint32_t rgb, double alpha = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// These characters are skipped only as glyphs; the layout's boundaries still leave room for them.
bool drawsNothing(char32_t c) { return c <= 0x20 || c == 0x7F || c == 0xA0 || c == 0x3000; }

}  // namespace

std::shared_ptr<display::BitmapData> rasterizeText(const TextLayout& layout, const TextRasterParams& p) {
  // Written as a negated comparison so that a NaN scale is refused too.
  if (!(p.scale > 0) || !std::isfinite(p.width * p.scale) || !std::isfinite(p.height * p.scale)) return nullptr;
  // The small subtraction stops rounding noise from adding a pixel: 100 × 1.1 comes out slightly
  // above 110 and would otherwise give 111.
  int w = static_cast<int>(std::ceil(p.width * p.scale - 1e-9));
  int h = static_cast<int>(std::ceil(p.height * p.scale - 1e-9));
  if (w <= 0 || h <= 0) return nullptr;
  w = std::min(w, kMaxSide);
  h = std::min(h, kMaxSide);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    TRACE("[WARN] TextField: cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " picture");
    // Cairo returns an error surface rather than null, and it has to be released as well.
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, p.scale, p.scale);

  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Glyphs go where the layout measured them; hinted advances would disagree with it.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  // The context keeps its own copy of the options, so they can be released at once.
  cairo_font_options_destroy(options);

  if (p.background) {
    setRgb(cr, p.backgroundColor);
    cairo_rectangle(cr, 0, 0, p.width, p.height);
    cairo_fill(cr);
  }

  // The clip holds scrolled text inside the box; the matching restore lifts it before the border
  // is drawn.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, p.width, p.height);
  cairo_clip(cr);
  const auto& lines = layout.lines();
  if (!lines.empty()) {
    const int first = std::clamp(p.firstLine, 0, static_cast<int>(lines.size()) - 1);
    // Scrolling is by whole lines: if the first visible line has y 42, the offset is 40 and it
    // lands at 2, the gutter.
    const double offsetY = lines[static_cast<std::size_t>(first)].y - 2;
    std::vector<cairo_glyph_t> glyphs;
    for (std::size_t li = static_cast<std::size_t>(first); li < lines.size(); ++li) {
      const TextLine& line = lines[li];
      const double top = line.y - offsetY;
      if (top >= p.height) break;
      const double x0 = line.x - p.scrollH;
      auto xOf = [&](int index) { return x0 + line.charX[static_cast<std::size_t>(index - line.begin)]; };

      if (p.showSelection && p.selectionBegin < p.selectionEnd) {
        int a = std::max(p.selectionBegin, line.begin);
        int b = std::min(p.selectionEnd, line.end);
        // A selected break has no character to highlight, so it shows as a strip 4 units wide. On
        // an empty line that strip is the whole highlight.
        bool pastEnd = p.selectionEnd > line.end && line.next > line.end;  // the line break is selected
        if (a < b || (pastEnd && a <= line.end && p.selectionBegin <= line.end)) {
          double left = xOf(std::min(a, line.end));
          double right = xOf(std::max(a, b)) + (pastEnd ? 4 : 0);
          setRgb(cr, kSelectionColor);
          cairo_rectangle(cr, left, top, right - left, line.ascent + line.descent);
          cairo_fill(cr);
        }
      }

      // Whole-pixel baselines keep glyph stems sharp.
      const double baseline = std::round((top + line.ascent) * p.scale) / p.scale;
      int i = line.begin;
      while (i < line.end) {
        const TextStyle& st = layout.styleOf(i);
        int j = i;
        glyphs.clear();
        // A run lasts while styleOf yields the same object. Comparing addresses works because it
        // returns references into the layout's style list.
        while (j < line.end && &layout.styleOf(j) == &st) {
          char32_t c = layout.shownChar(j);
          if (!drawsNothing(c) && st.font) {
            cairo_glyph_t g;
            g.index = st.font->glyphIndex(c);
            g.x = xOf(j);
            g.y = baseline;
            glyphs.push_back(g);
          }
          ++j;
        }
        if (st.font && st.size > 0) {
          if (!glyphs.empty()) {
            if (cairo_font_face_t* face = st.font->cairoFace(st.syntheticBold, st.syntheticItalic)) {
              cairo_set_font_face(cr, face);
              cairo_set_font_size(cr, st.size);
              setRgb(cr, st.color);
              cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            }
          }
          // The underline spans the run's boundaries, not its glyphs, so it continues under
          // spaces. At size 32 it is 2 thick and 3.2 below the baseline; small sizes keep at least
          // 1 for both.
          if (st.underline) {
            double thickness = std::max(1.0, st.size / 16);
            setRgb(cr, st.color);
            cairo_rectangle(cr, xOf(i), baseline + std::max(1.0, st.size / 10), xOf(j) - xOf(i), thickness);
            cairo_fill(cr);
          }
        }
        i = j;
      }
    }
  }
  cairo_restore(cr);

  if (p.border) {
    setRgb(cr, p.borderColor);
    // The line is a whole number of pixels thick, at least one: scale 2.5 gives 0.8 units, or 2
    // pixels. The inset of half that, 0.4, puts the stroke's outer edge on the box's edge.
    cairo_set_line_width(cr, 1 / p.scale * std::max(1.0, std::floor(p.scale)));
    double inset = 0.5 / p.scale * std::max(1.0, std::floor(p.scale));
    cairo_rectangle(cr, inset, inset, p.width - 2 * inset, p.height - 2 * inset);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  // Cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(surface);

  auto bitmap = std::make_shared<display::BitmapData>(w, h, true, 0);
  auto& out = bitmap->mutablePixels();
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (data && out.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    for (int y = 0; y < h; ++y) {
      // The stride is in bytes and may exceed four per pixel, so rows are found by bytes and only
      // then read as 32-bit values.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < w; ++x) {
        std::uint32_t px = row[x];
        std::uint32_t a = px >> 24;
        // Fully transparent pixels are handled apart, as un would divide by zero.
        if (a == 0) {
          out[static_cast<std::size_t>(y) * w + x] = 0;
          continue;
        }
        // Cairo keeps colour premultiplied; pictures keep it straight.
        auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        // With alpha 128, a stored 64 becomes (64 × 255 + 64) / 128 = 128.
        std::uint32_t r = un((px >> 16) & 0xFF), g = un((px >> 8) & 0xFF), b = un(px & 0xFF);
        out[static_cast<std::size_t>(y) * w + x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
  }
  cairo_surface_destroy(surface);
  return bitmap;
}

}  // namespace platform::text
