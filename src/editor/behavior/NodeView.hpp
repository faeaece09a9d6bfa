#pragma once
// The editor's picture of one block: its sprite, labels, notes marker, pins and pointer state. The workbench
// of the block's level owns it and holds the block weakly; the block itself keeps only what a running graph
// and its saved record need.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/behavior/NodePointer.hpp"
#include "editor/shell/EditorSession.hpp"
#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/geom/Point.hpp"

namespace platform::display {
class DisplayObject;
class Shape;
class Sprite;
class Tile;
class Tilemap;
}  // namespace platform::display
namespace bitmapFont {
class BitmapTextField;
}
namespace com::corvix::components {
class NineSlice;
class SlicedRect;
}  // namespace com::corvix::components
namespace util {
class AssetLoader;
}
namespace platform::events {
class Event;
}
namespace platform::text {
class TextField;
}

namespace ui::nodeproperties {
class PropertyLayout;
}

namespace ui {

class NodeNotesPopup;
class NodeErrorPopup;
class Workbench;

// One pin of a block's picture.
struct PortView {
  std::weak_ptr<logic::Port> port{};
  std::shared_ptr<platform::display::Tile> tile{};
  // The port's name, in the block's font tile map.
  std::shared_ptr<bitmapFont::BitmapTextField> textField{};
  std::int32_t color = 0;
  std::int32_t border = 0;
};

class NodeView {
 public:
  static constexpr const char* BEHAVIOR_PATH = "/assets/icons/behaviors/";
  static constexpr const char* TILEMAP_PATH = "/assets/tilemaps/node_map.png";
  static constexpr std::int32_t EXPAND_CLICK_WIDTH = 48;
  static constexpr std::int32_t CENTER_CLICK_WIDTH = 40;
  static constexpr std::int32_t SINGLE_PORT_CLICK_H = 16;
  static constexpr std::int32_t TILE_SIZE = 16;
  // Two releases on a bundle closer than this open it.
  static constexpr double DOUBLE_CLICK_DELAY = 0.6;

  // Pin tile ids of the pin atlas; set once, by the first layout (rectId is -1 until then).
  static std::int32_t rectId;
  static std::int32_t rectIdValid;
  static std::int32_t rectIdPending;
  static std::int32_t rectIdActive;
  static std::int32_t rectIdText;
  static std::int32_t rectIdTextNumber;
  static std::int32_t rectIdList;

  explicit NodeView(const logic::NodePtr& node, std::shared_ptr<EditorSession> session = EditorSession::current());
  ~NodeView();

  // What the editor has open: the other windows are reached through it.
  const std::shared_ptr<EditorSession> session;

  logic::NodePtr get_node() const { return node.lock(); }
  // Whether the block has been laid out.
  bool get_renderable() const { return renderable; }
  // The first colour of the blocks' shared palette, which then moves to the palette's end: successive reads,
  // from any block, cycle through its five colours.
  static std::int32_t get_nextColor();
  static std::array<std::int32_t, 5> colors;

  // --- drawing ---
  // Makes the sprite (on the block's workbench, else the one in focus) and loads the node atlas; the layout
  // follows in onTilemapReady. A second call without `force` only traces.
  void makeRenderable(bool force = false);
  // The layout: parts on the first run, sizes, hit area and pins on every run; then the block shows the labels
  // it derives from its settings (Node::faceDrawn).
  void onTilemapReady();
  void addImage();
  void alignIcon();
  // Resizes the body after a change of status, look or ports; nothing in play-only runs or before the layout.
  void draw();
  void nudgeTiles();
  // Body height without the status strip: bodyHeight + HEADER_H + 4.
  std::int32_t blockHeight() const;
  void indicateSelected(bool on);
  // Seven steps from 6, 128 ms apart, alternating the highlighted look off and on, ending off.
  void flicker();
  // Validates the block and opens or closes its error bubble.
  void displayErrors(const std::optional<std::string>& message);
  // Opens the error bubble with the block's `errorMessage`, or closes it without one (play-only: nothing).
  void showErrors();
  void showTitle(const std::string& text, std::optional<std::uint32_t> color);
  // The status line: its first 19 characters, line breaks as spaces, centred under the body.
  void showStatus(const std::string& text);
  // Follows the block's notes: the marker shows while there are notes, the bubble closes without them (true).
  bool notesChanged();
  void placeSprite();
  // The block's settings panel: its class's own, else the base panel.
  std::shared_ptr<nodeproperties::PropertyLayout> getPropertyUI();

