/*
 * Holds pictures as rows of non-premultiplied 0xAARRGGBB words and does the pixel work on them:
 * filling, copying, blending, filtering, searching, decoding and encoding. Editing operations cut
 * their rectangle to whole pixels inside the picture, write the pixels and then widen one changed
 * box, which changedSince reports to whoever keeps a copy of the picture. Display objects go first
 * to an installed drawer; when there is none, or it declines, CpuDrawer walks the object tree and
 * ends in blendPixels. PNG and JPEG data is recognised by its first bytes, and a failed decode
 * gives null after a trace.
 */
#include "platform/display/BitmapData.hpp"

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <typeinfo>
#include <utility>

#include "platform/display/Bitmap.hpp"
#include "platform/display/ColorMatrixFilter.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/GraphicsRasterizer.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::display {

using geom::ColorTransform;
using geom::Matrix;
using geom::Point;
using geom::Rectangle;

namespace {

// A rectangle cut to whole pixels: [l, r) × [t, b).
struct PixRect {
  // The default is empty, which is what pixRect returns for a rectangle it cannot use.
  int l = 0, t = 0, r = 0, b = 0;
  bool empty() const { return r <= l || b <= t; }
  // Rectangles that do not meet give r <= l or b <= t rather than a normalised result, so callers
  // must test empty() before using a width or height.
  PixRect intersect(const PixRect& o) const {
    return {std::max(l, o.l), std::max(t, o.t), std::min(r, o.r), std::min(b, o.b)};
  }
  PixRect shifted(int dx, int dy) const { return {l + dx, t + dy, r + dx, b + dy}; }
};

// Bounds coordinates before they are cast, because casting a double outside the range of int is
// undefined.
constexpr double kIntLimit = 1 << 30;

// Rounds down, also below zero: -0.5 becomes -1, not 0. NaN passes through clamp unchanged, so
// values that may be NaN have to be tested before they get here.
int toInt(double v) { return static_cast<int>(std::clamp(std::floor(v), -kIntLimit, kIntLimit)); }

// Each edge is floored on its own, so the width is not simply the floored width. x = 1.5 with
// width 2 gives [1, 3), while x = 0.25 with width 0.5 gives [0, 0), which is empty. A NaN or
// infinite member makes the whole rectangle empty, and the calling operation then does nothing.
PixRect pixRect(const Rectangle& rc) {
  if (!std::isfinite(rc.x) || !std::isfinite(rc.y) || !std::isfinite(rc.width) || !std::isfinite(rc.height))
    return {};
  return {toInt(rc.x), toInt(rc.y), toInt(rc.x + rc.width), toInt(rc.y + rc.height)};
}

// Per-channel blend functions on 0..1 values: b = the target, s = the source.
double blendChannel(BlendMode mode, double b, double s) {
  switch (mode) {
    case BlendMode::MULTIPLY: return b * s;
    case BlendMode::SCREEN: return b + s - b * s;
    case BlendMode::LIGHTEN: return std::max(b, s);
    case BlendMode::DARKEN: return std::min(b, s);
    case BlendMode::DIFFERENCE: return std::abs(b - s);
    case BlendMode::ADD: return std::min(1.0, b + s);
    case BlendMode::SUBTRACT: return std::max(0.0, b - s);
    // OVERLAY chooses its half by the target and HARDLIGHT by the source; otherwise the formulas
    // are the same. With b = 0.25 and s = 0.5, OVERLAY gives 2 * 0.5 * 0.25 = 0.25.
    case BlendMode::OVERLAY: return b <= 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b);
    case BlendMode::HARDLIGHT: return s <= 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b);
    // NORMAL and LAYER end here, as does a mode without a per-channel formula: the source colour
    // is taken as it is.
    default: return s;
  }
}

// Turns 0..1 values into a pixel word, rounding to the nearest byte: 0.5 * 255 = 127.5 becomes
// 128. An alpha that rounds to 0 drops the colour too, so a transparent result is the word 0, the
// value blendPixels skips as a source.
std::uint32_t pack(double a, const double c[3]) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
  std::uint32_t ab = byte(a);
  if (ab == 0) return 0;
  return (ab << 24) | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

// Combines a non-premultiplied source pixel with a target pixel.
std::uint32_t composite(std::uint32_t d, std::uint32_t s, BlendMode mode) {
  std::uint32_t sa = s >> 24, da = d >> 24;
  bool normal = mode == BlendMode::NORMAL || mode == BlendMode::LAYER;
  // Shortcuts for the common cases, which also avoid rounding. An opaque source or a fully
  // transparent target yields the source word itself, and a transparent source leaves the target.
  // They hold only for plain blending; the other modes need the arithmetic below.
  if (normal) {
    if (sa == 255 || da == 0) return s;
    if (sa == 0) return d;
  }
  double as = sa / 255.0, ab = da / 255.0;
  double cs[3] = {((s >> 16) & 0xFF) / 255.0, ((s >> 8) & 0xFF) / 255.0, (s & 0xFF) / 255.0};
  double cb[3] = {((d >> 16) & 0xFF) / 255.0, ((d >> 8) & 0xFF) / 255.0, (d & 0xFF) / 255.0};
  double co[3];
  switch (mode) {
    // ERASE and ALPHA use only the source's alpha: the target keeps its colour and has its alpha
    // scaled by 1 - as or by as.
    case BlendMode::ERASE: return pack(ab * (1 - as), cb);
    case BlendMode::ALPHA: return pack(ab * as, cb);
    // Source alpha mixes between the target's colour and its inverse, and the target's alpha
    // stays. A channel of 0.2 under an opaque source becomes 0.8.
    case BlendMode::INVERT:
      for (int i = 0; i < 3; ++i) co[i] = cb[i] * (1 - as) + (1 - cb[i]) * as;
      return pack(ab, co);
    default: break;
  }
  // The result has three parts: source alone, target alone, and their overlap, where the blend
  // function applies. With both alphas at 0.5, ao is 0.75 and each part weighs 0.25. Dividing by
  // ao turns the weighted sum back into a non-premultiplied colour, here one third of each part.
  double ao = as + ab - as * ab;
  if (ao <= 0) return 0;
  for (int i = 0; i < 3; ++i) {
    double mixed = as * (1 - ab) * cs[i] + ab * (1 - as) * cb[i] + as * ab * blendChannel(mode, cb[i], cs[i]);
    co[i] = mixed / ao;
  }
  return pack(ao, co);
}

