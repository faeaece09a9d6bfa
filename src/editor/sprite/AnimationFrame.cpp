/*
 * Builds one tile from a background, a frame picture and a hint icon, and turns a press and
 * release on it into a selection or a request to move. The press reports the tile's index through
 * onClick, then starts a horizontal drag and notes the starting place. The release compares the
 * two places and sends FRAME_CHANGE with the old and new index; the tile does not reorder anything
 * itself. The startPos field marks a press in progress, so a release without one is ignored. Call
 * cleanup before dropping a tile, so that its listeners and a running drag end.
 */
#include "editor/sprite/AnimationFrame.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/events/SpriteEditorEvent.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Resets.hpp"
#include "widgets/components/Style.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::Style;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<platform::geom::ColorTransform> AnimationFrame::blueXform;
std::shared_ptr<platform::geom::ColorTransform> AnimationFrame::identity;

namespace {
// Clearing both colours makes the next tile build them again from the Style values of that time.
const platform::system::ResetRegistration resetOfAnimationFrame{"ui::imageeditor::v2::AnimationFrame", [] {
                                                                   AnimationFrame::blueXform = nullptr;
                                                                   AnimationFrame::identity = nullptr;
                                                                 }};

// Frames up to 32 pixels show at twice their size; larger ones with their longer side 64 long.
double frameTileScale(double width, double height) {
  // A 100 × 50 picture gets 32 / 100 * 2 = 0.64 and shows as 64 × 32; a 16 × 16 one gets 2 and
  // shows as 32 × 32.
  double s = 1;
  if (width > 32 || height > 32) s = width > height ? 32 / width : 32 / height;
  return s * 2;
}
}  // namespace

std::shared_ptr<AnimationFrame> AnimationFrame::create(const BitmapDataPtr& frameData, const BitmapDataPtr& bgData,
                                                       const BitmapDataPtr& minusData, const BitmapDataPtr& shiftData,
                                                       std::int32_t index, std::function<void(std::int32_t)> onClick) {
  auto tile = std::make_shared<AnimationFrame>(index, std::move(onClick));
  tile->populate(frameData, bgData, minusData, shiftData);
  return tile;
}

AnimationFrame::AnimationFrame(std::int32_t index_, std::function<void(std::int32_t)> onClick_)
    : index(index_), onClick(std::move(onClick_)) {}

AnimationFrame::~AnimationFrame() = default;

void AnimationFrame::populate(const BitmapDataPtr& frameData, const BitmapDataPtr& bgData, const BitmapDataPtr&,
                              const BitmapDataPtr& shiftData) {
  // Testing blueXform alone is enough, since the two are made and reset together. Despite its
  // name, identity carries the icon tint when Style has one.
  if (!blueXform) {
    blueXform = std::make_shared<platform::geom::ColorTransform>();
    blueXform->set_color(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
    identity = Style::ICON_COLOR_XFORM ? std::make_shared<platform::geom::ColorTransform>(*Style::ICON_COLOR_XFORM)
                                       : std::make_shared<platform::geom::ColorTransform>();
  }
  bg = std::make_shared<platform::display::Bitmap>(bgData);
  if (bgData && bgData->get_width() > 0 && bgData->get_height() > 0) {
    bg->set_scaleX(BTN_SIZE / bgData->get_width());
    bg->set_scaleY(BTN_SIZE / bgData->get_height());
  }
  bg->set_alpha(BTN_ALPHA);
  addChild(bg);

  frame = std::make_shared<platform::display::Bitmap>(frameData);
  if (frameData) {
    const double s = frameTileScale(frameData->get_width(), frameData->get_height());
    frame->set_scaleX(s);
    frame->set_scaleY(s);
  }
  // The inset of 8 is (80 - 64) / 2, so a frame 64 long fills the tile evenly; smaller ones sit
  // towards the top left.
  frame->set_x(8);
  frame->set_y(8);
  addChild(frame);

  shiftIcon = std::make_shared<platform::display::Bitmap>(shiftData);
  if (shiftData) {
    shiftIcon->set_x((BTN_SIZE - shiftData->get_width()) / 2);
    shiftIcon->set_y((BTN_SIZE - shiftData->get_height()) / 2);
  }
  shiftIcon->set_visible(false);
  addChild(shiftIcon);

  set_buttonMode(true);
  set_useHandCursor(true);
  addListeners();
}

bool AnimationFrame::set_active(bool value) {
  // An unchanged value leaves the background alone, which also keeps the hover brightness of a
  // tile under the pointer.
  if (value == _active) return value;
  _active = value;
  applyLook();
  return value;
}

void AnimationFrame::applyLook() {
  if (!bg) return;
  if (_active) {
    if (blueXform) bg->set_colorTransform(*blueXform);
    bg->set_alpha(1);
  } else {
    if (identity) bg->set_colorTransform(*identity);
    bg->set_alpha(BTN_ALPHA);
  }
}

std::int32_t AnimationFrame::dragSteps(double dx) {
  if (!std::isfinite(dx) || std::abs(dx) < CLICK_SLOP) return 0;
  // Rounding goes up and a rightward drag then loses one, so a move right counts once it passes a
  // full step: 84 gives 1 - 1 = 0, 100 gives 2 - 1 = 1. To the left, -70 gives 0 and -100 gives
  // -1. Non-finite input was turned away above because casting it to an integer is undefined.
  auto steps = static_cast<std::int32_t>(std::ceil(dx / DRAG_STEP));
  if (dx > 0) --steps;
  return steps;
}

void AnimationFrame::mouseDown(MouseEvent&) {
  // The strip may rebuild its row from the click; the tile lives to the end of its handler.
  const auto keep = std::static_pointer_cast<AnimationFrame>(shared_from_this());
  if (onClick) onClick(index);
  if (const auto parent = get_parent()) {
    // Moved to the top of its siblings so that the dragged tile passes over them, not behind.
    parent->setChildIndex(keep, parent->get_numChildren() - 1);
    const auto holder = parent->get_parent();
    const double w = holder ? holder->get_width() : parent->get_width();
    // The zero height locks y. The range starts at -parent x to follow a shifted row: with the
    // parent at -200 and a width of 600, x may run from 200 to 750.
    startDrag(false, platform::geom::Rectangle(-parent->get_x(), get_y(), std::max(0.0, w - 50), 0));
  }
  if (const auto stage = findStage())
    releaseSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &AnimationFrame::mouseUp));
  startPos = math::Vector2D(get_x(), get_y());
}

