#pragma once
// The notes bubble above a block: the block's notes in a box cut from the block atlas, with a small pointer
// below it. Its parts live in the block's picture, so the bubble moves and zooms with the block.
#include <cstdint>
#include <memory>
#include <string>

#include "logic/Signal.hpp"

namespace com::corvix::components {
class NineSlicedBitmap;
class SlicedRect;
}  // namespace com::corvix::components
namespace platform::display {
class Tile;
}
namespace platform::events {
class Event;
}

namespace ui {

class BitmapLabel;

class NodeNotesPopup {
 public:
  static constexpr double PAD_W = 20;
  static constexpr double PAD_H = 10;
  // The text wraps at this width.
  static constexpr double MAX_WIDTH = 180;
  // The skin's place in the block atlas and the pointer's rectangle there.
  static constexpr int SKIN_X = 150;
  static constexpr int SKIN_SLICE = 16;
  static constexpr double ARROW_X = 40, ARROW_Y = 80, ARROW_W = 32, ARROW_H = 16;
  // Saved notes can be any length: the bubble shows this many characters (code points) at most.
  static constexpr std::size_t MAX_CHARS = 2000;

  // The box skin of every bubble, cut by the first one.
  static std::shared_ptr<com::corvix::components::NineSlicedBitmap> nineSlice;
  static std::int32_t arrowRectId;

  // Builds the bubble in the block's picture and shows the block's notes.
  explicit NodeNotesPopup(const logic::NodePtr& node);
  ~NodeNotesPopup();
  NodeNotesPopup(const NodeNotesPopup&) = delete;
  NodeNotesPopup& operator=(const NodeNotesPopup&) = delete;

  std::string get_notes() const;
  std::string set_notes(const std::string& text);
  // Lays the label, the box and the pointer out above the block.
  void updateDisplay();
  // Takes the bubble out of the block's picture; the block forgets it.
  void closeAndClear(platform::events::Event* event = nullptr);

  std::weak_ptr<logic::Node> node;
  std::shared_ptr<BitmapLabel> label;
  std::shared_ptr<com::corvix::components::SlicedRect> slicedRect;
  std::shared_ptr<platform::display::Tile> arrowTile;

 private:
  void detach();
  // Held by the bubble alone: a font arriving after the bubble went finds it expired.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui
