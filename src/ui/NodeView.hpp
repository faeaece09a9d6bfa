#pragma once
// The editor's picture of one block: its sprite, labels, notes marker, pins and pointer state. The workbench
// of the block's level owns it and holds the block weakly; the block itself keeps only what a running graph
// and its saved record need.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/Signal.hpp"
#include "platform/geom/Point.hpp"

namespace platform::display {
class DisplayObject;
class Sprite;
class Tile;
class Tilemap;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace platform::text {
class TextField;
}

namespace ui {

class NodeNotesPopup;
class NodeErrorPopup;

// One pin of a block's picture.
struct PortView {
  std::weak_ptr<logic::Port> port{};
  std::shared_ptr<platform::display::Tile> tile{};
  std::shared_ptr<platform::text::TextField> textField{};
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

  // Pin tile ids of the pin atlas; set when the atlas is built.
  static std::int32_t rectId;
  static std::int32_t rectIdValid;
  static std::int32_t rectIdPending;
  static std::int32_t rectIdActive;
  static std::int32_t rectIdText;
  static std::int32_t rectIdTextNumber;
  static std::int32_t rectIdList;

  static bool dragging;
  static logic::PortPtr activePort;
  // The time of the last release on a bundle, in seconds; -1 before the first.
  static double lastClickTime;

  explicit NodeView(const logic::NodePtr& node);

  logic::NodePtr get_node() const { return node.lock(); }
  // Whether the block has a picture.
  bool get_renderable() const { return sprite != nullptr; }

  // Builds (or with `force` rebuilds) the picture, then lets the block show its derived labels.
  void makeRenderable(bool force = true);
  void onTilemapReady();
  void addImage();
  // A release on the block: two on a bundle in quick succession open it.
  void onMouseUp(platform::events::Event& event);
  // The block's settings panel; the panels come with the editor's panels.
  std::shared_ptr<platform::display::Sprite> getPropertyUI();
  void indicateSelected(bool on);

  void showTitle(const std::string& text, std::optional<std::uint32_t> color);
  // The status line: its first 19 characters, line breaks as spaces, centred under the body.
  void showStatus(const std::string& text);
  // Follows the block's notes: the marker shows while there are notes, the bubble closes without them (true).
  bool notesChanged();
  void placeSprite();

  // The pin of one of the block's ports, made on first asking; null for a port not on this block.
  PortView* pinOf(const logic::Port& port);
  void dropPin(const logic::Port& port);
  // Sets the pin's tile to an atlas id, when the pin has a tile.
  void setPin(const logic::Port& port, std::int32_t rect);
  void activatePort(const logic::PortPtr& port);
  void deactivatePort(const logic::PortPtr& port);

  std::weak_ptr<logic::Node> node;
  std::shared_ptr<platform::display::Sprite> sprite;
  std::shared_ptr<platform::display::DisplayObject> clickArea;
  bool moved = false;
  platform::geom::Point startDragPos;
  std::shared_ptr<platform::display::Tilemap> fontTilemap;
  std::shared_ptr<platform::display::DisplayObject> slicedRect;
  std::int32_t notesIconRectId = -1;
  std::shared_ptr<platform::display::Tile> notesIcon;
  std::shared_ptr<NodeNotesPopup> notesPopup;
  std::shared_ptr<platform::text::TextField> nameTF;
  std::shared_ptr<platform::display::DisplayObject> icon;
  std::shared_ptr<platform::text::TextField> tagLabel;
  std::shared_ptr<platform::text::TextField> statusLabel;
  std::int32_t _portColorThrough = 0;
  std::int32_t _portColorIn = 0;
  std::int32_t _portColorOut = 0;
  std::int32_t _portBorder = 0;
  bool poppedOut = false;
  bool poppedOutSingle = false;
  std::shared_ptr<NodeErrorPopup> errorPopup;
  std::int32_t lastUpdatedLinks = 0;
  std::int32_t flickers = 0;
  bool selected = false;
  std::vector<PortView> pins;
};

}  // namespace ui