// A function-local static is built on first use, so the drawer can be installed from another
// file's static initialisation whatever the order. An empty function means that no renderer draws.
BitmapData::DisplayObjectDrawer& installedDrawer() {
  static BitmapData::DisplayObjectDrawer drawer;
  return drawer;
}

// Names of the object types already traced as undrawable. The set is allocated and never freed, so
// it stays usable while other statics are destroyed at exit.
std::set<std::string>& reportedUndrawable() {
  static auto& reported = *new std::set<std::string>();
  return reported;
}

// The reset callback removes the drawer and forgets the reported types, so drawing falls back to
// the CPU and each undrawable type is traced once more.
const system::ResetRegistration resetOfBitmapDrawer{"platform::display::BitmapData drawer", [] {
                                                      installedDrawer() = nullptr;
                                                      reportedUndrawable().clear();
                                                    },
                                                    system::Resets::Layer::Platform};

// Gives the bit position of a channel's byte in 0xAARRGGBB. Anything but exactly one of the four
// constants gives -1, which copyChannel reports as invalid.
int channelShift(std::uint32_t channel) {
  switch (channel) {
    case BitmapDataChannel::RED: return 16;
    case BitmapDataChannel::GREEN: return 8;
    case BitmapDataChannel::BLUE: return 0;
    case BitmapDataChannel::ALPHA: return 24;
    default: return -1;
  }
}

}  // namespace

