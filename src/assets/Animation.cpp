/*
 * Plays and edits a list of frames. Playback moves _currentFrame through step, goTo and reset,
 * which belong to one player, while the editing methods change the AnimationData that clones
 * share, so an edit through one player shows in the others. frameOffsets decides how many frames
 * there are; geometryBuffer runs parallel to it and is filled from it by updateGeometry.
 */
#include "assets/Animation.hpp"

#include <limits>

#include "assets/ListOps.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace assets {

namespace num = platform::system::num;
using platform::geom::Point;

std::int32_t Animation::ids = 0;

namespace {
const platform::system::ResetRegistration resetOfAnimation{"assets::Animation", [] { Animation::ids = 0; }};
}  // namespace

Animation::Animation(std::string name, std::int32_t delay) {
  done = false;
  goToState = STATE_NONE;
  _currentFrame = -1;
  data = std::make_shared<AnimationData>();
  data->delay = delay;
  _name = std::move(name);
  ids = num::add(ids, 1);
  id = ids;
  // The list is still empty, so this step from -1 wraps: a new animation stands on frame 0 with
  // loops at 1, whereas reset leaves it at -1 with loops at 0.
  step(1);
}

std::int32_t Animation::frameCount() const {
  const auto n = data->frameOffsets.size();
  return n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(n);
}

std::int32_t Animation::lastFrame() const { return frameCount() - 1; }

void Animation::addFrame() { data->frameOffsets.emplace_back(0, 0); }

void Animation::deleteFrame() { lists::removeAt(data->frameOffsets, _currentFrame); }

std::int32_t Animation::step(std::int32_t n) {
  _currentFrame = num::add(_currentFrame, n);
  const std::int32_t last = frameCount() - 1;
  // Landing on the last frame ends a run that does not loop, but leaves that frame showing. With 3
  // frames after a reset, steps give 0, 1, 2 and the third sets done.
  if (_currentFrame == last && !loop) {
    done = true;
  } else if (_currentFrame > last) {
    _currentFrame = 0;
    loops = num::add(loops, 1);
  } else if (_currentFrame < 0) {
    _currentFrame = last;
  }
  if (stepCallBack) stepCallBack(_currentFrame);
  return _currentFrame;
}

void Animation::goTo(std::int32_t frame) {
  std::int32_t f = num::sub(frame, 1);
  // With 3 frames, goTo(5) stops at index 2 and goTo(0) at index 0. With no frames last is -1, and
  // so is the result.
  const std::int32_t last = frameCount() - 1;
  if (f > last) {
    f = last;
  } else if (f < 0) {
    f = 0;
  }
  goToState = STATE_PENDING;
  _currentFrame = f;
}

void Animation::reset() {
  running = false;
  loops = 0;
  _currentFrame = -1;
  goToState = STATE_NONE;
  done = false;
}

std::shared_ptr<Animation> Animation::clone() const {
  // The constructor gives the copy its own id and start position; the priority and callbacks are
  // not carried over.
  auto copy = std::make_shared<Animation>(_name, data->delay);
  copy->loop = loop;
  copy->data = data;
  return copy;
}

std::optional<Point> Animation::currentFrameOffset() const { return lists::at(data->frameOffsets, _currentFrame); }

std::int32_t Animation::get_currentRectIndex() const {
  return lists::at(data->geometryBuffer, _currentFrame < 0 ? 0 : _currentFrame).value_or(0);
}

void Animation::reinsertFrame(std::int32_t from, std::int32_t to) {
  TRACE("move frame from index " + num::intToString(from) + " to " + num::intToString(to));
  auto& offsets = data->frameOffsets;
  auto& rects = data->geometryBuffer;
  // A frame that is not there cannot move; the list holds no empty entries.
  const auto p = lists::at(offsets, from);
  if (!p) return;
  const std::int32_t r = lists::at(rects, from).value_or(0);
  lists::removeAt(offsets, from);
  lists::removeAt(rects, from);
  // The target counts in the list already shortened by the removal: moving index 0 of A B C D to 2
  // inserts at 3 and gives B C D A. Both lists get the same moves so that their entries stay
  // paired.
  const std::int32_t dest = num::add(to, 1);
  lists::insertAt(offsets, dest, *p);
  lists::insertAt(rects, dest, r);
}

void Animation::updateGeometry(platform::display::Tileset& tileset, std::int32_t w, std::int32_t h) {
  const std::int32_t count = frameCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const Point& o = data->frameOffsets[static_cast<std::size_t>(i)];
    const platform::geom::Rectangle rect(double(w) * o.x, double(h) * o.y, w, h);
    // A rectangle already in the tile set is reused, so a repeated call adds no duplicates. Cell
    // (2, 1) at 32 x 48 is the rectangle at (64, 48).
    const int existing = tileset.getRectID(rect);
    lists::put(data->geometryBuffer, i, existing >= 0 ? existing : tileset.addRect(rect));
  }
}

}  // namespace assets
