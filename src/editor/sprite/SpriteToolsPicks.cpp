/*
 * Turns each tool of the sprite palette into behaviour. A static table ties a tool's button,
 * option widgets and click handler to a factory for its drawing action, and pickTool applies one
 * row to the palette. The action it installs takes a point and a size, and most actions use the
 * palette's lastMousePos as their anchor: an empty one means the first point, a filled one means a
 * drag from there. Actions that change the picture flag the editor as dirty, and several also ask
 * for a history step. Rows without a tool id are commands that run once and leave the current tool
 * alone, and deleting goes through a confirmation first.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RunState.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::imageeditor::v2 {

namespace {
using Tools = SpriteTools;
using Weak = std::weak_ptr<SpriteTools>;

// The centre of the point's size-by-size cell (division in floating point, truncated toward zero).
std::int32_t picksSnap(std::int32_t v, std::int32_t size) {
  // A size below 1 has no cell and would divide by zero. With size 4, v = 9 gives 2 * 4 + 2 = 10.
  // Truncation puts -3 in cell 0 as well, giving 2. With size 1 the point is unchanged.
  if (size < 1) return v;
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(v) / size)) * size +
         static_cast<std::int32_t>(std::trunc(size / 2.0));
}

// Casting NaN or an infinity to an integer is undefined, so both become 0. The fraction is dropped
// toward zero: 3.9 gives 3 and -3.9 gives -3.
std::int32_t picksTrunc(double v) { return std::isfinite(v) ? static_cast<std::int32_t>(std::trunc(v)) : 0; }

// Passing false for history leaves a request that is already pending in place; it does not cancel
// it. Nothing happens once the editor is gone.
void picksMarkDirty(Tools& t, bool history) {
  if (auto edit = t.editor.lock()) {
    edit->dirty = true;
    if (history) edit->pendingHistory = true;
  }
}

// Pencil and eraser: a stroke segment from the anchor, each pixel painted once per stroke.
Tools::Action picksStroke(const Weak& weak, bool erase) {
  // The palette stores this action in its own member, so holding the palette strongly here would
  // form a cycle and keep it alive. Each call locks it again and does nothing if it has gone.
  return [weak, erase](std::int32_t x, std::int32_t y, std::int32_t size) {
    auto t = weak.lock();
    if (!t || !t->editableBitmap) return;
    auto& canvas = *t->editableBitmap;
    picksMarkDirty(*t, false);
    // Snapping comes before the anchor is stored, so both ends of every segment are cell centres.
    if (t->isSnapSelected()) {
      x = picksSnap(x, size);
      y = picksSnap(y, size);
    }
    const std::uint32_t color = erase ? 0 : t->currentColor;
    // The first point has no segment to draw yet, so it leaves a single dab. The pencil does that
    // with a line of zero length, the eraser by painting colour 0.
    if (!t->lastMousePos) {
      t->lastMousePos = math::Vector2D(x, y);
      if (erase) {
        canvas.paint(x, y, 0, size, canvas.get_bitmapData());
      } else {
        canvas.drawLine(x, y, x, y, color, size);
      }
    } else {
      // The anchor then moves to this point, so successive segments join into one continuous
      // stroke however far apart the mouse events are.
      canvas.drawLine(picksTrunc(t->lastMousePos->x), picksTrunc(t->lastMousePos->y), x, y, color, size);
      t->lastMousePos = math::Vector2D(x, y);
    }
    picksMarkDirty(*t, true);
  };
}

enum class PicksShape { Line, Rect, Ellipse };

// Line, rectangle and ellipse: the press anchors, every move previews from the anchor into the edit buffer.
Tools::Action picksShape(const Weak& weak, PicksShape shape) {
  return [weak, shape](std::int32_t x, std::int32_t y, std::int32_t size) {
    auto t = weak.lock();
    if (!t || !t->editableBitmap) return;
    // The first call only stores the anchor and draws nothing. Unlike a stroke, the anchor then
    // stays put, so each later call spans the whole shape from the press point.
    if (!t->lastMousePos) {
      t->lastMousePos = math::Vector2D(x, y);
    } else {
      const auto ax = picksTrunc(t->lastMousePos->x);
      const auto ay = picksTrunc(t->lastMousePos->y);
      // Read again on every move, so the box's current state decides. Without the box the shape is
      // an outline.
      const bool filled = t->fill && t->fill->get_selected();
      auto& canvas = *t->editableBitmap;
      switch (shape) {
        case PicksShape::Line: canvas.showLine(ax, ay, x, y, t->currentColor, size); break;
        case PicksShape::Rect: canvas.showRect(ax, ay, x, y, t->currentColor, size, filled); break;
        case PicksShape::Ellipse: canvas.showEllipse(ax, ay, x, y, t->currentColor, size, filled); break;
      }
    }
    picksMarkDirty(*t, true);
  };
}

// The table's factory column passes only the palette, so these wrappers fix the extra argument.
Tools::Action picksPencil(const Weak& w) { return picksStroke(w, false); }
Tools::Action picksEraser(const Weak& w) { return picksStroke(w, true); }
Tools::Action picksLine(const Weak& w) { return picksShape(w, PicksShape::Line); }
Tools::Action picksRect(const Weak& w) { return picksShape(w, PicksShape::Rect); }
Tools::Action picksEllipse(const Weak& w) { return picksShape(w, PicksShape::Ellipse); }

Tools::Action picksSelect(const Weak& weak) {
  return [weak](std::int32_t x, std::int32_t y, std::int32_t) {
    auto t = weak.lock();
    if (!t || !t->editableBitmap) return;
    TRACE("selecting... lmp:" + (t->lastMousePos ? t->lastMousePos->toString() : std::string("null")));
    if (!t->lastMousePos) {
      t->lastMousePos = math::Vector2D(x, y);
    } else {
      // Without bitmap data both limits are 0. For a picture 16 wide, x = 20 becomes 16 while x =
      // -3 stays -3.
      const auto& data = t->editableBitmap->get_bitmapData();
      const std::int32_t w = data ? data->get_width() : 0;
      const std::int32_t h = data ? data->get_height() : 0;
      // Clamped from above only: a drag left of or above the picture passes on as it is.
      t->editableBitmap->selectRect(picksTrunc(t->lastMousePos->x), picksTrunc(t->lastMousePos->y), std::min(x, w),
                                    std::min(y, h));
    }
    picksMarkDirty(*t, false);
  };
}

Tools::Action picksZoom(const Weak& weak) {
  return [weak](std::int32_t x, std::int32_t y, std::int32_t) {
    auto t = weak.lock();
    if (!t) return;
    if (!t->lastMousePos) {
      t->lastMousePos = math::Vector2D(x, y);
      return;
    }
    // The longer axis decides the direction. Moving 30 right and 10 up gives d = 30, which is
    // inward. Moving 5 right and 5 down is a tie, so the vertical axis gives d = -5, which is
    // outward.
    const double w = std::abs(x - t->lastMousePos->x);
    const double h = std::abs(y - t->lastMousePos->y);
    // Rightward and upward drags count positive; a tie is vertical.
    const double d = w > h ? x - t->lastMousePos->x : t->lastMousePos->y - y;
    // Returning before the anchor moves lets small movements add up until they reach the
    // threshold.
    if (std::abs(d) < SpriteTools::ZOOM_THRESHOLD) return;
    if (auto edit = t->editor.lock()) {
      if (d > 0) {
        edit->zoomIn();
      } else {
        edit->zoomOut();
      }
    }
    // Measuring restarts here, so one long drag can zoom several steps.
    t->lastMousePos = math::Vector2D(x, y);
  };
}

Tools::Action picksBrush(const Weak& weak) {
  return [weak](std::int32_t x, std::int32_t y, std::int32_t size) {
    auto t = weak.lock();
    if (!t || !t->editableBitmap) return;
    picksMarkDirty(*t, false);
    // rebuildCursor makes the stamp before it looks at the cursor, so the stamp exists afterwards
    // even when there is no cursor to show.
    if (!t->brushStamp) t->rebuildCursor();
    t->editableBitmap->paintBrush(x, y, t->brushStamp, size);
  };
}

Tools::Action picksDropper(const Weak& weak) {
  return [weak](std::int32_t x, std::int32_t y, std::int32_t) {
    auto t = weak.lock();
    if (!t || !t->editableBitmap) return;
    // The picture is only read, so nothing is marked dirty.
    t->pickColor(t->editableBitmap->colorAt(x, y));
  };
}

Tools::Action picksBucket(const Weak& weak) {
  return [weak](std::int32_t x, std::int32_t y, std::int32_t) {
    auto t = weak.lock();
    if (!t || !t->editableBitmap) return;
    // Dirty is set before the fill, but the history step is requested only after it.
    picksMarkDirty(*t, false);
    t->editableBitmap->fill(x, y, t->currentColor);
    picksMarkDirty(*t, true);
  };
}

void picksWithEditor(Tools& t, void (SpriteEdit::*fn)(platform::events::Event*)) {
  if (auto edit = t.editor.lock()) ((*edit).*fn)(nullptr);
}

// Bits of a row's settings mask; pickTool tests them one at a time to decide which option widgets
// to show.
constexpr std::uint8_t kSize = Tools::SHOW_SIZE;
constexpr std::uint8_t kSnap = Tools::SHOW_SNAP;
constexpr std::uint8_t kPixelPerfect = Tools::SHOW_PIXEL_PERFECT;
constexpr std::uint8_t kFill = Tools::SHOW_FILL;
}  // namespace

// Built on the first call and never changed, so pointers into it from toolRow stay valid. A null
// tool marks a one-off command, which toolRow and the button highlighting skip. A null button
// means the tool has no button to highlight.
const std::vector<SpriteTools::ToolRow>& SpriteTools::toolTable() {
  static const std::vector<ToolRow> table{
      {PENCIL, &Tools::pencilBtn, "pencil", 1, "pencil (p)", kSize | kSnap | kPixelPerfect, 4,
       [](Tools& t) { t.pickPencil(); }, picksPencil,
       [](Tools& t) {
         if (t.editableBitmap && t.pixelPerfect) t.editableBitmap->pixelPerfect = t.pixelPerfect->get_selected();
       }},
      {ERASER, &Tools::eraserBtn, "eraser", 1, "eraser (e)", kSize | kSnap, 4, [](Tools& t) { t.pickEraser(); },
       picksEraser, nullptr},
      {BUCKET, &Tools::paintcanBtn, "bucket", 1, "fill area with color (b)", 0, 4,
       [](Tools& t) { t.pickBucket(); }, picksBucket, nullptr},
      {LINE, &Tools::lineBtn, "line", 2, "line tool (l)", kSize | kSnap, 4, [](Tools& t) { t.pickLine(); },
       picksLine, nullptr},
      {RECT, &Tools::rectBtn, "square", 2, "rectangle tool (r)", kSize | kSnap | kFill, 4,
       [](Tools& t) { t.pickRect(); }, picksRect, nullptr},
      {ELLIPSE, &Tools::ellipseBtn, "circle", 2, "circle tool (c)", kSize | kSnap | kFill, 4,
       [](Tools& t) { t.pickEllipse(); }, picksEllipse, nullptr},
      {HAND, &Tools::handBtn, "hand", 3, "move canvas (h)", 0, 4, [](Tools& t) { t.pickMove(); }, nullptr,
       nullptr},
      {SHIFT, &Tools::shiftBtn, "shift", 3, "move sprite in canvas (m)", kSize | kSnap, 4,
       [](Tools& t) { t.pickShift(); }, nullptr, nullptr},
      {SELECT, &Tools::selectBtn, "select", 3, "select rectangle area (s)", 0, 4,
       [](Tools& t) { t.pickSelect(); }, picksSelect,
       [](Tools& t) {
         // Runs after resetSelection has put the alpha back to 1, so the dimming lasts until the
         // next reset.
         if (auto edit = t.editor.lock(); edit && edit->displayBuffer) edit->displayBuffer->set_alpha(0.7);
       }},
      {nullptr, &Tools::rotateBtn, "rotate_icon", 4, "rotate sprite", 0, 4,
       [](Tools& t) { picksWithEditor(t, &SpriteEdit::rotate); }, nullptr, nullptr},
      {nullptr, &Tools::flipHButton, "flip_h_icon", 4, "flip horizontally", 0, 4,
       [](Tools& t) { picksWithEditor(t, &SpriteEdit::flipH); }, nullptr, nullptr},
      {nullptr, &Tools::flipVButton, "flip_v_icon", 4, "flip vertically", 0, 4,
       [](Tools& t) { picksWithEditor(t, &SpriteEdit::flipV); }, nullptr, nullptr},
      {ZOOM, &Tools::zoomBtn, "zoom", 5, "zoom in & out (z)", 0, 4, [](Tools& t) { t.pickZoom(); }, picksZoom,
       nullptr},
      {RESIZE, &Tools::resizeBtn, "resize", 5, "resize canvas", 0, 4, [](Tools& t) { t.pickResize(); }, nullptr,
       nullptr},
      {TEXT, &Tools::textBtn, "text", 5, "insert text", 0, 4, [](Tools& t) { t.pickText(); }, nullptr, nullptr},
      {nullptr, &Tools::trashBtn, "trash", 6, "delete sprite", 0, 10, [](Tools& t) { t.confirmSpriteDelete(); },
       nullptr, nullptr},
      {DROPPER, &Tools::pickerBtn, "dropper", 6, "pick color from sprite (i)", 0, 4,
       [](Tools& t) { t.pickDropper(); }, picksDropper, nullptr},
      // Picked only by calling pickBrush: no button, no key.
      {BRUSH, nullptr, "", 0, "", 0, 4, [](Tools& t) { t.pickBrush(); }, picksBrush,
       [](Tools& t) {
         // resetSelection enables the snap box again, so this must run after it; the next pick
         // undoes it.
         if (t.snap) t.snap->set_enabled(false);
       }},
  };
  return table;
}

const SpriteTools::ToolRow* SpriteTools::toolRow(const std::string& id) {
  // The null test comes first because comparing a std::string with a null pointer is undefined. An
  // unknown id gives nullptr.
  for (const auto& row : toolTable())
    if (row.tool && id == row.tool) return &row;
  return nullptr;
}

// The row must have a tool id. The id is set before resetSelection, which highlights the button by
// it. With the text panel open, that reset also closes the panel, and onTextPanelClose would
// switch to the pencil if the tool were still TEXT.
void SpriteTools::pickTool(const ToolRow& row) {
  tool = row.tool;
  resetSelection();
  // resetSelection has just hidden the settings, so only the widgets this row asks for come back.
  // The pencil shows size, snap and pixel perfect; the bucket's mask is 0 and shows none.
  if (row.settings) {
    const std::pair<std::uint8_t, std::shared_ptr<platform::display::DisplayObject>> shown[] = {
        {SHOW_SIZE, gSize}, {SHOW_SNAP, snap}, {SHOW_PIXEL_PERFECT, pixelPerfect}, {SHOW_FILL, fill}};
    for (const auto& [flag, widget] : shown)
      if ((row.settings & flag) && widget) widget->set_visible(true);
    if (settingsBox) settingsBox->invalidate();
  }
  rebuildCursor();
  // A row without a factory, such as the hand, leaves the previous tool's action in place.
  if (row.makeAction) action = row.makeAction(std::static_pointer_cast<SpriteTools>(shared_from_this()));
  if (row.after) row.after(*this);
}

// These ids all have rows in the table, so the lookup is dereferenced without a check.
void SpriteTools::pickPencil(platform::events::Event*) { pickTool(*toolRow(PENCIL)); }
void SpriteTools::pickLine(platform::events::Event*) { pickTool(*toolRow(LINE)); }
void SpriteTools::pickRect(platform::events::Event*) { pickTool(*toolRow(RECT)); }
void SpriteTools::pickEllipse(platform::events::Event*) { pickTool(*toolRow(ELLIPSE)); }
void SpriteTools::pickSelect(platform::events::Event*) { pickTool(*toolRow(SELECT)); }
void SpriteTools::pickZoom(platform::events::Event*) { pickTool(*toolRow(ZOOM)); }
void SpriteTools::pickBrush(platform::events::Event*) { pickTool(*toolRow(BRUSH)); }
void SpriteTools::pickMove(platform::events::Event*) { pickTool(*toolRow(HAND)); }
void SpriteTools::pickEraser(platform::events::Event*) { pickTool(*toolRow(ERASER)); }
void SpriteTools::pickDropper(platform::events::Event*) { pickTool(*toolRow(DROPPER)); }
void SpriteTools::pickBucket(platform::events::Event*) { pickTool(*toolRow(BUCKET)); }

void SpriteTools::confirmSpriteDelete(platform::events::Event*) {
  auto edit = editor.lock();
  if (!edit) return;
  // An earlier dialog is closed first, so asking twice does not leave two confirmations open.
  if (edit->confirmPop) edit->confirmPop->close();
  if (!RunState::overlay) {
    TRACE("sprite tools: no overlay for the delete confirmation, nothing deleted");
    return;
  }
  edit->confirmPop = ConfirmWindow::create(RunState::overlay, 0, 0, "Are you sure you want to delete?");
  // The dialog may outlive the palette, so its listener holds only a weak reference.
  std::weak_ptr<SpriteTools> weak = std::static_pointer_cast<SpriteTools>(shared_from_this());
  edit->confirmPop->addEventListener(ConfirmWindow::CONFIRM, platform::events::Listener([weak](platform::events::Event& e) {
                                       if (auto t = weak.lock()) t->pickTrash(&e);
                                     }));
  edit->confirmPop->set_targetObject(trashBtn);
}

void SpriteTools::pickTrash(platform::events::Event*) {
  auto edit = editor.lock();
  if (!edit || !editableBitmap) return;
  // The dialog can outlive the editor: its picture is the class's own again, already stored.
  if (edit->spriteTools.get() != this) {
    TRACE("delete confirmed after the sprite editor closed, nothing deleted");
    return;
  }
  // The erased picture is recorded as a history step straight away, rather than through
  // pendingHistory as the drawing tools do.
  edit->dirty = true;
  editableBitmap->eraseAll();
  edit->updateDrawHistory();
  if (auto stage = findStage()) stage->set_focus(stage);
}

}  // namespace ui::imageeditor::v2