// The CPU drawing of pictures through matrices and of display objects when no renderer draws them.
struct CpuDrawer {
  // Samples src (sw × sh) through m into the target, composited.
  static void drawPixels(BitmapData& target, const std::vector<std::uint32_t>& src, int sw, int sh, const Matrix& m,
                         const std::optional<ColorTransform>& ct, BlendMode mode,
                         const std::optional<Rectangle>& clip, bool smoothing) {
    if (sw <= 0 || sh <= 0 || target.width_ == 0) return;
    // A matrix that flattens the picture has determinant 0 and no inverse, and the sampling below
    // depends on the inverse.
    double det = m.determinant();
    if (!std::isfinite(det) || det == 0 || !std::isfinite(m.tx) || !std::isfinite(m.ty)) return;
    Rectangle dev = m.transformRect({0, 0, double(sw), double(sh)});
    // The box around the transformed picture is rounded outwards, so partly covered edge pixels
    // are visited too: x = 0.5 with width 2 covers columns 0 to 2. Cutting it to the target and
    // the clip before allocating keeps the buffer no larger than what can be seen.
    PixRect area{toInt(dev.x), toInt(dev.y), toInt(std::ceil(dev.x + dev.width)), toInt(std::ceil(dev.y + dev.height))};
    area = area.intersect({0, 0, target.width_, target.height_});
    if (clip) area = area.intersect(pixRect(*clip));
    if (area.empty()) return;
    int rw = area.r - area.l, rh = area.b - area.t;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh), 0);
    // Each target pixel is mapped back to the source instead of each source pixel forwards, so
    // enlarging or turning leaves no holes.
    Matrix inv = m.inverted();
    // Reads outside the source count as transparent, which lets smoothed edges fade out instead of
    // repeating the border pixel.
    auto at = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
      if (x < 0 || y < 0 || x >= sw || y >= sh) return 0;
      return src[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < rh; ++y) {
      for (int x = 0; x < rw; ++x) {
        // Pixels are sampled at their centre, hence the 0.5. At double size, target column 3 has
        // its centre at 3.5, maps to 1.75 and takes source column 1.
        Point p = inv.transformPoint({area.l + x + 0.5, area.t + y + 0.5});
        std::uint32_t value = 0;
        if (!smoothing) {
          double fx = std::floor(p.x), fy = std::floor(p.y);
          // The range is tested on the doubles, before the casts, because a value too large for
          // the integer type must not be cast.
          if (fx >= 0 && fy >= 0 && fx < sw && fy < sh) value = at(std::int64_t(fx), std::int64_t(fy));
        } else {
          // Source pixels have their centres at half coordinates, so subtracting 0.5 makes the
          // whole part the left neighbour and the fraction the right one's weight. p.x = 1.25
          // gives fx = 0.75: column 0 weighs 0.25 and column 1 weighs 0.75.
          double fx = p.x - 0.5, fy = p.y - 0.5;
          // Beyond this range none of the four neighbours lies in the source, so the pixel stays
          // transparent. The negated form also rejects NaN, for which every comparison is false.
          if (!(fx > -1 && fy > -1 && fx < sw && fy < sh)) continue;
          double x0 = std::floor(fx), y0 = std::floor(fy), tx = fx - x0, ty = fy - y0;
          double acc[4] = {0, 0, 0, 0};
          const double wts[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
          for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks the column and bit 1 the row, in the same order as wts.
            std::uint32_t q = at(std::int64_t(x0) + (k & 1), std::int64_t(y0) + (k >> 1));
            // Colours are weighted by alpha as well as by distance; otherwise the colour stored in
            // transparent neighbours would tint the edges.
            double a = (q >> 24) / 255.0 * wts[k];
            acc[0] += a;
            acc[1] += ((q >> 16) & 0xFF) * a;
            acc[2] += ((q >> 8) & 0xFF) * a;
            acc[3] += (q & 0xFF) * a;
          }
          if (acc[0] > 0) {
            // acc[0] is the resulting alpha. Dividing by it undoes the alpha weighting, and the
            // further 255 brings the channels to the 0..1 range pack expects.
            double c[3] = {acc[1] / acc[0] / 255, acc[2] / acc[0] / 255, acc[3] / acc[0] / 255};
            value = pack(acc[0], c);
          }
        }
        out[static_cast<std::size_t>(y) * static_cast<std::size_t>(rw) + static_cast<std::size_t>(x)] = value;
      }
    }
    // The buffer already lies within the clip, so none is passed on. Pixels left at 0 do not touch
    // the target.
    target.blendPixels(out.data(), rw, rh, area.l, area.t, ct, mode, std::nullopt);
  }

  static void drawGraphics(BitmapData& target, const Graphics& g, const Matrix& m,
                           const std::optional<ColorTransform>& ct, BlendMode mode,
                           const std::optional<Rectangle>& clip, bool smoothing) {
    render::RasterizeOptions options;
    options.antialias = smoothing;
    Rectangle area = target.get_rect();
    // Only the part that can reach the target is rasterised. The raster comes back as its own
    // bitmap with the offset at which it belongs, and may be null when there is nothing to blend.
    if (clip) area = area.intersection(*clip);
    if (area.isEmpty()) return;
    options.clip = area;
    auto r = render::GraphicsRasterizer::rasterize(g, m, options);
    if (!r.bitmap) return;
    target.blendPixels(r.bitmap->pixels().data(), r.bitmap->get_width(), r.bitmap->get_height(), r.offsetX,
                       r.offsetY, ct, mode, clip);
  }

  static void drawObject(BitmapData& target, const DisplayObject& obj, Matrix m, const ColorTransform& ct,
                         BlendMode mode, std::optional<Rectangle> clip, bool smoothing) {
    // An absent transform lets blendPixels skip the per-pixel call, so an identity is not passed
    // on.
    std::optional<ColorTransform> cto;
    if (!ct.isIdentity()) cto = ct;
    if (const auto& sr = obj.get_scrollRect()) {
      // The shift comes first, in the object's own coordinates, so the scroll rectangle's corner
      // lands on the object's origin. With x = 10, width 50 and a plain matrix, content from 10 to
      // 60 appears at 0 to 50, and the clip computed below covers just that.
      m = Matrix(1, 0, 0, 1, -sr->x, -sr->y) * m;
      // The scroll rectangle clips where it stays axis-aligned.
      if (m.b == 0 && m.c == 0) {
        Rectangle dev = m.transformRect(*sr);
        // Clips only narrow on the way down: a nested scroll rectangle cannot show more than its
        // ancestors allow.
        clip = clip ? clip->intersection(dev) : dev;
        if (clip->isEmpty()) return;
      }
    }
    bool known = false;
    if (const auto* shape = dynamic_cast<const Shape*>(&obj)) {
      known = true;
      drawGraphics(target, shape->get_graphics(), m, cto, mode, clip, smoothing);
    }
    // The casts do not exclude each other. An object's own graphics are drawn before the children
    // it holds, which therefore appear on top.
    if (const auto* sprite = dynamic_cast<const Sprite*>(&obj)) {
      known = true;
      drawGraphics(target, sprite->get_graphics(), m, cto, mode, clip, smoothing);
    }
    if (const auto* bitmap = dynamic_cast<const Bitmap*>(&obj)) {
      // A Bitmap without a picture still counts as known: it draws nothing and is not reported.
      known = true;
      if (const auto& bd = bitmap->get_bitmapData())
        drawPixels(target, bd->pixels(), bd->get_width(), bd->get_height(), m, cto, mode, clip,
                   smoothing || bitmap->get_smoothing());
    }
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&obj)) {
      known = true;
      int n = container->get_numChildren();
      // Masks are not drawn as content; the CPU drawing does not apply them.
      std::set<const DisplayObject*> masks;
      for (int i = 0; i < n; ++i)
        if (auto child = container->getChildAt(i); child && child->get_mask()) masks.insert(child->get_mask().get());
      for (int i = 0; i < n; ++i) {
        auto child = container->getChildAt(i);
        if (!child || !child->get_visible() || masks.count(child.get())) continue;
        // Each child starts from a copy of the parent's transform, so its alpha and colours reach
        // its own subtree but not its siblings. Alpha travels as the alpha multiplier of a colour
        // transform, so one value carries both down to the pixels.
        ColorTransform childCt = ct;
        childCt.concat(ColorTransform(1, 1, 1, child->get_alpha()));
        childCt.concat(child->get_colorTransform());
        BlendMode childMode = child->get_blendMode();
        // A child without a special mode takes the one passed down, which is how the mode given to
        // draw() reaches the leaves. A child with its own mode replaces it for its whole subtree.
        if (childMode == BlendMode::NORMAL || childMode == BlendMode::LAYER) childMode = mode;
        // The child's own matrix applies first, then the parent's. The object draw() is given gets
        // no such step: on this path its own matrix, alpha and blend mode are not applied.
        Matrix childMatrix = child->get_matrix() * m;
        drawObject(target, *child, childMatrix, childCt, childMode, clip, smoothing);
      }
    }
    if (!known) {
      auto& reported = reportedUndrawable();
      int status = 0;
      // __cxa_demangle returns memory from malloc, which the caller must free. On failure it
      // returns null, the raw type name is used, and freeing null does nothing.
      char* readable = abi::__cxa_demangle(typeid(obj).name(), nullptr, nullptr, &status);
      std::string type = status == 0 && readable ? readable : typeid(obj).name();
      std::free(readable);
      // insert tells whether the name is new, so an animation drawn every frame traces each type
      // once.
      if (reported.insert(type).second)
        TRACE("[WARN] BitmapData.draw: without the renderer a " + type + " cannot be drawn");
    }
  }
};

// A refused size returns before any pixel is allocated or the size is stored. The decoders below
// recognise this by a size or pixel count that differs from what they asked for. The product is
// taken in 64 bits, since two large sides would overflow an int.
BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor) : transparent_(transparent) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      std::int64_t(width) * height > kMaxPixels) {
    TRACE("ERROR - invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    return;
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), forceAlpha(fillColor));
}

BitmapData::~BitmapData() = default;

