#pragma once
// The editor's picture of one block: its sprite, labels, notes marker, pins and pointer state. The workbench
// of the block's level owns it and holds the block weakly; the block itself keeps only what a running graph
// and its saved record need.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  static bool dragging;
  static logic::PortPtr activePort;
  // Frame counter of link redraws while dragging.
  static std::int32_t linkCycleDetect;
  // The time of the last release on a bundle, in seconds; -1 before the first.
  static double lastClickTime;

  explicit NodeView(const logic::NodePtr& node, std::shared_ptr<EditorSession> session = EditorSession::current());
  ~NodeView();

  // What the editor has open: the other windows are reached through it.
  const std::shared_ptr<EditorSession> session;

  logic::NodePtr get_node() const { return node.lock(); }
  // Whether the block has been laid out.
  bool get_renderable() const { return renderable; }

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
  // The hover state of a pin: the port under the pointer offers itself to a link being drawn.
  void activatePort(const logic::PortPtr& port);
  void deactivatePort(const logic::PortPtr& port);
  // A press on a pin starts a link from it.
  static void startLink(const logic::PortPtr& port);
  // While a link is drawn: the pins it cannot join are dimmed; all come back at its release.
  static void disableIncompatiblePorts(const logic::Link& link);
  static void reenableAllPorts();

  // --- pointer and dragging ---
  void onRollOver(platform::events::Event& event);
  void onRollOut(platform::events::Event& event);
  void onMouseMove(platform::events::Event& event);
  void onMouseDown(platform::events::Event& event);
  // A release on the block or the stage: a click toggles notes or settings, a drag drops the lifted blocks.
  // Two releases on a bundle in quick succession open it.
  void onMouseUp(platform::events::Event& event);
  void tick(platform::events::Event& event);
  // Lifts the block (and, without Shift, its downstream chain) into the behaviour window's drag layer.
  void popOut(platform::Dynamic& list);
  // Drops a lifted block back on the workbench in focus, snapped.
  void popIn(platform::Dynamic& list);
  void redrawPoppedLinks();
  // Sprite at round(x / 90) * 90, round(y / 32) * 32, then evalPos follows.
  void snap();
  void centerAndFocus();
  void updateEvalPos();
  // The block is cleaned: a press or lift in progress ends, its listeners go.
  void endInteraction();

  std::weak_ptr<logic::Node> node;
  std::shared_ptr<platform::display::Sprite> sprite;
  std::shared_ptr<platform::display::Shape> clickArea;
  bool moved = false;
  platform::geom::Point startDragPos;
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
  bool poppedOut = false;
  bool poppedOutSingle = false;
  std::shared_ptr<NodeErrorPopup> errorPopup;
  std::int32_t lastUpdatedLinks = 0;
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

  // --- a press in progress ---
  // Listener handles, type-erased so this header needs no event headers; dropping one removes its listener.
  std::shared_ptr<void> moveListener;     // "mouseMove" on the sprite while the pointer is over the block
  std::shared_ptr<void> tickListener;     // "enterFrame" on the sprite while pressed
  std::shared_ptr<void> releaseListener;  // "mouseUp" on the stage while pressed
  // While the block is lifted its sprite's own release listener stands down: the stage's drops it.
  bool spriteReleaseMuted = false;
  // Positions {x, y, id} of the lifted blocks before and after the drag (the pressed block keeps them).
  platform::Dynamic prevNodes;
  platform::Dynamic postNodes;
  // The press of this block is in progress (its frame and stage listeners are on).
  bool get_pressed() const { return releaseListener != nullptr; }
  // The release of a press: the block's own part of onMouseUp, before a bundle's double click.
  void release(platform::events::Event& event);
  // The pointer's position on the stage, or none when the block is not on one.
  std::optional<platform::geom::Point> pointerOnStage() const;
};

}  // namespace ui
