/*
 * Scales the single selected entity while its handle is dragged. The press records the pointer,
 * the image's size and the entity's scale, and each updateScale computes from those and the
 * present pointer, not from the step before, so rounding does not pile up. scalePoint marks a drag
 * in progress until letGo clears it; scaleDirty marks a scale that saveIfScaled has yet to send.
 */
#include "editor/level/ScaleHandle.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/edits/EntityEdits.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/SimpleSprite.hpp"

namespace scale_handle {

constexpr double kScaleSnap = 6;  // a scaled size this close to whole cells snaps to them
constexpr double kMinScale = 0.1;

}  // namespace scale_handle

void ScaleHandle::onScaleMouseDown() {
  namespace num = platform::system::num;
  const auto& selectedList = selection_.selectedList;
  if (selectedList.size() != 1) {
    TRACE("Error! no scalable entity selected");
    return;
  }
  const auto e = selectedList.front();
  // Leaving before scalePoint is set means that no drag begins, and updateScale then does nothing.
  if (!e || !e->get_image()) return;
  if (view_.currentWindow) view_.currentWindow->set_visible(false);
  if (e->imageWrapper) e->imageWrapper->set_filters({});
  scalePoint = view_.pointerPos();
  startingW = num::toInt(e->get_image()->get_width());
  startingH = num::toInt(e->get_image()->get_height());
  startingScale = {e->currentScale.x, e->currentScale.y};
}

void ScaleHandle::updateScale() {
  const auto& selectedList = selection_.selectedList;
  if (selectedList.size() != 1) {
    TRACE("Error! no scalable entity selected");
    return;
  }
  const auto e = selectedList.front();
  if (!e || !scalePoint) return;
  // The new scale is a ratio to the size at the press: an image without a whole pixel has none.
  if (startingW <= 0 || startingH <= 0) {
    TRACE("Error! cannot scale an image under 1 pixel wide or high: " + std::to_string(startingW) + "x" +
          std::to_string(startingH));
    return;
  }
  const double w = startingW;
  const double h = startingH;
  scaleDragPos = view_.pointerPos();
  // The pointer counts as at most half the size left of or above the press, so the new size cannot
  // go below zero.
  scaleDragPos.x = std::max(scalePoint->x - w / 2, scaleDragPos.x);
  scaleDragPos.y = std::max(scalePoint->y - h / 2, scaleDragPos.y);
  // The pointer's travel changes half the size, hence the doubling: a width of 50 dragged 10 to
  // the right gives 2 * (25 + 10) = 70.
  double newW = 2 * std::trunc(w / 2 + scaleDragPos.x - scalePoint->x);
  double newH = 2 * std::trunc(h / 2 + scaleDragPos.y - scalePoint->y);
  const double s = RunState::cellSize;
  if (s > 0) {
    // With 30-pixel cells, 64 leaves a remainder of 4 and snaps to 60, 86 leaves 26 and snaps to
    // 90, and 70 leaves 10 and stays.
    for (double* v : {&newW, &newH}) {
      const double r = std::fmod(*v, s);
      // floor(v + 0.5): halves go up.
      if (r < scale_handle::kScaleSnap || r > s - scale_handle::kScaleSnap) *v = std::floor(*v / s + 0.5) * s;
    }
  }
  // The measured size belongs to the starting scale, so the ratio multiplies it: 50 to 60 at scale
  // 2 gives 2.4. The minimum also catches a size snapped to zero.
  const double sx = std::max(scale_handle::kMinScale, newW / w * startingScale.x);
  const double sy = std::max(scale_handle::kMinScale, newH / h * startingScale.y);
  e->updateInitialScale(sx, sy);
  selection_.positionScaleHandle();
  scaleDirty = true;
}

void ScaleHandle::saveIfScaled() {
  if (!scaleDirty || !selection_.singleSelection()) return;
  // Cleared along with the save, so repeated calls after one drag send it once.
  scaleDirty = false;
  TRACE("save updated scale");
  edits::saveEntity(selection_.selectedList.front());
}

// Ends the drag without saving; scaleDirty stays as it is for saveIfScaled.
void ScaleHandle::letGo() {
  if (!scalePoint) return;
  selection_.positionScaleHandle();
  scalePoint.reset();
}