// Records a change made to the pixels from outside the methods here. An area that misses the
// picture records nothing.
void BitmapData::markChanged(const Rectangle& area) {
  PixRect r = pixRect(area).intersect({0, 0, width_, height_});
  if (r.empty()) return;
  widenChange(r.l, r.t, r.r, r.b);
}

// Only one box is kept, covering everything since changeBase_. A version older than that, or one
// this picture has not reached, gets the whole picture. Otherwise the box may cover too much but
// not too little: with base 5 and current version 8, asking from 6 also returns what changed
// between 5 and 6.
Rectangle BitmapData::changedSince(std::uint64_t version) const {
  if (version == version_) return {};
  if (version < changeBase_ || version > version_) return get_rect();
  // The box is cut to the present size, because dispose() may have shrunk the picture since it was
  // recorded.
  const PixRect r = PixRect{changeL_, changeT_, changeR_, changeB_}.intersect({0, 0, width_, height_});
  if (r.empty()) return {};
  return {double(r.l), double(r.t), double(r.r - r.l), double(r.b - r.t)};
}

// Starts a new box at the current version. The edges are set inside out, so the first change
// widens them to exactly its own area. After this, a holder of an earlier version is given the
// whole picture.
void BitmapData::settleChanges() const {
  changeBase_ = version_;
  changeL_ = changeT_ = kNoChange;
  changeR_ = changeB_ = -kNoChange;
}

// Outside the picture the answer is 0, the same as for a transparent pixel. copyPixels relies on
// this where the alpha picture is smaller than the area copied. A disposed picture has size 0, so
// every position is outside.
std::uint32_t BitmapData::getPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return row(y)[x];
}

std::uint32_t BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  row(y)[x] = forceAlpha(argb);
  widenChange(x, y, x + 1, y + 1);
}

void BitmapData::setPixel(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  auto& p = row(y)[x];
  // Only the colour is replaced; the pixel's present alpha is kept, so colouring a transparent
  // pixel of a transparent picture does not make it visible.
  p = forceAlpha((p & 0xFF000000u) | (rgb & 0xFFFFFFu));
  widenChange(x, y, x + 1, y + 1);
}

// Replaces pixels instead of blending them, so on a transparent picture a fill with 0 clears the
// area.
void BitmapData::fillRect(const Rectangle& rect, std::uint32_t argb) {
  PixRect r = pixRect(rect).intersect({0, 0, width_, height_});
  if (r.empty()) return;
  std::uint32_t c = forceAlpha(argb);
  for (int y = r.t; y < r.b; ++y) std::fill(row(y) + r.l, row(y) + r.r, c);
  widenChange(r.l, r.t, r.r, r.b);
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
  if (width_ == 0 || height_ == 0) {
    // The constructor refuses a zero size with a trace, so the empty copy is made at one pixel and
    // then disposed.
    auto empty = std::make_shared<BitmapData>(1, 1, transparent_, 0);
    empty->dispose();
    return empty;
  }
  // Made at one pixel and given the pixels: filling a large picture only to overwrite it costs as much as the copy.
  auto copy = std::make_shared<BitmapData>(1, 1, transparent_, 0);
  // Size and pixels must change together, because rows are located by the width. The source's
  // version and changed box are not carried over.
  copy->width_ = width_;
  copy->height_ = height_;
  copy->pixels_ = pixels_;
  return copy;
}

void BitmapData::dispose() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  // With size 0 the clipping in the other methods leaves them nothing to do, so a disposed picture
  // can still be called.
  width_ = height_ = 0;
  disposed_ = true;
  markChanged();
}

void BitmapData::blendPixels(const std::uint32_t* src, int srcWidth, int srcHeight, int dx, int dy,
                             const std::optional<ColorTransform>& ct, BlendMode mode,
                             const std::optional<Rectangle>& clip) {
  // Works in target coordinates; subtracting dx and dy leads back to the source. With dx = -3 the
  // area starts at column 0 and the first pixel read is in[3]. src must hold srcWidth * srcHeight
  // words without padding between rows.
  PixRect area = PixRect{dx, dy, dx + srcWidth, dy + srcHeight}.intersect({0, 0, width_, height_});
  if (clip) area = area.intersect(pixRect(*clip));
  if (area.empty()) return;
  bool plain = !ct || ct->isIdentity();
  for (int y = area.t; y < area.b; ++y) {
    const std::uint32_t* in = src + static_cast<std::size_t>(y - dy) * static_cast<std::size_t>(srcWidth);
    std::uint32_t* out = row(y);
    for (int x = area.l; x < area.r; ++x) {
      std::uint32_t s = in[x - dx];
      // Fully transparent source pixels leave the target alone, whatever the colour transform.
      if (s == 0) continue;
      if (!plain) s = ct->apply(s);
      out[x] = forceAlpha(composite(out[x], s, mode));
    }
  }
  // The whole cut area is noted as changed, including pixels that were skipped.
  widenChange(area.l, area.t, area.r, area.b);
}

template <class Fn>
bool BitmapData::forEachCopiedPixel(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                                    Fn&& fn) {
  // Calls fn(x, y, source pixel, target pixel by reference) for each pair that lies in both
  // pictures, with x and y in the source. False means nothing was visited and no change recorded.
  if (!std::isfinite(destPoint.x) || !std::isfinite(destPoint.y)) return false;
  PixRect requested = pixRect(sourceRect);
  // Source pixel (x, y) lands on (x + dx, y + dy).
  int dx = toInt(destPoint.x) - requested.l, dy = toInt(destPoint.y) - requested.t;
  // The target's bounds are shifted back into source coordinates, so one intersection respects
  // both pictures. Copying a source 10 wide to x = 95 of a target 100 wide gives dx = 95, a target
  // range of [-95, 5), and so source columns 0 to 4.
  PixRect area = requested.intersect({0, 0, source.width_, source.height_})
                     .intersect(PixRect{0, 0, width_, height_}.shifted(-dx, -dy));
  if (area.empty()) return false;
  // Copying onto itself reads from a snapshot, so overlapping areas come out right.
  std::vector<std::uint32_t> snapshot;
  const std::vector<std::uint32_t>* src = &source.pixels_;
  if (&source == this) {
    snapshot = pixels_;
    src = &snapshot;
  }
  for (int y = area.t; y < area.b; ++y) {
    const std::uint32_t* in = src->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width_);
    std::uint32_t* out = row(y + dy);
    for (int x = area.l; x < area.r; ++x) fn(x, y, in[x], out[x + dx]);
  }
  widenChange(area.l + dx, area.t + dy, area.r + dx, area.b + dy);
  return true;
}

