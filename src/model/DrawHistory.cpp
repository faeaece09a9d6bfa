/*
 * Steps a sprite canvas back and forth through stored pictures. The list runs newest first and
 * histIdx marks the entry now in effect, so a larger index is an older state. addUpdate puts an
 * entry at the front, while undo and redo shift histIdx, send CHANGE and hand the entry to
 * evalStateUpdate. That brings the strip to the right animation and frame, then fits the canvas
 * size, and writes the pixels last. Entries name frames by number, so deleting or moving a frame
 * has to be mirrored here through the matching method. The editor is held weakly, and once it is
 * gone a step changes no picture.
 */
#include "model/DrawHistory.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "editor/level/Grid.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Point.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"

namespace model {

using platform::system::num::intToString;
using platform::system::num::numberToString;

std::int32_t DrawHistory::MAX_HISTORY = 16;

namespace {
// Repeats the starting value above, so the two have to be changed together.
const platform::system::ResetRegistration resetOfDrawHistory{"model::DrawHistory",
                                                            [] { DrawHistory::MAX_HISTORY = 16; }};

std::string historyCount(std::size_t n) { return intToString(static_cast<std::int64_t>(n)); }
}  // namespace

DrawHistory::DrawHistory(const std::shared_ptr<ui::imageeditor::v2::SpriteEdit>& editor_) : editor(editor_) {}

// Without an editor, canvas or picture the pixel count is 0, so the figure is 0 and the memory
// bound in addUpdate drops nothing.
double DrawHistory::memUsed() const {
  const auto window = editor.lock();
  const auto& canvas = window ? window->editableBitmap : nullptr;
  const auto& picture = canvas ? canvas->get_bitmapData() : nullptr;
  // The first factor is widened so the product is taken in 64 bits.
  const std::int64_t pixels = picture ? std::int64_t(picture->get_width()) * picture->get_height() : 0;
  TRACE("pps:" + intToString(pixels) + " len:" + historyCount(history.size()));
  // Every entry is counted at the canvas's size of now, whatever size it was stored at.
  const double figure = double(pixels) * double(history.size()) / 4 / 1024;
  TRACE("mem used:" + numberToString(figure) + " of " + intToString(MAX_MB));
  return figure;
}

void DrawHistory::addUpdate(DrawHistoryEntry entry) {
  TRACE("+++ ADD DRAW HISTORY +++");
  // A new edit ends the redo branch. With histIdx 2 and five entries, entries 0 and 1 go, and the
  // old entry 2 ends up right behind the new one.
  if (histIdx > 0) {
    const auto drop = std::min<std::size_t>(static_cast<std::size_t>(histIdx), history.size());
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(drop));
    histIdx = 0;
  }
  history.insert(history.begin(), std::move(entry));
  // The oldest entry goes first and the figure is taken again after each drop. On a 512 by 512
  // canvas each entry adds 64, so four entries reach exactly 256 and stay, while a fifth is
  // dropped. A canvas whose single entry exceeds the limit leaves the list empty.
  while (!history.empty() && memUsed() > MAX_MB) {
    TRACE("draw history over memory limit!");
    history.pop_back();
  }
  // A zero or negative maximum becomes 0 here; a plain cast of a negative number would wrap to a
  // huge cap.
  const std::size_t cap = MAX_HISTORY > 0 ? static_cast<std::size_t>(MAX_HISTORY) : 0;
  while (history.size() > cap) {
    TRACE("draw history over frame limit!");
    history.pop_back();
  }
  TRACE("HIST LENGTH:" + historyCount(history.size()));
  dispatchEvent(std::make_shared<platform::events::Event>(CHANGE));
}

std::string DrawHistory::undo() {
  // The oldest entry is the base state and can only be returned to, so a step needs at least one
  // entry beyond histIdx. The size is made signed first, since 0 - 1 would wrap on an empty list.
  if (histIdx >= static_cast<std::int64_t>(history.size()) - 1) {
    TRACE("No more undo available.");
    return "No Undo Available";
  }
  TRACE("-- UNDO -- hist:" + intToString(histIdx));
  ++histIdx;
  // Copied before CHANGE goes out, so the entry and its picture stay alive even if a listener
  // alters the list.
  const DrawHistoryEntry entry = history[static_cast<std::size_t>(histIdx)];
  TRACE("new history index:" + intToString(histIdx));
  dispatchEvent(std::make_shared<platform::events::Event>(CHANGE));
  return evalStateUpdate(entry);
}

std::string DrawHistory::redo() {
  if (histIdx <= 0 || histIdx > static_cast<std::int64_t>(history.size())) {
    TRACE("No more redo available.");
    return "No Redo available";
  }
  // Lowered before the read, because the state to apply is the next newer one. From histIdx 1,
  // redo applies entry 0.
  --histIdx;
  TRACE("+++ Draw Redo +++ hist:" + intToString(histIdx));
  TRACE("new history index:" + intToString(histIdx));
  dispatchEvent(std::make_shared<platform::events::Event>(CHANGE));
  const DrawHistoryEntry entry = history[static_cast<std::size_t>(histIdx)];
  return evalStateUpdate(entry);
}

