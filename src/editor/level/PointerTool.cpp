#include "editor/level/PointerTool.hpp"

#include <charconv>
#include <string>
#include <string_view>

#include "editor/level/ClonePainter.hpp"
#include "editor/level/EntityDrag.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/ScaleHandle.hpp"
#include "editor/level/WorldPan.hpp"
#include "game/Level.hpp"
#include "platform/display/Shape.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/WheelMenu.hpp"

void PointerTool::press(const platform::geom::Point& pos) {
  auto& selection = p_.selection;
  auto& painter = p_.painter;
  // A selection left from before (a window, live play) is not the press's: the press drags only what it is on.
  if (selection.singleSelection() && !painter.get_clone() && !p_.scale.scalePoint &&
      !selection.underPointer(selection.selectedList.front()))
    selection.dropHover();
  if (selection.singleSelection() && !painter.get_clone()) {
    p_.drag.tileStartDragPos = pos;
  } else if (painter.get_clone()) {
    painter.cloneList = ClonePainter::CloneList{};
    painter.paintCell();
  } else {
    p_.pan.worldStartDragPos = pos;
  }
}

void PointerTool::move(game::Level& level) {
  auto& view = p_.view;
  followPointer();
  if (p_.drag.tileStartDragPos) p_.drag.checkForTileDrag();
  if (!level.cellContents(view.cellX, view.cellY)) {
    if (p_.painter.get_clone() && p_.painter.cloneList) {
      TRACE("ADD CLONE");
      p_.painter.paintCell();
    }
    if (view.bgOn) view.bgOn->set_visible(true);
  } else if (view.bgOn) {
    view.bgOn->set_visible(false);
  }
  if (view.posLabel) {
    // Composed on the stack and set only when it changes: most moves stay in the cell and redraw nothing.
    // Two 32-bit numbers and the slash fit in 24 characters.
    char text[24];
    char* const last = text + sizeof text;
    char* end = std::to_chars(text, last - 12, view.cellX).ptr;
    *end = '/';
    end = std::to_chars(end + 1, last, view.cellY).ptr;
    const std::string_view label(text, static_cast<std::size_t>(end - text));
    if (view.posLabel->get_text() != label) view.posLabel->set_text(std::string(label));
  }
}

void PointerTool::release(const platform::geom::Point& pos) {
  if (!releaseOnLevel(pos)) return;
  if (p_.selection.singleSelection()) {
    if (p_.view.editMenu) p_.view.editMenu->show();
    return;
  }
  clickOnLevel(pos);
}