void BitmapData::copyPixels(const std::shared_ptr<BitmapData>& source, const Rectangle& sourceRect,
                            const Point& destPoint, const std::shared_ptr<BitmapData>& alphaBitmapData,
                            const Point& alphaPoint, bool mergeAlpha) {
  if (!source) {
    TRACE("ERROR - copyPixels: no source bitmap");
    return;
  }
  int ax = 0, ay = 0;
  if (alphaBitmapData) {
    if (!std::isfinite(alphaPoint.x) || !std::isfinite(alphaPoint.y)) return;
    PixRect requested = pixRect(sourceRect);
    // Lines alphaPoint up with the corner of the requested rectangle before cutting, so the two
    // stay aligned when part of it is cut off. With sourceRect.x = 4 and alphaPoint.x = 0, ax is
    // -4 and source column 4 reads alpha column 0.
    ax = toInt(alphaPoint.x) - requested.l;
    ay = toInt(alphaPoint.y) - requested.t;
  }
  forEachCopiedPixel(*source, sourceRect, destPoint, [&](int x, int y, std::uint32_t s, std::uint32_t& d) {
    if (alphaBitmapData) {
      std::uint32_t am = alphaBitmapData->getPixel32(x + ax, y + ay) >> 24;
      // Multiplies the two alphas as fractions of 255, where adding 127 rounds to the nearest: 128
      // * 127 = 16256 gives 64, while plain division would give 63. Two opaque alphas still give
      // 255.
      std::uint32_t a = ((s >> 24) * am + 127) / 255;
      s = a ? (a << 24) | (s & 0xFFFFFFu) : 0;
    }
    // Without mergeAlpha the target pixel is replaced, even by a transparent one; with it the
    // source is laid over what is there.
    d = forceAlpha(mergeAlpha ? composite(d, s, BlendMode::NORMAL) : s);
  });
}

void BitmapData::draw(const std::shared_ptr<BitmapData>& source, const std::optional<Matrix>& matrix,
                      const std::optional<ColorTransform>& colorTransform, BlendMode blendMode,
                      const std::optional<Rectangle>& clipRect, bool smoothing) {
  if (!source) {
    TRACE("ERROR - BitmapData.draw: no source");
    return;
  }
  Matrix m = matrix.value_or(Matrix());
  // A picture drawn into itself is sampled from a copy, so the source stays as it was while the
  // target changes. Pictures do not pass through the installed drawer; they are drawn on the CPU
  // here.
  if (source.get() == this) {
    std::vector<std::uint32_t> snapshot = pixels_;
    CpuDrawer::drawPixels(*this, snapshot, width_, height_, m, colorTransform, blendMode, clipRect, smoothing);
  } else {
    CpuDrawer::drawPixels(*this, source->pixels_, source->width_, source->height_, m, colorTransform, blendMode,
                          clipRect, smoothing);
  }
}

void BitmapData::draw(const std::shared_ptr<DisplayObject>& source, const std::optional<Matrix>& matrix,
                      const std::optional<ColorTransform>& colorTransform, BlendMode blendMode,
                      const std::optional<Rectangle>& clipRect, bool smoothing) {
  if (!source) {
    TRACE("ERROR - BitmapData.draw: no source");
    return;
  }
  if (width_ == 0) return;
  DrawParams params{matrix.value_or(Matrix()), colorTransform, blendMode, clipRect, smoothing};
  // The drawer returns whether it did the work. It does not say which pixels it wrote, so the
  // whole picture is marked changed. On false, the CPU drawing below takes over.
  if (const auto& drawer = installedDrawer()) {
    if (drawer(*this, *source, params)) {
      markChanged();
      return;
    }
  }
  CpuDrawer::drawObject(*this, *source, params.matrix, colorTransform.value_or(ColorTransform()), blendMode, clipRect,
                        smoothing);
}

// Returns the drawer that was installed before, so the caller can put it back. An empty function
// turns to CPU drawing.
BitmapData::DisplayObjectDrawer BitmapData::setDisplayObjectDrawer(DisplayObjectDrawer drawer) {
  return std::exchange(installedDrawer(), std::move(drawer));
}

bool BitmapData::hasDisplayObjectDrawer() { return static_cast<bool>(installedDrawer()); }

void BitmapData::colorTransform(const Rectangle& rect, const ColorTransform& ct) {
  PixRect r = pixRect(rect).intersect({0, 0, width_, height_});
  if (r.empty()) return;
  for (int y = r.t; y < r.b; ++y)
    for (int x = r.l; x < r.r; ++x) row(y)[x] = forceAlpha(ct.apply(row(y)[x]));
  widenChange(r.l, r.t, r.r, r.b);
}

