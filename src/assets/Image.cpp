/*
 * Places and measures a picture, runs its current animation and keeps its animations, sprite sheet
 * and tag registry in step during edits. Playback starts with selectAnimation, which rewinds the
 * animation and primes the clock; the caller then sets running and calls stepAnimation once per
 * tick. Frame edits go to the current animation first and then to the sheet. set_spriteSheet has
 * to come before updateAnimationGeometry, because it makes the tile set that receives the frame
 * rectangles.
 */
#include "assets/Image.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Animation.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "base/TagRegistry.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "util/ColorModel.hpp"

namespace assets {

namespace num = platform::system::num;
using platform::display::BitmapData;
using platform::geom::Point;
using platform::geom::Rectangle;
using util::ColorModel;

bool Image::debugEnabled = true;
Image::BitmapPtr Image::_defaultImageData;

namespace {
const platform::system::ResetRegistration resetOfImage{"assets::Image", [] {
  Image::debugEnabled = true;
  Image::_defaultImageData = nullptr;
}};
}  // namespace

std::shared_ptr<Image> Image::create(const BitmapPtr& bitmapData, AnimationMapPtr animations) {
  return std::make_shared<Image>(bitmapData, std::move(animations));
}

Image::Image(const BitmapPtr& bitmapData, AnimationMapPtr animations_)
    : platform::display::Bitmap(bitmapData), animations(std::move(animations_)) {}

// Works only while a shared_ptr owns the image, as it does when made by create; shared_from_this
// throws otherwise.
std::shared_ptr<Image> Image::self() { return std::static_pointer_cast<Image>(shared_from_this()); }

void Image::flip(bool value) {
  if (reversed != value) reversed = value;
}

void Image::setPos(std::int32_t x, std::int32_t y) {
  set_x(x);
  set_y(y);
}

void Image::setScale(double scaleX, double scaleY, std::int32_t x, std::int32_t y) {
  // The scale goes in before the width and height are read below, so that the centring uses the
  // scaled size.
  set_scaleX(scaleX);
  set_scaleY(scaleY);
  std::int32_t px = num::toInt(x - get_width() / 2);
  std::int32_t py = num::toInt(y - get_height() / 2);
  auto owner = entity.lock();
  if (owner && owner->entityClass) {
    const std::int32_t cols = owner->entityClass->get_cols();
    const std::int32_t rows = owner->entityClass->get_rows();
    const double g = RunState::cellSize;
    // The target is the centre of the first cell, so wider classes move right by half of their
    // extra columns. With 32 px cells, a 64 px picture over 2 columns and x = 16, px is 16 - 32 =
    // -16, then +16 gives 0: the picture covers both cells from the left edge.
    if (cols > 1) px = num::add(px, num::toInt(g * ((cols - 1) / 2.0)));
    if (rows > 1) py = num::add(py, num::toInt(g * ((rows - 1) / 2.0)));
  }
  set_x(px);
  set_y(py);
}

void Image::cacheBounds() {
  TRACE("=== CACHE IMAGE BOUNDS ===");
  TRACE("prev: " + num::numberToString(bounds.width) + "," + num::numberToString(bounds.height));
  const auto& source = get_bitmapData();
  if (source && source->get_width() > 0 && source->get_height() > 0) {
    // The pixels that would show when drawn: those not wholly transparent.
    bounds = source->getColorBoundsRect(0xFF000000, 0, false);
  } else {
    bounds = Rectangle();
  }
  // The radius is one less than half the longer side, and at least 1. Bounds of 32 x 20 at (4, 6)
  // give half 16, radius 15 and centre (20, 16); empty bounds give radius 1 and centre (0, 0).
  const double half = std::floor(std::max(bounds.width, bounds.height) / 2);
  boundRadius = num::toInt(std::max(1.0, half - 1));
  boundCenter = Point(num::toInt(bounds.x + bounds.width / 2), num::toInt(bounds.y + bounds.height / 2));
  TRACE("new: " + num::numberToString(bounds.width) + "," + num::numberToString(bounds.height));
  dispatchEvent(std::make_shared<events::EntityClassEvent>(events::EntityClassEvent::BITMAP_BOUNDS_CHANGED));
}

void Image::updateAnimationGeometry() {
  if (!animations) return;
  if (!tileset) {
    TRACE("ERROR: no tile set for animation geometry");
    return;
  }
  // The bitmap shows a single frame, so its size is the size of every atlas cell.
  const auto& bd = get_bitmapData();
  const std::int32_t w = bd ? bd->get_width() : 0;
  const std::int32_t h = bd ? bd->get_height() : 0;
  for (auto& [name, animation] : *animations) {
    if (animation) animation->updateGeometry(*tileset, w, h);
  }
}

std::shared_ptr<Image> Image::clone() {
  // A picture without animations gets its map when one is added: most of a big level's entities never have one.
  auto copy = create(get_bitmapData(), nullptr);
  copy->boundRadius = boundRadius;
  copy->boundCenter = boundCenter;
  copy->bounds = bounds;
  if (_spriteSheet) copy->set_spriteSheet(_spriteSheet);
  // Has to be set before the animations go in, since insertAnimation registers each one under this
  // class id. The owner, the mirror flags and the current animation are not copied.
  copy->entityClassId = entityClassId;
  if (animations) {
    for (auto& [name, animation] : *animations) {
      if (animation) copy->insertAnimation(animation->clone());
    }
  }
  return copy;
}

const std::shared_ptr<SpriteSheet>& Image::set_spriteSheet(const std::shared_ptr<SpriteSheet>& sheet) {
  _spriteSheet = sheet;
  const auto atlas = sheet ? sheet->get_bitmapData() : nullptr;
  // An existing tile set is kept and only its bitmap changes, so whoever holds it sees the new
  // atlas. A null sheet still leaves a tile set, with no bitmap.
  if (!tileset) {
    tileset = std::make_shared<platform::display::Tileset>(atlas);
  } else {
    tileset->set_bitmapData(atlas);
  }
  return _spriteSheet;
}

std::vector<std::string> Image::get_animationNames() const {
  std::vector<std::string> names;
  if (!animations) return names;
  // std::map keeps its keys in byte order already.
  for (const auto& entry : *animations) names.push_back(entry.first);
  return names;
}

bool Image::get_animating() const { return currentAnimation && currentAnimation->running; }

std::shared_ptr<Animation> Image::animationByName(const std::string& name) const {
  if (!animations) return nullptr;
  auto it = animations->find(name);
  return it == animations->end() ? nullptr : it->second;
}

std::int32_t Image::stepAnimation() {
  if (!currentAnimation) return 0;
  // The count is compared before it is raised, so a delay of 5 lets five ticks pass and steps on
  // the sixth. A result of 0 can mean that nothing moved or that frame 0 is showing.
  const std::int32_t t = skipped;
  skipped = num::add(skipped, 1);
  if (t < currentAnimation->data->delay) return 0;
  // The count is not cleared here, so an animation that is started after waiting long enough steps
  // on its next tick.
  if (!currentAnimation->running && currentAnimation->goToState != Animation::STATE_PENDING) return 0;
  skipped = 0;
  if (currentAnimation->goToState == Animation::STATE_PENDING) return currentAnimation->get_currentFrame();
  // The step that reached the last frame set done, so that frame stays up for one more full delay
  // before the animation ends.
  if (currentAnimation->done) {
    auto finished = currentAnimation;  // the callback may select another animation
    finished->running = false;
    auto callback = finished->completeCallback;
    // Cleared before the callback runs; done afterwards, it would throw away an animation the
    // callback had just selected.
    if (finished->revert) currentAnimation = nullptr;
    if (callback) {
      TRACE("Trigger animation complete callback...");
      callback();
    }
    return 0;
  }
  return currentAnimation->step(1);
}

void Image::revert() { currentAnimation = nullptr; }

bool Image::selectAnimation(const std::optional<std::string>& name, std::int32_t priority, bool loop,
                            std::function<void()> completeCallback, bool revert_) {
  // Comes before the priority test, so clearing works even while a high-priority animation plays.
  if (!name) {
    currentAnimation = nullptr;
    return true;
  }
  // Only a strictly higher priority holds its place: a running 2 turns away 1 but gives way to
  // another 2. The result is true although the request was not carried out, and its callback is
  // not stored.
  if (RunState::mode == RunState::PLAY_MODE && currentAnimation && currentAnimation->running &&
      currentAnimation->priority > priority) {
    return true;
  }
  auto named = animationByName(*name);
  // The animation left behind must not look as if it still played.
  if (currentAnimation && currentAnimation != named) currentAnimation->reset();
  currentAnimation = std::move(named);
  if (!currentAnimation) {
    TRACE("ERROR: unable to select animation: '" + *name + "'");
    return false;
  }
  auto& a = *currentAnimation;
  a.loops = 0;
  a.loop = loop;
  // Stops and rewinds to -1, so the first step shows frame 0. It leaves loop, priority, revert and
  // the callback alone.
  a.reset();
  a.completeCallback = std::move(completeCallback);
  a.revert = revert_;
  a.priority = priority;
  // Fills the wait in advance, so the first tick after the start steps at once instead of waiting
  // out the delay.
  skipped = a.data->delay;
  return true;
}

void Image::reset() {
  if (reversed) flip(false);
  set_alpha(1);
  // Only an entity's picture goes back to a grid place; without an owner, position and scale stay
  // as they are. In 32 px cells, grid position (3, 2) has its centre at (112, 80).
  if (auto owner = entity.lock()) {
    const double g = RunState::cellSize;
    setScale(owner->initialScale.x, owner->initialScale.y, num::toInt(owner->gridPos.x * g + g / 2),
             num::toInt(owner->gridPos.y * g + g / 2));
  }
  currentAnimation = nullptr;
}

// Stores the animation under its name, replacing one of the same name, and registers the name as a
// tag. The current animation does not change.
void Image::insertAnimation(const std::shared_ptr<Animation>& animation) {
  if (!animation) return;
  if (!animations) animations = std::make_shared<AnimationMap>();
  (*animations)[animation->get_name()] = animation;
  util::TagRegistry::get_instance()->registerAnimation(entityClassId, animation->get_name());
}

std::shared_ptr<Animation> Image::addAnimation(const std::shared_ptr<Animation>& animation) {
  if (!animation) return animation;
  if (!animations) animations = std::make_shared<AnimationMap>();
  (*animations)[animation->get_name()] = animation;
  // Unlike insertAnimation, this also selects the animation, looping at priority 0. In play mode a
  // running animation of higher priority stays current.
  selectAnimation(animation->get_name(), 0, true, nullptr, true);
  if (currentAnimation) {
    util::TagRegistry::get_instance()->registerAnimation(entityClassId, currentAnimation->get_name());
  }
  return animation;
}

void Image::deleteCurrentAnimation() {
  if (!currentAnimation) {
    TRACE("can't delete null animation");
    return;
  }
  // The sheet, the map and the registry all need the animation, so currentAnimation is cleared
  // last; it also keeps the object alive after the map has let go of it.
  if (_spriteSheet) _spriteSheet->deleteAnimation(*currentAnimation);
  if (animations) animations->erase(currentAnimation->get_name());
  util::TagRegistry::get_instance()->unregisterAnimation(entityClassId, currentAnimation->get_name());
  currentAnimation = nullptr;
  animDeleted = true;
}

void Image::addFrame() {
  if (!currentAnimation) {
    TRACE("can't add frame to null animation");
    return;
  }
  currentAnimation->addFrame();
  if (_spriteSheet) _spriteSheet->addFrame(*currentAnimation);
}

void Image::deleteFrame() {
  if (!currentAnimation) {
    TRACE("can't delete frame from null animation");
    return;
  }
  currentAnimation->deleteFrame();
  if (_spriteSheet) _spriteSheet->deleteFrame(*currentAnimation);
  // goTo counts from 1 but gets the 0-based index, which moves back one frame: from index 2 it
  // lands on 1, and from 0 it stays on 0. The jump is left pending, so stepAnimation holds that
  // frame.
  currentAnimation->goTo(currentAnimation->get_currentFrame());
  animDeleted = true;
}

void Image::generateSpriteSheet() {
  set_spriteSheet(std::make_shared<SpriteSheet>(*this));
  if (debugEnabled) debugView();
}

void Image::debugView() {
  if (!_spriteSheet) return;
  auto parent = get_parent();
  // Takes the previous view away before a new one replaces it. The parent test limits each removal
  // to a direct child.
  if (debug) {
    if (parent && parent->contains(debug) && debug->get_parent() == parent) parent->removeChild(debug);
    if (debugContainer && debugContainer->contains(debug) && debug->get_parent() == debugContainer)
      debugContainer->removeChild(debug);
  }
  // Made with the first debug view: every entity's clone has an image, few ever show one.
  if (!debugContainer) debugContainer = std::make_shared<platform::display::Sprite>();
  debug = std::make_shared<platform::display::Sprite>();
  debug->addChild(_spriteSheet->debug);
  debugContainer->addChild(debug);
  // Without a parent the view stays in debugContainer alone.
  if (parent) parent->addChild(debug);
}

void Image::cleanup() { TRACE("IMAGE CLEANUP MISSING!!"); }

std::int32_t Image::randomColor() {
  // Hue and saturation vary while the value stays at 0.55, which leaves room for the placeholder's
  // lighter shade: 0.55 * 1.5 is about 0.83, still under 1.
  const double hue = platform::system::Random::random() * 360;
  const double saturation = platform::system::Random::random() * 0.6;
  return ColorModel::hsvToRgb(hue, saturation, 0.55, 1);
}

std::uint32_t Image::randomColorUint() { return static_cast<std::uint32_t>(randomColor()) | 0xFF000000u; }

std::shared_ptr<Image> Image::get_defaultImage() {
  const auto hsl = ColorModel::rgbToHsv(randomColor());
  const auto opaque = [](std::int32_t c) { return static_cast<std::uint32_t>(c) | 0xFF000000u; };
  const std::uint32_t base = opaque(ColorModel::hsvToRgb(hsl[0], hsl[1], hsl[2]));
  // The cell size comes from the game record: a hostile one must not make every class a giant bitmap.
  const std::int32_t g =
      std::clamp(RunState::cellSize, 1, static_cast<std::int32_t>(core::limits::PLACEHOLDER_SIDE.max));
  _defaultImageData = std::make_shared<BitmapData>(g, g, true, base);
  const std::uint32_t light = opaque(ColorModel::hsvToRgb(hsl[0], hsl[1], hsl[2] * 1.5));
  // Paints a light triangle pointing down from the top edge of a fixed 32 x 32 square: row 0
  // covers x 0 to 31, row 15 only 15 and 16.
  for (int y = 0; y <= 15; ++y) {
    for (int x = y; x <= 31 - y; ++x) _defaultImageData->setPixel32(x, y, light);
  }
  const std::uint32_t dark = opaque(ColorModel::hsvToRgb(hsl[0], hsl[1], hsl[2] / 3));
  // The dark triangle mirrors it from the bottom: i = 1 paints row 31 from x 1 to 30, i = 15
  // paints row 17 at 15 and 16, and i = 16 paints nothing. The sides keep the base colour.
  for (int i = 16; i >= 1; --i) {
    for (int x = i; x <= 31 - i; ++x) _defaultImageData->setPixel32(x, 32 - i, dark);
  }
  // The image gets its own copy of the bitmap, so painting on it leaves _defaultImageData
  // unchanged.
  auto image = create(_defaultImageData->clone(), std::make_shared<AnimationMap>());
  // Replaces the preset bounds and zero radius with measured ones; a 32 px cell gives radius 15
  // and centre (16, 16).
  image->cacheBounds();
  return image;
}

}  // namespace assets
