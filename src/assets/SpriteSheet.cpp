/*
 * Keeps a sprite's pictures in two forms: one atlas bitmap, and a list of separate frame bitmaps
 * per animation. split cuts the atlas into lists for editing and join packs the lists into a new
 * atlas, while the joined flag says which form reads and writes use. An animation's frameOffsets
 * tie the two together: they hold grid cells, not pixels, and are multiplied by frameSize on use.
 * Cell (0, 0) belongs to the default frame, which also sets the size of new frames.
 */
#include "assets/SpriteSheet.hpp"

#include <cmath>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/ListOps.hpp"
#include "base/math/GridUtils.hpp"
#include "base/math/Size.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace assets {

namespace num = platform::system::num;
using platform::display::BitmapData;
using platform::geom::Point;
using platform::geom::Rectangle;

namespace {

// Replaces the destination pixels (alpha included) with the rectangle of the source.
void copy(const SpriteSheet::BitmapPtr& source, const Rectangle& rect, const SpriteSheet::BitmapPtr& target,
          const Point& at = {}) {
  // A missing bitmap on either side makes the copy do nothing, so callers may pass pictures they
  // have not checked.
  if (!source || !target) return;
  target->copyPixels(source, rect, at, nullptr, {}, false);
}

std::string str(std::int64_t v) { return num::intToString(v); }

}  // namespace

// Without atlasSize the atlas is one cell, just large enough for the default frame.
SpriteSheet::SpriteSheet(const Image& image, std::optional<Point> atlasSize) {
  debug = std::make_shared<platform::display::Sprite>();
  joined = true;
  if (const auto& shown = image.get_bitmapData()) {
    // A clone, so that updateDefaultFrame does not draw into the image's own bitmap.
    defaultFrame = shown->clone();
  } else {
    TRACE("ERROR: sprite sheet of an image without a bitmap");
    // A transparent pixel stands in, because other methods use defaultFrame without a null check.
    defaultFrame = std::make_shared<BitmapData>(1, 1, true, 0);
  }
  frameSize = Point(defaultFrame->get_width(), defaultFrame->get_height());
  const int w = atlasSize ? num::toInt(atlasSize->x) : defaultFrame->get_width();
  const int h = atlasSize ? num::toInt(atlasSize->y) : defaultFrame->get_height();
  _bitmapData = std::make_shared<BitmapData>(w, h, true, 0x00FFFFFF);
  copy(image.get_bitmapData(), Rectangle(0, 0, frameSize.x, frameSize.y), _bitmapData);
}

// The frame size comes from the image and the atlas size from the loaded bitmap: a 32x32 image
// with a 64x64 bitmap gives two by two cells. The loaded pixels then replace the whole atlas,
// default cell included. The frame lists stay empty until split.
std::shared_ptr<SpriteSheet> SpriteSheet::fromLoadedData(const Image& image, const BitmapPtr& loaded) {
  if (!loaded) {
    TRACE("ERROR: no loaded bitmap for sprite sheet");
    return std::make_shared<SpriteSheet>(image);
  }
  auto sheet = std::make_shared<SpriteSheet>(image, Point(loaded->get_width(), loaded->get_height()));
  copy(loaded, loaded->get_rect(), sheet->_bitmapData);
  return sheet;
}

// The sheet owns its atlas and disposes the old one on replacement, so other holders of that
// bitmap lose its pixels. Setting the same bitmap again must not dispose it.
const SpriteSheet::BitmapPtr& SpriteSheet::set_bitmapData(const BitmapPtr& bitmapData) {
  if (_bitmapData && _bitmapData != bitmapData) _bitmapData->dispose();
  _bitmapData = bitmapData;
  return _bitmapData;
}