Rectangle BitmapData::getColorBoundsRect(std::uint32_t mask, std::uint32_t color, bool findColor) const {
  // color is not masked, so bits it has outside mask make a match impossible. With mask
  // 0xFF000000, color 0 and findColor false, the hits are the pixels that are not fully
  // transparent.
  const auto hit = [&](std::uint32_t p) { return ((p & mask) == color) == findColor; };
  // Whether [from, to) of a row holds a hit: a reduction without an early exit, which the compiler vectorises,
  // so that a mostly empty picture (the editor's stroke buffer) is passed quickly.
  constexpr int kStretch = 64;
  const auto anyHit = [&](const std::uint32_t* in, int from, int to) {
    unsigned any = 0;
    // The full stretch has its own loop, because a constant length is what the compiler can
    // vectorise best; the other loop serves the shorter rest of a row.
    if (to - from == kStretch) {
      for (int k = 0; k < kStretch; ++k) any |= unsigned(hit(in[from + k]));
    } else {
      for (int x = from; x < to; ++x) any |= unsigned(hit(in[x]));
    }
    return any != 0;
  };
  // Starts inside out, so the first hit sets every edge, and r still at -1 after the loop means
  // there was none.
  int l = width_, t = height_, r = -1, b = -1;
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* in = row(y);
    // Finds the stretch with the first hit, then the pixel within it. In a row of 100 the
    // stretches are [0, 64) and [64, 100); without a hit, first ends at 128, past the width, and
    // the row is skipped.
    int first = 0;
    while (first < width_ && !anyHit(in, first, std::min(width_, first + kStretch))) first += kStretch;
    if (first >= width_) continue;
    while (!hit(in[first])) ++first;
    // The same search from the right. The hit at first guarantees that both loops end, and the
    // lower limit keeps a stretch from reaching before it.
    int last = width_;
    while (!anyHit(in, std::max(first, last - kStretch), last)) last -= kStretch;
    // last was one past the stretch; from here on it names a pixel.
    --last;
    while (!hit(in[last])) --last;
    l = std::min(l, first);
    r = std::max(r, last);
    t = std::min(t, y);
    // Rows are visited from top to bottom, so the latest row with a hit is the lowest.
    b = y;
  }
  if (r < 0) return {};
  // The edges are inclusive, hence the 1: hits in columns 3 and 7 give x = 3 and a width of 5.
  return {double(l), double(t), double(r - l + 1), double(b - t + 1)};
}

void BitmapData::floodFill(int x, int y, std::uint32_t color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const std::uint32_t target = row(y)[x], fill = forceAlpha(color);
  // Needed for the loop to end: with equal colours a filled pixel would still look unfilled, and
  // its seed would be pushed again and again.
  if (target == fill) return;
  // Scanline fill with an explicit stack: each popped seed fills its whole run, then seeds the runs
  // above and below it.
  std::vector<std::pair<int, int>> stack{{x, y}};
  PixRect filled{x, y, x + 1, y + 1};
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    std::uint32_t* line = row(sy);
    // A seed may have been filled through another run since it was pushed.
    if (line[sx] != target) continue;
    int l = sx, r = sx;
    while (l > 0 && line[l - 1] == target) --l;
    while (r + 1 < width_ && line[r + 1] == target) ++r;
    std::fill(line + l, line + r + 1, fill);
    filled = {std::min(filled.l, l), std::min(filled.t, sy), std::max(filled.r, r + 1), std::max(filled.b, sy + 1)};
    // Only the columns of this run are looked at in the rows above and below, so areas that touch
    // just at a corner are not joined.
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height_) continue;
      const std::uint32_t* next = row(ny);
      // One seed per run is enough, since popping it fills the whole run. Matches at columns 2, 3,
      // 4 and 7 push seeds at 2 and 7.
      bool inRun = false;
      for (int i = l; i <= r; ++i) {
        bool match = next[i] == target;
        if (match && !inRun) stack.push_back({i, ny});
        inRun = match;
      }
    }
  }
  widenChange(filled.l, filled.t, filled.r, filled.b);
}

void BitmapData::applyFilter(const std::shared_ptr<BitmapData>& source, const Rectangle& sourceRect,
                             const Point& destPoint, const std::shared_ptr<BitmapFilter>& filter) {
  if (!source || !filter) {
    TRACE("ERROR - applyFilter: no source bitmap or filter");
    return;
  }
  // A colour matrix needs nothing but the pixel itself, so it runs on the CPU without a renderer.
  // Other filters are left to the installed drawer.
  if (auto matrix = std::dynamic_pointer_cast<ColorMatrixFilter>(filter)) {
    forEachCopiedPixel(*source, sourceRect, destPoint,
                       [&](int, int, std::uint32_t in, std::uint32_t& out) { out = forceAlpha(matrix->apply(in)); });
    return;
  }
  if (!hasDisplayObjectDrawer()) {
    TRACE("ERROR - applyFilter: this filter needs the renderer");
    return;
  }
  // The source area as a filtered bitmap, drawn over a cleared destination area.
  PixRect area = pixRect(sourceRect).intersect({0, 0, source->width_, source->height_});
  if (area.empty() || !std::isfinite(destPoint.x) || !std::isfinite(destPoint.y)) return;
  // The source area is copied out before the destination is cleared, so a picture can be filtered
  // onto itself.
  auto part = std::make_shared<BitmapData>(area.r - area.l, area.b - area.t, true, 0);
  part->copyPixels(source, Rectangle(area.l, area.t, area.r - area.l, area.b - area.t), Point(0, 0));
  auto bitmap = std::make_shared<Bitmap>(part);
  bitmap->set_filters({filter});
  // draw() ignores the filters of the object it is given, not those of its children.
  auto holder = std::make_shared<Sprite>();
  holder->addChild(bitmap);
  Rectangle target(toInt(destPoint.x), toInt(destPoint.y), area.r - area.l, area.b - area.t);
  fillRect(target, 0);
  Matrix at;
  at.translate(target.x, target.y);
  // The target rectangle also serves as clip, so a filter that spreads beyond its picture, as a
  // blur does, leaves the pixels around the area alone.
  draw(std::static_pointer_cast<DisplayObject>(holder), at, std::nullopt, BlendMode::NORMAL, target, true);
}

