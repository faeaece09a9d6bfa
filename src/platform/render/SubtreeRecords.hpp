#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::events {
class EventDispatcher;
}  // namespace platform::events

namespace platform::display {
class DisplayObject;
}  // namespace platform::display

namespace platform::render {

class PictureKey;

// Everything a kept picture of a subtree depends on, except the root's own placement and colour:
// the descendants' properties, and contents that change without a property change (Graphics
// commands, BitmapData pixels, invalidate() calls). Walking the subtree costs far less than drawing it.
std::uint64_t contentSignature(const display::DisplayObject& root);

// A subtree as a picture of it was drawn, node by node in pre-order, so that a later change can be
// told apart from the pixels it leaves alone.
class SubtreeRecords {
 public:
  // Reads the signatures of `root`'s subtree: each node's own state (what contentSignature mixes for it
  // but its children) and that of its whole subtree. Reuses the buffer: a steady frame allocates nothing.
  void read(const display::DisplayObject& root);
  // Adds each node's bounds in picture pixels, `contentToPicture` mapping the root's content space; call
  // it after read() on the same tree.
  void measure(const display::DisplayObject& root, const geom::Matrix& contentToPicture);
  // The root's subtree signature (0 when nothing was read).
  std::uint64_t signature() const { return records_.empty() ? 0 : records_.front().subtree; }
  bool empty() const { return records_.empty(); }
  void clear() {
    records_.clear();
    measured_ = false;
  }
  // The picture pixels where the subtree `before` (measured) and this one (measured) may draw otherwise,
  // in `area`. False when all of it must be drawn again: the root itself changed, a changed node draws
  // past its bounds (filters), or the records do not fit the tree.
  bool changedArea(const SubtreeRecords& before, geom::Rectangle& area) const;

 private:
  struct Record {
    const display::DisplayObject* object = nullptr;
    // Tells a node from another made at the same address after it died.
    std::weak_ptr<const events::EventDispatcher> alive;
    std::uint64_t own = 0;
    std::uint64_t subtree = 0;
    std::uint32_t count = 1;  // records of the subtree, this one included
    bool ownFilters = false;  // the node has filters
    bool filters = false;     // the subtree has filters somewhere
    bool any = false;         // bounds is set
    geom::Rectangle bounds;   // the subtree's drawing (masks included), clipped by its scroll rectangles
  };
  struct Diff;
  std::uint64_t readNode(const display::DisplayObject& o, const display::DisplayObject& root);
  bool measureNode(const display::DisplayObject& o, const geom::Matrix& toPicture, const geom::Rectangle* clip,
                   std::size_t& at);
  std::vector<Record> records_;
  bool measured_ = false;
  mutable std::vector<std::uint32_t> stack_;  // changedArea's child lists, nested calls on top
};

}  // namespace platform::render