void SpriteSheet::join(const Image& image) {
  // Nothing below reads the old atlas: the pixels come from defaultFrame and animationFrames, so
  // the lists must be filled before a join.
  if (_bitmapData) _bitmapData->dispose();
  const auto names = image.get_animationNames();
  // Starts at 1 for the default frame: animations of 3 and 2 frames make a total of 6. The sum is
  // 64-bit, so it cannot overflow before it is capped.
  std::int64_t total = 1;
  for (const auto& name : names) {
    auto it = animationFrames.find(name);
    if (it != animationFrames.end()) total += static_cast<std::int64_t>(it->second.size());
  }
  // Beyond this the atlas could not be made anyway; the grid maths stays in range.
  const std::int32_t n = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(total);
  const Point grid = math::GridUtils::calcGrid(n);
  const std::int32_t cols = num::toInt(grid.x);
  const std::int32_t rows = num::toInt(grid.y);
  TRACE("Join sheet grid calculated. frames:" + str(n) + " cols:" + str(cols) + " rows:" + str(rows));

  const int fw = num::toInt(frameSize.x);
  const int fh = num::toInt(frameSize.y);
  const int width = num::toInt(frameSize.x * cols);
  const int height = num::toInt(frameSize.y * rows);
  set_bitmapData(std::make_shared<BitmapData>(width, height, true, 0x00FFFFFF));
  TRACE("new atlas created: " + str(_bitmapData->get_width()) + "," + str(_bitmapData->get_height()));

  const Rectangle cell(0, 0, frameSize.x, frameSize.y);
  copy(defaultFrame, cell, _bitmapData);

  // Cell 0 already holds the default frame. k runs on across all animations, while i restarts for
  // each one.
  std::int32_t k = 1;
  for (const auto& name : names) {
    auto it = animationFrames.find(name);
    if (it == animationFrames.end()) continue;
    auto animation = image.animationByName(name);
    std::int32_t i = 0;
    for (const auto& frame : it->second) {
      const Point pos = math::GridUtils::gridPos(k, cols);
      // The offset is stored in cells and only the copy turns it into pixels: cell (2, 1) of 32x32
      // frames lands at pixel (64, 32). put lengthens the offsets when frames have been added.
      if (animation) lists::put(animation->data->frameOffsets, i, pos);
      copy(frame, cell, _bitmapData, Point(pos.x * fw, pos.y * fh));
      k = num::add(k, 1);
      i = num::add(i, 1);
    }
  }
  // The lists are kept, but reads of the current frame now go to the atlas and writes are refused
  // until the next split.
  joined = true;
}

// The number of frames comes from the offsets, not from any earlier list, and each list is
// replaced whole. The atlas itself is left as it was.
void SpriteSheet::split(const Image& image) {
  for (const auto& name : image.get_animationNames()) {
    TRACE("split animation:" + name);
    auto animation = image.animationByName(name);
    if (!animation) continue;
    FrameList frames;
    const auto count = animation->data->frameOffsets.size();
    for (std::size_t i = 0; i < count; ++i) {
      TRACE("push frame:" + str(static_cast<std::int64_t>(i)));
      // Each frame gets its own bitmap, so drawing into one changes neither the atlas nor its
      // neighbours.
      auto frame = generateFrame();
      readFrameFromAtlas(frame, static_cast<std::int32_t>(i), animation.get());
      frames.push_back(frame);
    }
    animationFrames[name] = std::move(frames);
  }
  joined = false;
}

// Pictures keep their top left corner and are not scaled: from 32x32, a size of 48x48 adds
// transparent space at the right and bottom, and 16x16 cuts those sides off. The atlas keeps its
// old cells until join rebuilds it.
void SpriteSheet::resize(const math::Size& size) {
  const Rectangle kept(0, 0, size.get_w(), size.get_h());
  auto fresh = std::make_shared<BitmapData>(size.get_w(), size.get_h(), true, 0);
  copy(defaultFrame, kept, fresh);
  // Must come before the loop, since generateFrame takes its size from defaultFrame.
  defaultFrame = fresh;
  frameSize = Point(size.get_w(), size.get_h());
  for (auto& [name, frames] : animationFrames) {
    for (auto& frame : frames) {
      auto resized = generateFrame(0);
      // A null frame copies nothing and so becomes a transparent one.
      copy(frame, kept, resized);
      frame = resized;
    }
  }
}

SpriteSheet::BitmapPtr SpriteSheet::generateFrame(std::uint32_t color) const {
  return std::make_shared<BitmapData>(defaultFrame->get_width(), defaultFrame->get_height(), true, color);
}

void SpriteSheet::readFrameFromAtlas(const BitmapPtr& target, std::int32_t index, const Animation* animation) const {
  if (!animation) {
    TRACE("ERROR: cannot read frame from null animation");
    return;
  }
  const auto offset = lists::at(animation->data->frameOffsets, index);
  if (!offset) {
    TRACE("ERROR: null offset for frame:" + str(index));
    return;
  }
  TRACE("readFrameFromAtlas: animation:'" + animation->get_name() + "' index [" + str(index) +
        "]: " + num::numberToString(offset->x) + "," + num::numberToString(offset->y));
  // Here the cell becomes pixels: offset (1, 2) with 32x32 frames reads the rectangle starting at
  // (32, 64).
  copy(_bitmapData, Rectangle(offset->x * frameSize.x, offset->y * frameSize.y, frameSize.x, frameSize.y), target);
}

// An index outside the list gives null, just as an unknown animation does; callers must check the
// result.
SpriteSheet::BitmapPtr SpriteSheet::frameAt(const Animation& animation, std::int32_t index) const {
  auto it = animationFrames.find(animation.get_name());
  if (it == animationFrames.end()) {
    TRACE("ERROR: no frames available for animation '" + animation.get_name() + "'");
    return nullptr;
  }
  return lists::at(it->second, index).value_or(nullptr);
}