std::uint32_t BitmapData::threshold(const std::shared_ptr<BitmapData>& source, const Rectangle& sourceRect,
                                    const Point& destPoint, const std::string& operation, std::uint32_t thresholdValue,
                                    std::uint32_t color, std::uint32_t mask, bool copySource) {
  if (!source) {
    TRACE("ERROR - threshold: no source bitmap");
    return 0;
  }
  static const char* const kOps[] = {"<", "<=", ">", ">=", "==", "!="};
  int op = -1;
  for (int i = 0; i < 6; ++i)
    if (operation == kOps[i]) op = i;
  if (op < 0) {
    TRACE("ERROR - threshold: unknown operation \"" + operation + "\"");
    return 0;
  }
  // Both sides are masked and compared as one unsigned number, so with several channels in the
  // mask the highest one decides first. With mask 0xFF000000, threshold 0x80000000 and "<", pixels
  // with alpha below 128 pass.
  const std::uint32_t ref = thresholdValue & mask, fill = forceAlpha(color);
  std::uint32_t count = 0;
  forEachCopiedPixel(*source, sourceRect, destPoint, [&](int, int, std::uint32_t in, std::uint32_t& out) {
    std::uint32_t v = in & mask;
    bool pass = false;
    switch (op) {
      case 0: pass = v < ref; break;
      case 1: pass = v <= ref; break;
      case 2: pass = v > ref; break;
      case 3: pass = v >= ref; break;
      case 4: pass = v == ref; break;
      case 5: pass = v != ref; break;
    }
    if (pass) {
      out = fill;
      // Counts only passing pixels within both pictures. Pixels that fail leave the target as it
      // was unless copySource is set.
      ++count;
    } else if (copySource) {
      out = forceAlpha(in);
    }
  });
  return count;
}

void BitmapData::scroll(int dx, int dy) {
  if (width_ == 0 || (dx == 0 && dy == 0)) return;
  // A shift by the full size or more leaves no pixel inside, so the picture stays unchanged. The
  // 64-bit value matters for the smallest int, whose absolute value does not fit in an int.
  if (std::abs(std::int64_t(dx)) >= width_ || std::abs(std::int64_t(dy)) >= height_) return;
  std::vector<std::uint32_t> snapshot = pixels_;
  // Only rows and columns that receive a pixel are written; the strip uncovered keeps its old
  // content. At width 10 and dx = 3, columns 3 to 9 receive the old 0 to 6, and 0 to 2 stay.
  for (int y = std::max(0, dy); y < std::min(height_, height_ + dy); ++y) {
    const std::uint32_t* in = snapshot.data() + static_cast<std::size_t>(y - dy) * static_cast<std::size_t>(width_);
    std::uint32_t* out = row(y);
    int l = std::max(0, dx), r = std::min(width_, width_ + dx);
    std::copy(in + (l - dx), in + (r - dx), out + l);
  }
  widenChange(std::max(0, dx), std::max(0, dy), std::min(width_, width_ + dx), std::min(height_, height_ + dy));
}

void BitmapData::copyChannel(const std::shared_ptr<BitmapData>& source, const Rectangle& sourceRect,
                             const Point& destPoint, std::uint32_t sourceChannel, std::uint32_t destChannel) {
  if (!source) {
    TRACE("ERROR - copyChannel: no source bitmap");
    return;
  }
  int from = channelShift(sourceChannel), to = channelShift(destChannel);
  if (from < 0 || to < 0) {
    TRACE("ERROR - copyChannel: invalid channel " + std::to_string(from < 0 ? sourceChannel : destChannel));
    return;
  }
  forEachCopiedPixel(*source, sourceRect, destPoint, [&](int, int, std::uint32_t in, std::uint32_t& out) {
    std::uint32_t v = (in >> from) & 0xFF;
    // Clears the byte of the destination channel and puts the source byte there; the other three
    // channels stay.
    out = forceAlpha((out & ~(0xFFu << to)) | (v << to));
  });
}

// --- codecs ---

namespace {

struct JpegErrorManager {
  // Must stay the first member: libjpeg knows only the address of pub, and the callbacks cast it
  // back to the whole struct.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

// libjpeg requires that error_exit does not return. The message is formatted first, while the
// error details are at hand, then control jumps back to the setjmp in decodeJpeg.
extern "C" void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level) {
  // Warnings are ignored except a premature end: truncated files are refused, and so are files whose scan
  // stops at a marker before the picture is whole (libjpeg would fill the rest with grey).
  if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->truncated = true;
}

// Decodes into *out. Only trivially destructible objects live in this frame, so the error path's
// longjmp skips no destructor. Returns an error text, or null on success.
const char* decodeJpeg(const std::uint8_t* data, std::size_t size, std::vector<std::uint32_t>* out, int* width,
                       int* height, char* message) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  // The error manager goes in before the decompressor is created, because creating it can already
  // raise an error.
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpegErrorExit;
  err.pub.emit_message = jpegEmitMessage;
  err.truncated = false;
  err.message[0] = '\0';
  char* volatile errorText = message;  // read after a longjmp: must not live in a register
  // setjmp returns a second time, with 1, when jpegErrorExit jumps here. It has to come before the
  // first call that can fail, or the jump would have no target.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(errorText, JMSG_LENGTH_MAX, "%s", err.message);
    return errorText;
  }
  jpeg_create_decompress(&cinfo);
  // The decoder reads from the caller's memory, so data must stay valid until decoding is over.
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // An arithmetic-coded scan may stop anywhere and the rest of the picture decodes from zeros: a few bytes
  // would claim and cost a picture of the largest size. Pictures are Huffman-coded where they are made.
  if (cinfo.arith_code) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "arithmetic coding is not supported");
    return message;
  }
  // The size is checked from the header, before decompression starts and memory is spent on the
  // picture.
  std::int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w <= 0 || h <= 0 || w > BitmapData::kMaxSide || h > BitmapData::kMaxSide ||
      w * h > BitmapData::kMaxDecodedPixels) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "image size %lld x %lld is too large", static_cast<long long>(w),
                  static_cast<long long>(h));
    return message;
  }
  // The library writes each pixel as the 32-bit word it is kept as, alpha opaque: no pass of ours over the bytes.
  cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  jpeg_start_decompress(&cinfo);
  // The buffer arithmetic below relies on four bytes per pixel and on the size the header gave.
  if (cinfo.output_components != 4 || std::int64_t(cinfo.output_width) != w || std::int64_t(cinfo.output_height) != h) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "unsupported colour layout");
    return message;
  }
  // A file that ends early is refused: rows past its data are neither decoded nor given memory, or a few bytes
  // claiming a large picture would cost the whole picture.
  out->clear();
  while (cinfo.output_scanline < cinfo.output_height && !err.truncated) {
    const std::size_t row = cinfo.output_scanline;
    // Growing may move the buffer, so the row pointer is worked out anew after each resize. At
    // width 100, row 2 makes room for 300 words and starts at word 200.
    out->resize((row + 1) * static_cast<std::size_t>(w));
    JSAMPROW rowPtr = reinterpret_cast<JSAMPLE*>(out->data() + row * static_cast<std::size_t>(w));
    if (jpeg_read_scanlines(&cinfo, &rowPtr, 1) != 1) break;
  }
  bool complete = cinfo.output_scanline == cinfo.output_height;
  // Called only when every row has been read, since libjpeg treats finishing earlier as an error.
  if (complete) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Truncation is tested again, because the warning may come with the last row, when the count
  // already looks complete.
  if (!complete || err.truncated) {
    std::snprintf(message, JMSG_LENGTH_MAX, "the data ends early");
    return message;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return nullptr;
}