bool DrawHistory::canUndo() const {
  return !history.empty() && histIdx < static_cast<std::int64_t>(history.size()) - 1;
}

bool DrawHistory::canRedo() const { return histIdx > 0; }

// The answer is empty also when the entry is skipped. By then undo or redo has already moved
// histIdx, and it is not moved back.
std::string DrawHistory::evalStateUpdate(const DrawHistoryEntry& entry) {
  TRACE("eval state update.");
  switch (entry.command) {
    case DrawStateCommand::drawData: {
      TRACE("drawData COMMAND");
      // Writing the picture while the strip shows another frame would paint it over that frame.
      if (!checkAnimation(entry)) break;
      // Has to run before the picture is fetched below, so that the pixels go to the bitmap the
      // canvas holds after a resize.
      checkSizes(entry.data);
      const auto window = editor.lock();
      const auto& canvas = window ? window->editableBitmap : nullptr;
      if (!canvas || !entry.data) break;
      // The canvas can be larger than the stored picture, as sizes are rounded up to whole cells;
      // without the erase, old pixels would remain outside the copied area.
      canvas->eraseAll();
      // A fresh copy: the stored picture is never handed to the canvas, so later edits leave it alone.
      const auto copy = entry.data->clone();
      const auto& picture = canvas->get_bitmapData();
      picture->copyPixels(copy, copy->get_rect(), platform::geom::Point(0, 0));
      if (window->spriteTools) window->spriteTools->resetThumb();
      break;
    }
  }
  return "";
}

namespace {
std::string historyAnimName(const std::shared_ptr<assets::Animation>& anim) {
  return anim ? anim->get_name() : std::string("null");
}
}  // namespace

// Works in two stages, first the animation and then the frame, and reads the result back after
// each, since a request to the strip may not take effect. False makes evalStateUpdate leave the
// canvas alone. With no strip there is nothing to match, so the answer is true.
bool DrawHistory::checkAnimation(const DrawHistoryEntry& entry) {
  const auto window = editor.lock();
  if (!window || !window->animationPanel) return true;
  const auto& strip = window->animationPanel;
  const auto& image = window->image;
  TRACE("*** CHECK ANIMATION STATE ***");
  // Reads the image afresh at each call; cur below keeps only the value from before the strip is
  // touched.
  const auto current = [&] { return image ? image->currentAnimation : nullptr; };
  const auto cur = current();
  if (entry.anim == cur) {
    if (!cur) {
      TRACE("both are null, skip anim update");
      return true;
    }
    if (entry.frame == cur->get_currentFrame()) {
      TRACE("anim is on correct frame:" + intToString(entry.frame));
      return true;
    }
  } else {
    TRACE("* needs update from " + historyAnimName(cur) + " -> " + historyAnimName(entry.anim));
    if (!entry.anim) {
      TRACE("revert to default and close...");
      // The flag is forced first so that the toggle closes the panel whatever state it was in.
      // Opening further down does the reverse.
      strip->open = true;
      strip->toggleAnimationPanel();
      return !current();
    }
    // An animation the image no longer holds cannot be chosen; its picture would land in another's frame.
    if (!image || image->animationByName(entry.anim->get_name()) != entry.anim) {
      TRACE("[history] animation '" + entry.anim->get_name() + "' not in the image, state skipped");
      return false;
    }
    if (!cur) {
      TRACE("need to open anim panel");
      strip->open = false;
      strip->toggleAnimationPanel();
    }
    TRACE("select animation '" + entry.anim->get_name() + "'");
    if (const auto& picker = strip->animPicker) {
      // The chooser makes its list at its first opening and drops a choice by label until then.
      if (!picker->get_list()) {
        platform::events::Event click(platform::events::MouseEvent::CLICK);
        picker->onDropDown(click);
        picker->onDropDown(click);
      }
      picker->selectLabel(entry.anim->get_name());
    }
  }
  // entry.anim is not null from here on, as both cases with a null one have returned above. Once
  // the comparison below passes, now is not null either.
  const auto now = current();
  if (now != entry.anim) {
    TRACE("[history] animation '" + entry.anim->get_name() + "' not chosen in the strip, state skipped");
    return false;
  }
  // Also reached when the animation was already right and only the frame differs. The second check
  // catches a frame number the strip did not accept.
  if (now->get_currentFrame() != entry.frame) strip->setAnimationFrame(entry.frame);
  if (now->get_currentFrame() != entry.frame) {
    TRACE("[history] frame " + intToString(entry.frame) + " not in animation '" + now->get_name() +
          "', state skipped");
    return false;
  }
  return true;
}