SpriteSheet::BitmapPtr SpriteSheet::currentFrame(const Animation* animation) const {
  if (!animation) {
    TRACE("ERROR: attempt to get current frame of null animation");
    return nullptr;
  }
  return frameAt(*animation, animation->get_currentFrame());
}

SpriteSheet::BitmapPtr SpriteSheet::getFrame(const Animation* animation, std::int32_t index) const {
  if (!animation) {
    TRACE("ERROR: attempt to get frame of null animation");
    return nullptr;
  }
  return frameAt(*animation, index);
}

// The new frame goes to the end of the list, not after the current one: with 3 frames and the
// current at 1, a copy of frame 1 becomes frame 3. Cloning keeps later edits of the two apart.
void SpriteSheet::addFrame(const Animation& animation) {
  auto it = animationFrames.find(animation.get_name());
  if (it == animationFrames.end()) {
    animationFrames[animation.get_name()] = FrameList{defaultFrame->clone()};
    return;
  }
  // Off the list (frame -1) there is nothing to copy: start from the default frame.
  auto source = lists::at(it->second, animation.get_currentFrame()).value_or(nullptr);
  it->second.push_back((source ? source : defaultFrame)->clone());
}

// The bitmaps are shared with whoever supplied the list, not copied.
void SpriteSheet::setFrames(const Animation& animation, FrameList frames) {
  animationFrames[animation.get_name()] = std::move(frames);
}

void SpriteSheet::deleteFrame(const Animation& animation) {
  auto it = animationFrames.find(animation.get_name());
  if (it != animationFrames.end()) lists::removeAt(it->second, animation.get_currentFrame());
}

// `to` counts in the list as it is after the removal: moving 0 to 2 in A B C D leaves B C D, then
// gives B C A D. A `from` past the end changes nothing.
void SpriteSheet::moveFrame(const std::string& name, std::int32_t from, std::int32_t to) {
  auto it = animationFrames.find(name);
  if (it == animationFrames.end()) {
    TRACE("Can't move frames in null animation:" + name);
    return;
  }
  auto frame = lists::removeAt(it->second, from);
  if (frame) lists::insertAt(it->second, to, *frame);
}

void SpriteSheet::deleteAnimation(const Animation& animation) { animationFrames.erase(animation.get_name()); }

// Draws into the existing frame bitmap instead of replacing it, so everyone holding that frame
// sees the change.
void SpriteSheet::writeToCurrentFrame(const BitmapPtr& source, const Animation* animation) {
  if (joined) {
    TRACE("ERROR - writing to atlas unsupported currently");
    return;
  }
  auto frame = currentFrame(animation);
  if (!frame) {
    TRACE("ERROR - current frame is null: cannot write");
    return;
  }
  TRACE("writing new bitmap data to current animation frame");
  copy(source, Rectangle(0, 0, frameSize.x, frameSize.y), frame);
}

void SpriteSheet::readFromCurrentFrame(const BitmapPtr& target, const Animation* animation) const {
  if (joined) {
    if (!animation) {
      TRACE("ERROR: attempt to get current frame of null animation");
      return;
    }
    // Without an offset for the current frame the target keeps its old pixels.
    if (const auto offset = animation->currentFrameOffset()) {
      copy(_bitmapData,
           Rectangle(offset->x * frameSize.x, offset->y * frameSize.y, frameSize.x, frameSize.y), target);
    }
    return;
  }
  auto frame = currentFrame(animation);
  if (!frame) {
    TRACE("ERROR - current frame is null: cannot read");
    return;
  }
  copy(frame, Rectangle(0, 0, frameSize.x, frameSize.y), target);
}

void SpriteSheet::readFromDefaultFrame(const BitmapPtr& target) const {
  copy(defaultFrame, defaultFrame->get_rect(), target);
}

// Writes both the default frame and its cell at the atlas's top left, so the two agree without a
// join. The bitmaps stay the same objects.
void SpriteSheet::updateDefaultFrame(const BitmapPtr& source) {
  const Rectangle rect = defaultFrame->get_rect();
  copy(source, rect, defaultFrame);
  copy(source, rect, _bitmapData);
}

void SpriteSheet::cleanup(const Animation* current) {
  for (auto& [name, frames] : animationFrames) {
    for (auto& frame : frames) {
      TRACE("dispose frames for animation:" + name);
      if (!frame) continue;
      // The frame the editor's preview shows must outlive the lists.
      if (frame != currentFrame(current)) {
        frame->dispose();
      } else {
        TRACE("don't dispose current frame...");
      }
    }
  }
  // The spared frame now lives only through the pointers others hold. The default frame and the
  // atlas are not touched.
  animationFrames.clear();
}

}  // namespace assets
