#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/BlendMode.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Bytes.hpp"

namespace platform::display {

class BitmapFilter;

class DisplayObject;

// Channel bits for copyChannel.
namespace BitmapDataChannel {
constexpr std::uint32_t RED = 1;
constexpr std::uint32_t GREEN = 2;
constexpr std::uint32_t BLUE = 4;
constexpr std::uint32_t ALPHA = 8;
}  // namespace BitmapDataChannel

struct PNGEncoderOptions {
  bool fastCompression = false;
};

// A picture in memory: ARGB pixels (not premultiplied), row by row from the top left.
// Reads outside the picture give 0; writes outside are ignored. As with premultiplied storage, a
// fully transparent pixel of a transparent picture reads 0 whatever colour was written. Rectangles are cut to whole pixels:
// the left/top edge is floor(x), the right/bottom edge floor(x + width).
class BitmapData {
 public:
  // The largest side and pixel count accepted; larger or non-positive sizes give an empty picture
  // with a trace.
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxPixels = 16384LL * 16384LL;
  // Decoded images may not exceed this many pixels (a small file can declare a huge size).
  static constexpr std::int64_t kMaxDecodedPixels = 8192LL * 8192LL;

  BitmapData(int width, int height, bool transparent = true, std::uint32_t fillColor = 0xFFFFFFFF);
  ~BitmapData();
  BitmapData(const BitmapData&) = delete;
  BitmapData& operator=(const BitmapData&) = delete;

  int get_width() const { return width_; }
  int get_height() const { return height_; }
  bool get_transparent() const { return transparent_; }
  geom::Rectangle get_rect() const { return {0, 0, double(width_), double(height_)}; }

  // RGB without alpha.
  std::uint32_t getPixel(int x, int y) const;
  std::uint32_t getPixel32(int x, int y) const;
  // Keeps the pixel's alpha.
  void setPixel(int x, int y, std::uint32_t rgb);
  // An opaque picture keeps alpha 0xFF.
  void setPixel32(int x, int y, std::uint32_t argb);
  void fillRect(const geom::Rectangle& rect, std::uint32_t argb);
  std::shared_ptr<BitmapData> clone() const;
  // Frees the pixels; the picture is then 0 × 0.
  void dispose();
  bool isDisposed() const { return disposed_; }

  // No-op brackets around batches of pixel writes; kept for callers that use them.
  void lock() {}
  void unlock() {}

  // Copies sourceRect of source to destPoint. Without mergeAlpha the pixels are replaced (alpha
  // included); with it they are composited source-over. An alpha bitmap multiplies the source alpha
  // by its own alpha at alphaPoint + the offset inside sourceRect (0 outside it). The source may be
  // this picture (overlaps are handled).
  void copyPixels(const std::shared_ptr<BitmapData>& source, const geom::Rectangle& sourceRect,
                  const geom::Point& destPoint, const std::shared_ptr<BitmapData>& alphaBitmapData = nullptr,
                  const geom::Point& alphaPoint = {}, bool mergeAlpha = false);

  // Draws a picture through matrix, composited with the blend mode over these pixels; clipRect is
  // in this picture's pixels. Without smoothing each target pixel takes the nearest source pixel, so
  // whole-pixel translations copy colours exactly.
  void draw(const std::shared_ptr<BitmapData>& source, const std::optional<geom::Matrix>& matrix = std::nullopt,
            const std::optional<geom::ColorTransform>& colorTransform = std::nullopt,
            BlendMode blendMode = BlendMode::NORMAL, const std::optional<geom::Rectangle>& clipRect = std::nullopt,
            bool smoothing = false);
  // Draws a display object and its children; its own transform, colour transform, alpha, blend mode
  // and visibility are replaced by the arguments. Goes through the installed drawer (the renderer);
  // without one (or when it fails) Shapes, Sprites and Bitmaps are drawn on the CPU. Vector shapes
  // are antialiased only with smoothing, so an unsmoothed draw keeps exact colours.
  void draw(const std::shared_ptr<DisplayObject>& source, const std::optional<geom::Matrix>& matrix = std::nullopt,
            const std::optional<geom::ColorTransform>& colorTransform = std::nullopt,
            BlendMode blendMode = BlendMode::NORMAL, const std::optional<geom::Rectangle>& clipRect = std::nullopt,
            bool smoothing = false);

  // Puts sourceRect of source, passed through the filter, at destPoint, replacing the pixels there.
  // A colour-matrix filter runs here on the CPU; other filters go through the installed drawer (the
  // renderer), and without one they are traced and skipped.
  void applyFilter(const std::shared_ptr<BitmapData>& source, const geom::Rectangle& sourceRect,
                   const geom::Point& destPoint, const std::shared_ptr<BitmapFilter>& filter);

  struct DrawParams {
    geom::Matrix matrix;
    std::optional<geom::ColorTransform> colorTransform;
    BlendMode blendMode = BlendMode::NORMAL;
    std::optional<geom::Rectangle> clipRect;
    bool smoothing = false;
  };
  // Draws `source` into `target`; false when it could not (the CPU then draws what it can).
  using DisplayObjectDrawer =
      std::function<bool(BitmapData& target, const DisplayObject& source, const DrawParams& params)>;
  // Installed by the renderer; an empty function uninstalls. Returns the drawer it replaces.
  static DisplayObjectDrawer setDisplayObjectDrawer(DisplayObjectDrawer drawer);
  static bool hasDisplayObjectDrawer();

  // Applies the colour transform to every pixel of rect.
  void colorTransform(const geom::Rectangle& rect, const geom::ColorTransform& ct);
  // The smallest rectangle holding every pixel whose (pixel & mask) equals colour (findColor) or
  // differs from it (!findColor); (0, 0, 0, 0) when there is none.
  geom::Rectangle getColorBoundsRect(std::uint32_t mask, std::uint32_t color, bool findColor = true) const;
  // Paints the 4-connected region of pixels equal (all 32 bits) to the pixel at (x, y).
  void floodFill(int x, int y, std::uint32_t color);
  // For each pixel of sourceRect: when (source & mask) <op> (threshold & mask) holds, the pixel at
  // destPoint + offset becomes colour; otherwise it becomes the source pixel if copySource, else it
  // stays. op is one of "<", "<=", ">", ">=", "==", "!=" (comparisons unsigned). Returns how many
  // pixels passed; an unknown op is traced and changes nothing.
  std::uint32_t threshold(const std::shared_ptr<BitmapData>& source, const geom::Rectangle& sourceRect,
                          const geom::Point& destPoint, const std::string& operation, std::uint32_t threshold,
                          std::uint32_t color = 0, std::uint32_t mask = 0xFFFFFFFF, bool copySource = false);
  // Moves the pixels by (dx, dy); the uncovered area keeps its old pixels.
  void scroll(int dx, int dy);
  // Copies one channel (a BitmapDataChannel bit) of source into one channel of this picture.
  void copyChannel(const std::shared_ptr<BitmapData>& source, const geom::Rectangle& sourceRect,
                   const geom::Point& destPoint, std::uint32_t sourceChannel, std::uint32_t destChannel);

  // PNG bytes of rect (RGBA when transparent, else RGB); empty (traced) when rect holds no pixel.
  system::Bytes encode(const geom::Rectangle& rect, const PNGEncoderOptions& options = {}) const;
  // Decodes PNG or JPEG bytes. Anything else, damaged data or a size beyond the limits gives null
  // with a trace. PNGs are transparent, JPEGs opaque.
  static std::shared_ptr<BitmapData> fromBytes(const system::Bytes& bytes);
  static std::shared_ptr<BitmapData> fromBytes(const std::uint8_t* data, std::size_t size);

  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  // The pixels to write: all of them count as changed. The second form names the area the caller is
  // about to change (cut to the picture), so that only that area is sent to the GPU again.
  std::vector<std::uint32_t>& mutablePixels() {
    markChanged();
    return pixels_;
  }
  std::vector<std::uint32_t>& mutablePixels(const geom::Rectangle& area) {
    markChanged(area);
    return pixels_;
  }
  // Changes whenever the pixels change, so a renderer knows to upload them again.
  std::uint64_t get_version() const { return version_; }
  void markChanged() { widenChange(0, 0, width_, height_); }
  void markChanged(const geom::Rectangle& area);
  // The whole pixels changed since `version`: empty when none did, the whole picture when the record
  // does not reach back that far. The record starts at the version of the last settleChanges().
  geom::Rectangle changedSince(std::uint64_t version) const;
  // Starts the record afresh at the current version. Called by the one consumer that keeps up with
  // every change (the renderer, after an upload); any other consumer then gets the whole picture.
  void settleChanges() const;
  // The renderer's texture of these pixels (and the version it holds); dies with the picture.
  std::shared_ptr<void>& rendererSlot() const { return rendererSlot_; }

 private:
  // Opaque pictures keep alpha 0xFF; in transparent ones a fully transparent pixel is always 0.
  std::uint32_t forceAlpha(std::uint32_t argb) const {
    return transparent_ ? ((argb >> 24) ? argb : 0u) : (argb | 0xFF000000u);
  }
  std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  const std::uint32_t* row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  // Composites `src` (width × height pixels, non-premultiplied) at (dx, dy), clipped to `clip`.
  void blendPixels(const std::uint32_t* src, int srcWidth, int srcHeight, int dx, int dy,
                   const std::optional<geom::ColorTransform>& ct, BlendMode mode,
                   const std::optional<geom::Rectangle>& clip);
  // Calls fn(sourceX, sourceY, sourcePixel, destinationPixel&) for every pixel of sourceRect that lands
  // inside this picture when sourceRect's corner is put at destPoint; false when none does.
  template <class Fn>
  bool forEachCopiedPixel(const BitmapData& source, const geom::Rectangle& sourceRect, const geom::Point& destPoint,
                          Fn&& fn);
  // Counts a change of [l, r) × [t, b), already cut to the picture: four compares, so that a loop of
  // setPixel32 stays as cheap as it was.
  void widenChange(int l, int t, int r, int b) {
    if (l < changeL_) changeL_ = l;
    if (t < changeT_) changeT_ = t;
    if (r > changeR_) changeR_ = r;
    if (b > changeB_) changeB_ = b;
    ++version_;
  }
  friend struct CpuDrawer;

  int width_ = 0;
  int height_ = 0;
  bool transparent_ = true;
  bool disposed_ = false;
  std::vector<std::uint32_t> pixels_;
  std::uint64_t version_ = 0;
  // The area changed since version changeBase_; l > r while nothing did. Kept by the renderer's
  // bookkeeping, not part of the picture, hence mutable.
  static constexpr int kNoChange = 1 << 30;
  mutable std::uint64_t changeBase_ = 0;
  mutable int changeL_ = kNoChange, changeT_ = kNoChange, changeR_ = -kNoChange, changeB_ = -kNoChange;
  mutable std::shared_ptr<void> rendererSlot_;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

}  // namespace platform::display
