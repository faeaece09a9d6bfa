/*
 * Shows a block's notes in a nine-sliced bubble with a pointer, hung as children of the block's
 * sprite. The first bubble builds the skin and the pointer's tile rect, which later bubbles share
 * until the reset clears them. Text goes through set_notes, which cuts it for the label;
 * updateDisplay then measures the label and places box and pointer from its size, so the label
 * must exist and be drawn first. Closing takes the pieces out of the picture before the view lets
 * go of the bubble.
 */
#include "editor/behavior/NodeNotesPopup.hpp"

#include <cmath>

#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Node.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui {

std::shared_ptr<com::corvix::components::NineSlicedBitmap> NodeNotesPopup::nineSlice;
std::int32_t NodeNotesPopup::arrowRectId = 0;

namespace {
// Both go together: the id only has meaning in the tileset of the skin it was added to.
const platform::system::ResetRegistration resetOfNodeNotesPopup{"ui::NodeNotesPopup", [] {
                                                                  NodeNotesPopup::nineSlice = nullptr;
                                                                  NodeNotesPopup::arrowRectId = 0;
                                                                }};

// The block atlas as the block's loader holds it, else as the laid-out blocks' skins took it.
std::shared_ptr<platform::display::BitmapData> notesPopupAtlas(const NodeView* view) {
  if (view && view->tileLoader && view->tileLoader->hasBitmapData(NodeView::ATLAS_ID))
    return view->tileLoader->getBitmapData(NodeView::ATLAS_ID);
  if (const auto cached = util::AssetLoader::cachedAssets.find(NodeView::ATLAS_ID);
      cached != util::AssetLoader::cachedAssets.end() && cached->second)
    return cached->second;
  // The cast yields null for a missing skin as well as for one of another kind.
  if (const auto sliced = std::dynamic_pointer_cast<com::corvix::components::NineSlicedBitmap>(NodeView::nineSlice))
    return sliced->data;
  return nullptr;
}
}  // namespace

NodeNotesPopup::NodeNotesPopup(const logic::NodePtr& node_) : node(node_) {
  using com::corvix::components::NineSlicedBitmap;
  const auto view = node_ ? Workbench::viewOfNode(*node_) : nullptr;
  if (!nineSlice) {
    auto atlas = notesPopupAtlas(view.get());
    if (!atlas) {
      // Without the atlas the box is blank, but the notes still show.
      TRACE("NodeNotesPopup: no block atlas; the box is drawn empty");
      atlas = std::make_shared<platform::display::BitmapData>(1, 1, true, 0);
    }
    nineSlice = std::make_shared<NineSlicedBitmap>(atlas, SKIN_SLICE, SKIN_X, 0);
    // The pointer is a tile in the box's own tilemap, so its rect has to be in the skin's tileset.
    arrowRectId = nineSlice->tileset->addRect({ARROW_X, ARROW_Y, ARROW_W, ARROW_H});
  }
  slicedRect = std::make_shared<com::corvix::components::SlicedRect>(nineSlice);
  slicedRect->tilemap->set_alpha(0.9);
  arrowTile = std::make_shared<platform::display::Tile>(arrowRectId);
  arrowTile->set_scaleX(0.5);
  arrowTile->set_scaleY(0.5);
  slicedRect->tilemap->addTile(arrowTile);
  const auto sprite = view ? view->sprite : nullptr;
  if (!sprite) TRACE("NodeNotesPopup: the block is not drawn; its notes stay hidden");
  // Added before the label is created, so that the text lies over the box.
  if (sprite) sprite->addChild(slicedRect->tilemap);
  // A font still loading measures nothing: the bubble lays out again once it is there.
  std::weak_ptr<int> alive = alive_;
  // The callback holds a bare this, so it checks the token first, which expires with the bubble.
  // Should it run while create is still working, label is null and updateDisplay returns at once.
  label = BitmapLabel::create(sprite, 0, 0, "", [this, alive](const BitmapLabel::FontPtr&) {
    if (alive.lock()) updateDisplay();
  }, false);
  label->set_autoSize(true);
  label->set_maxWidth(static_cast<std::int32_t>(MAX_WIDTH));
  set_notes(node_ && node_->get_notes() ? *node_->get_notes() : std::string());
  updateDisplay();
}

// Its pieces sit in the block's picture: closeAndClear takes them out, or they go with the picture.
NodeNotesPopup::~NodeNotesPopup() = default;

std::string NodeNotesPopup::get_notes() const { return label ? label->get_text() : std::string(); }

// Returns the text as given, while get_notes answers the label's cut copy. The block's own notes
// are not written here.
std::string NodeNotesPopup::set_notes(const std::string& text) {
  if (!label) return text;
  label->set_text(platform::system::Utf8::sub(text, 0, MAX_CHARS));
  updateDisplay();
  return text;
}

void NodeNotesPopup::updateDisplay() {
  if (!label || !slicedRect) return;
  label->drawNow();
  const double lw = label->get_width();
  const double lh = label->get_height();
  // The box starts PAD_H above the label and is lh + 2 * PAD_H high, so its bottom lies PAD_H
  // above the sprite's origin.
  label->set_y(-(lh + 2 * PAD_H));
  label->set_x((logic::Node::FULL_WIDTH - lw) / 2);
  auto& map = *slicedRect->tilemap;
  map.set_y(std::trunc(label->get_y() - PAD_H));
  map.set_x(std::trunc(label->get_x() - PAD_W));
  slicedRect->resize(std::trunc(lw + 2 * PAD_W), std::trunc(lh + 2 * PAD_H));
  // Room below the box for the pointer.
  map.set_height(map.get_height() + 10);
  // Centres a pointer 16 wide on whole pixels: a map 117 wide gives 50.5, cut to 50.
  arrowTile->set_x(std::trunc((map.get_width() - 16) / 2));
  // One pixel up into the box, so no gap shows between them: a box height of 40.6 is cut to 40 and
  // the pointer starts at 39.
  arrowTile->set_y(std::trunc(lh + 2 * PAD_H) - 1);
}

void NodeNotesPopup::closeAndClear(platform::events::Event* event) {
  detach();
  if (label) label->cleanup();
  if (event) event->stopImmediatePropagation();
  const auto block = node.lock();
  const auto view = block ? Workbench::viewOfNode(*block) : nullptr;
  // Last: the view may hold the only reference to this bubble.
  if (view && view->notesPopup.get() == this) {
    // Moving empties the view's field before the bubble is destroyed at the closing brace. Members
    // must not be used after that. The test above leaves a newer bubble in the view alone.
    auto forgotten = std::move(view->notesPopup);
  }
}

// Each piece is asked for its present parent, so a second call, or one for a block never drawn,
// does nothing.
void NodeNotesPopup::detach() {
  if (slicedRect && slicedRect->tilemap)
    if (const auto parent = slicedRect->tilemap->get_parent()) parent->removeChild(slicedRect->tilemap);
  if (label)
    if (const auto parent = label->get_parent()) parent->removeChild(label);
}

}  // namespace ui
