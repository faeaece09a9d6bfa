#include "widgets/components/NineSlice.hpp"

#include <cmath>
#include <map>
#include <string>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/render/GraphicsRasterizer.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace com::corvix::components {

using platform::display::BitmapData;
using platform::display::Tileset;

namespace {

// The faces rasterised so far, by colour, size and radius: every window of a skin has the same one, and no
// one draws into a slice set's picture, so one picture serves them all. Each tileset stays its own (some
// owners add rectangles of their own to it).
struct FaceKey {
  std::uint32_t rgb;
  int size, radius;
  auto operator<=>(const FaceKey&) const = default;
};
std::map<FaceKey, std::shared_ptr<BitmapData>>& faces() {
  // Never destroyed: a picture may outlive the renderer that holds its texture.
  static auto& kept = *new std::map<FaceKey, std::shared_ptr<BitmapData>>();
  return kept;
}
// Colours and sizes come from game files: a few dozen small faces at most are kept (36 KB each at most).
constexpr std::size_t kMaxFaces = 64;
constexpr int kMaxKeptSize = 32;

const platform::system::ResetRegistration resetOfFaces{"com::corvix::components::NineSlice",
                                                         [] { faces().clear(); }};

}  // namespace

std::shared_ptr<BitmapData> NineSlice::faceOf(std::uint32_t rgb, int size, int radius) {
  auto& kept = faces();
  const FaceKey key{rgb, size, radius};
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  const int side = 3 * size;
  auto bitmap = std::make_shared<BitmapData>(side, side, true, 0);
  platform::display::Graphics g;
  g.beginFill(rgb, 1);
  g.drawRoundRect(0, 0, side, side, radius);
  g.endFill();
  // Straight into the pixels on the CPU: a picture this small is not worth a GPU round trip.
  platform::render::GraphicsRasterizer::rasterizeInto(*bitmap, g, platform::geom::Matrix());
  if (size > kMaxKeptSize) return bitmap;
  if (kept.size() >= kMaxFaces) kept.clear();
  kept.emplace(key, bitmap);
  return bitmap;
}

NineSlice::NineSlice(std::int32_t color, double size, SizeOnly tag) : color(color) {
  if (!takeSize(size, tag.who)) makeEmpty();
}

NineSlice::NineSlice(std::int32_t color, double size, double radius) : NineSlice(color, size, SizeOnly{"NineSlice"}) {
  if (isEmpty()) return;
  this->radius = std::isfinite(radius) && radius > 0 ? platform::system::num::toInt(std::fmin(radius * scale, 3.0 * kMaxSize)) : 0;
  tileset = std::make_shared<Tileset>(faceOf(static_cast<std::uint32_t>(color) & 0xFFFFFFu, this->size, this->radius));
  addPieces(0, 0);
  traceCreated();
}

NineSlice::~NineSlice() = default;

bool NineSlice::takeSize(double value, const char* who) {
  const double scaled = value * scale;
  if (!(scaled >= 1) || scaled >= kMaxSize + 1) {
    TRACE(std::string("[WARN] ") + who + ": refused slice size " + platform::system::num::numberToString(value) +
          " (1 to " + std::to_string(kMaxSize) + ")");
    return false;
  }
  size = platform::system::num::toInt(scaled);
  return true;
}

void NineSlice::makeEmpty() {
  size = 0;
  radius = 0;
  tileset = std::make_shared<Tileset>(std::make_shared<BitmapData>(1, 1, true, 0));
  addPieces(0, 0);
}

void NineSlice::addPieces(int offsetX, int offsetY) {
  int* ids[9] = {&rectTL, &rectTC, &rectTR, &rectCL, &rectCC, &rectCR, &rectBL, &rectBC, &rectBR};
  const double s = size;
  for (int i = 0; i < 9; ++i)
    *ids[i] = tileset->addRect({offsetX + (i % 3) * s, offsetY + (i / 3) * s, s, s});
}

void NineSlice::traceCreated() const { TRACE("9slice tiles created:" + std::to_string(color)); }

NineSlicedBitmap::NineSlicedBitmap(std::shared_ptr<BitmapData> data, double size, int offsetX, int offsetY)
    : NineSlice(0, size, SizeOnly{"NineSlicedBitmap"}), offsetX(offsetX), offsetY(offsetY), data(std::move(data)) {
  if (isEmpty()) return;
  if (!this->data) {
    TRACE("[WARN] NineSlicedBitmap: no bitmap to cut the pieces from");
    makeEmpty();
    return;
  }
  tileset = std::make_shared<Tileset>(this->data);
  addPieces(offsetX, offsetY);
  traceCreated();
}

}  // namespace com::corvix::components