  // --- pins ---
  // The pin of one of the block's ports, made on first asking; null for a port not on this block.
  PortView* pinOf(const logic::Port& port);
  void dropPin(const logic::Port& port);
  // The pin's picture and label colour for an atlas id (rectId: the plain pin of the port's data type).
  void setColor(const logic::Port& port, std::int32_t rect);
  void setPinAlpha(const logic::Port& port, double alpha);

  // Puts the block in the middle of the view, snapped, and flickers it.
  void centerAndFocus();

  std::weak_ptr<logic::Node> node;
  std::shared_ptr<platform::display::Sprite> sprite;
  std::shared_ptr<platform::display::Shape> clickArea;
  std::shared_ptr<platform::display::Tilemap> fontTilemap;
  std::shared_ptr<com::corvix::components::SlicedRect> slicedRect;
  std::int32_t notesIconRectId = -1;
  std::shared_ptr<platform::display::Tile> notesIcon;
  std::shared_ptr<NodeNotesPopup> notesPopup;
  std::shared_ptr<bitmapFont::BitmapTextField> nameTF;
  std::shared_ptr<platform::display::Sprite> icon;
  std::shared_ptr<bitmapFont::BitmapTextField> tagLabel;
  std::shared_ptr<bitmapFont::BitmapTextField> statusLabel;
  std::int32_t _portColorThrough = 0;
  std::int32_t _portColorIn = 0;
  std::int32_t _portColorOut = 0;
  std::int32_t _portBorder = 0;
  std::shared_ptr<NodeErrorPopup> errorPopup;
  std::int32_t flickers = 0;
  bool selected = false;
  std::vector<PortView> pins;
  bool renderable = false;

  // --- loaders and timers of the drawing ---
  // The block atlas's slice sets, shared by every block: normal, highlighted, trigger. Made from the atlas
  // by the first layout.
  static std::shared_ptr<com::corvix::components::NineSlice> nineSlice;
  static std::shared_ptr<com::corvix::components::NineSlice> nineSliceActive;
  static std::shared_ptr<com::corvix::components::NineSlice> nineSliceTrigger;
  static constexpr const char* ATLAS_ID = "nodeAtlas";
  static constexpr double FLICKER_MS = 128;
  static constexpr double PIN_SCALE = 0.5;
  static constexpr double LABEL_ALPHA = 0.7;
  static constexpr std::uint32_t LABEL_PENDING = 0xF5E752;
  static constexpr double DIMMED = 0.2;

  // Shows a pin's label; left of an output pin, ending 6 pixels before it, when `leftOfPin`. False when the
  // pin has no label yet.
  bool showPortLabel(const logic::Port& port, const std::string& text, bool leftOfPin);
  // The block went to another level: its pins leave one workbench's pin lists for the other's, so dimming and
  // restoring reach them there.
  void pinsMoved(Workbench& from, Workbench& to);
  // The block's workbench: the one whose level holds it, else the one in focus.
  std::shared_ptr<Workbench> workbench() const;
  // Whether the status strip is counted: in a layout a status that is not null, in a redraw one that is not
  // empty either.
  std::int32_t faceHeight(bool layout) const;

  std::shared_ptr<util::AssetLoader> tileLoader;
  std::shared_ptr<util::AssetLoader> iconLoader;
  // The pending flicker step; 0 when none.
  std::uint32_t flickerTimer = 0;
  // The sprite's roll-over, roll-out, press and release listeners, from the first layout on.
  platform::events::Subscriptions pointerListeners;

  // Its pins' hover, its clicks and its drag.
  NodePointer pointer{*this};
};

}  // namespace ui