std::shared_ptr<BitmapData> decodePng(const std::uint8_t* data, std::size_t size) {
  png_image image;
  // libpng's simplified interface expects a zeroed struct with only the version set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    TRACE(std::string("ERROR - cannot decode PNG: ") + image.message);
    png_image_free(&image);
    return nullptr;
  }
  std::int64_t w = image.width, h = image.height;
  if (w <= 0 || h <= 0 || w > BitmapData::kMaxSide || h > BitmapData::kMaxSide ||
      w * h > BitmapData::kMaxDecodedPixels) {
    TRACE("ERROR - cannot decode PNG: image size " + std::to_string(w) + " x " + std::to_string(h) +
          " is too large");
    png_image_free(&image);
    return nullptr;
  }
  // Read straight into 0xAARRGGBB words: their byte order in memory depends on the machine.
  image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  auto bd = std::make_shared<BitmapData>(static_cast<int>(w), static_cast<int>(h), true, 0);
  auto& px = bd->mutablePixels();
  // The pixel count differs if the constructor refused the size; reading then would write past the
  // buffer. The stride is four bytes per pixel, without padding.
  if (px.size() != static_cast<std::size_t>(w * h) ||
      !png_image_finish_read(&image, nullptr, px.data(), static_cast<png_int_32>(w * 4), nullptr)) {
    TRACE(std::string("ERROR - cannot decode PNG: ") + image.message);
    png_image_free(&image);
    return nullptr;
  }
  png_image_free(&image);
  // A PNG may store colour under alpha 0. Clearing it gives transparent pixels the value 0, which
  // blendPixels and pack also use.
  for (auto& p : px)
    if ((p >> 24) == 0) p = 0;
  return bd;
}

}  // namespace

system::Bytes BitmapData::encode(const Rectangle& rect, const PNGEncoderOptions& options) const {
  PixRect r = pixRect(rect).intersect({0, 0, width_, height_});
  if (r.empty()) {
    TRACE("ERROR - encode: the rectangle holds no pixels");
    return {};
  }
  int w = r.r - r.l, h = r.b - r.t;
  // An opaque picture is written without an alpha channel, with three bytes per pixel instead of
  // four.
  int channels = transparent_ ? 4 : 3;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * std::size_t(channels));
  // One loop per layout, walking pointers: the pixel loop tests nothing but its end.
  std::uint8_t* to = raw.data();
  for (int y = r.t; y < r.b; ++y) {
    const std::uint32_t* from = row(y) + r.l;
    const std::uint32_t* const end = from + w;
    if (channels == 4) {
      for (; from != end; ++from, to += 4) {
        const std::uint32_t p = *from;
        to[0] = static_cast<std::uint8_t>(p >> 16);
        to[1] = static_cast<std::uint8_t>(p >> 8);
        to[2] = static_cast<std::uint8_t>(p);
        to[3] = static_cast<std::uint8_t>(p >> 24);
      }
    } else {
      for (; from != end; ++from, to += 3) {
        const std::uint32_t p = *from;
        to[0] = static_cast<std::uint8_t>(p >> 16);
        to[1] = static_cast<std::uint8_t>(p >> 8);
        to[2] = static_cast<std::uint8_t>(p);
      }
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = transparent_ ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  image.flags = options.fastCompression ? PNG_IMAGE_FLAG_FAST : 0;
  png_alloc_size_t size = 0;
  png_int_32 stride = w * channels;
  // The first call has no buffer and only finds the size needed; the second writes the file.
  // Either failure traces libpng's message and returns no bytes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), stride, nullptr)) {
    TRACE(std::string("ERROR - encode: ") + image.message);
    png_image_free(&image);
    return {};
  }
  system::Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, raw.data(), stride, nullptr)) {
    TRACE(std::string("ERROR - encode: ") + image.message);
    png_image_free(&image);
    return {};
  }
  png_image_free(&image);
  // The second call stores the size actually written, and the result is cut to it.
  out.resize(size);
  return out;
}

std::shared_ptr<BitmapData> BitmapData::fromBytes(const system::Bytes& bytes) {
  return fromBytes(bytes.data(), bytes.size());
}

std::shared_ptr<BitmapData> BitmapData::fromBytes(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The format is told by the leading bytes, not by a name or type. Null or too short data matches
  // neither signature and ends in the trace at the bottom.
  if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return decodePng(data, size);
  if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    char message[JMSG_LENGTH_MAX];
    if (const char* error = decodeJpeg(data, size, &px, &w, &h, message)) {
      TRACE(std::string("ERROR - cannot decode JPEG: ") + error);
      return nullptr;
    }
    auto bd = std::make_shared<BitmapData>(w, h, false, 0);
    // The constructor may refuse a size the decoder accepted, as the two check different pixel
    // limits. The width then is not w, and null is returned.
    if (bd->get_width() != w) return nullptr;
    // On success decodeJpeg has filled exactly w * h words, so its buffer can take the place of
    // the picture's own without a copy.
    bd->mutablePixels() = std::move(px);
    return bd;
  }
  TRACE("ERROR - cannot decode image: not PNG or JPEG data (" + std::to_string(size) + " bytes)");
  return nullptr;
}

}  // namespace platform::display