void AnimationFrame::mouseUp(MouseEvent&) {
  const auto keep = std::static_pointer_cast<AnimationFrame>(shared_from_this());
  releaseSub_.cancel();
  stopDrag();
  // A release over the tile can arrive both here directly and through the stage. The first call
  // empties startPos, so the second stops at this line and one drag sends one event.
  if (!startPos) return;
  const double dx = get_x() - startPos->x;
  startPos.reset();
  // A click sends no move at all; a drag sends the place the frame leaves and the one it goes to.
  const bool click = std::abs(dx) < CLICK_SLOP;
  const std::int32_t from = click ? 0 : index;
  // The sum is made unsigned so that it cannot overflow as a signed one would. A place before the
  // first comes out negative, for example 0 and -2 give -2, and the receiver has to clamp it.
  const std::int32_t to =
      click ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + static_cast<std::uint32_t>(dragSteps(dx)));
  dispatchEvent(std::make_shared<events::SpriteEditorEvent>(events::SpriteEditorEvent::FRAME_CHANGE, from, to));
}

void AnimationFrame::mouseOver(MouseEvent&) {
  if (bg) bg->set_alpha(0.8);
  if (shiftIcon) shiftIcon->set_visible(true);
}

void AnimationFrame::mouseOut(MouseEvent&) {
  if (bg) bg->set_alpha(BTN_ALPHA);
  // Runs after the alpha is lowered, so that an active tile returns to full strength instead of
  // the faint look.
  applyLook();
  if (shiftIcon) shiftIcon->set_visible(false);
}

void AnimationFrame::addListeners() {
  addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &AnimationFrame::mouseDown));
  addEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &AnimationFrame::mouseUp));
  addEventListener(MouseEvent::ROLL_OVER, Listener::method(this, &AnimationFrame::mouseOver));
  addEventListener(MouseEvent::ROLL_OUT, Listener::method(this, &AnimationFrame::mouseOut));
}

void AnimationFrame::removeListeners() {
  removeEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &AnimationFrame::mouseDown));
  removeEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &AnimationFrame::mouseUp));
  removeEventListener(MouseEvent::ROLL_OVER, Listener::method(this, &AnimationFrame::mouseOver));
  removeEventListener(MouseEvent::ROLL_OUT, Listener::method(this, &AnimationFrame::mouseOut));
}

void AnimationFrame::cleanup() {
  releaseSub_.cancel();
  // With the start forgotten, a release that still arrives sends no FRAME_CHANGE.
  startPos.reset();
  stopDrag();
  removeListeners();
}

}  // namespace ui::imageeditor::v2