// Does nothing when the sizes already agree, so ordinary steps within one tile size cause no
// resize.
void DrawHistory::checkSizes(const std::shared_ptr<platform::display::BitmapData>& data) {
  const auto window = editor.lock();
  const auto& canvas = window ? window->editableBitmap : nullptr;
  if (!data || !canvas) return;
  const auto& picture = canvas->get_bitmapData();
  if (data->get_width() == picture->get_width() && data->get_height() == picture->get_height()) return;
  // At least 1, to keep the divisions below from dividing by zero; a double, so they keep the
  // fraction that ceil needs. With a cell of 16, a 40 by 20 picture gives 2.5 and 1.25, hence 3
  // columns and 2 rows.
  const double cell = std::max<std::int32_t>(1, ::Grid::get_size());
  const auto cols = static_cast<std::int32_t>(std::ceil(data->get_width() / cell));
  const auto rows = static_cast<std::int32_t>(std::ceil(data->get_height() / cell));
  TRACE("[history] must expand sprite to " + platform::geom::Point(cols, rows).toString());
  if (window->spriteTools) window->spriteTools->resizeTile(platform::geom::Point(cols, rows));
}

// Rebuilds the list in order and moves histIdx with it, without sending CHANGE or touching the
// canvas. The test sees each entry before it is moved out.
void DrawHistory::removeEntries(const std::function<bool(const DrawHistoryEntry&)>& drop) {
  std::vector<DrawHistoryEntry> kept;
  kept.reserve(history.size());
  // Counts the kept entries newer than the position, which is the new index. With histIdx 3 and
  // six entries, dropping 1 and 4 keeps 0, 2, 3 and 5; the count is 2, which is where old entry 3
  // now stands.
  std::int32_t shown = 0;
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (drop(history[i])) continue;
    if (static_cast<std::int64_t>(i) < histIdx) ++shown;
    kept.push_back(std::move(history[i]));
  }
  history = std::move(kept);
  // Never past the oldest entry, so a redo can only apply an entry that exists.
  histIdx = std::min<std::int32_t>(shown, std::max<std::int32_t>(0, static_cast<std::int32_t>(history.size()) - 1));
}

// Matches by object, not by name. A null animation matches the entries stored without one.
void DrawHistory::deleteAnimHistory(const std::shared_ptr<assets::Animation>& animation) {
  removeEntries([&](const DrawHistoryEntry& e) { return e.anim == animation; });
}

// Takes the deleted frame from the animation's current frame, so it has to be called while that is
// still the frame being deleted.
void DrawHistory::deleteFrameHistory(const std::shared_ptr<assets::Animation>& animation) {
  if (!animation || animation->get_currentFrame() < 0) return;
  const std::int32_t current = animation->get_currentFrame();
  // Dropping comes before renumbering. The other way round, entries of frame 3 would become frame
  // 2 and be dropped along with a deleted frame 2.
  removeEntries([&](const DrawHistoryEntry& e) { return e.anim == animation && e.frame == current; });
  // The frames after the deleted one move down one place; their entries go with them.
  for (auto& e : history)
    if (e.anim == animation && e.frame > current) --e.frame;
}

// Moving 1 to 3 turns frames 1, 2, 3 into 3, 1, 2; moving 3 to 1 turns them into 2, 3, 1. Frames
// outside that range keep their numbers, and undone entries are renumbered too.
void DrawHistory::moveFrameHistory(const std::shared_ptr<assets::Animation>& animation, std::int32_t from,
                                   std::int32_t to) {
  if (!animation) return;
  const std::int32_t last = animation->lastFrame();
  if (from < 0 || from > last) return;
  to = std::clamp(to, 0, std::max(0, last));
  if (from == to) return;
  for (auto& e : history) {
    if (e.anim != animation) continue;
    // The branches exclude each other, so an entry is renumbered at most once; a moved entry is
    // not shifted again by the range tests.
    if (e.frame == from) {
      e.frame = to;
    } else if (from < to && e.frame > from && e.frame <= to) {
      --e.frame;
    } else if (to < from && e.frame >= to && e.frame < from) {
      ++e.frame;
    }
  }
}

void DrawHistory::dumpHistory() const {
  for (std::size_t i = 0; i < history.size(); ++i) {
    const auto& e = history[i];
    TRACE("history " + historyCount(i) + ": frame:" + intToString(e.frame) +
          " anim:" + (e.anim ? e.anim->get_name() : std::string("null")) + " data:" +
          (e.data ? intToString(e.data->get_width()) + "x" + intToString(e.data->get_height()) : std::string("null")));
  }
  TRACE("DUMPED " + historyCount(history.size()) + " STATES");
}

// Disposing acts on the picture itself, so anyone else still holding the same pointer is left with
// a disposed bitmap. Dropping the editor makes later lookups of it come back empty.
void DrawHistory::cleanup() {
  for (auto& e : history)
    if (e.data) e.data->dispose();
  history.clear();
  editor.reset();
}

}  // namespace model
