/*
 * Draws one logic block on the workbench from a shared picture atlas: body, pins, labels, notes
 * marker, icon and error pop-up. makeRenderable creates the sprite and loads the atlas;
 * onTilemapReady then builds the pieces on the first run and lays them out on every run. Later
 * calls change single pieces and do nothing when the piece or the block is missing. The sliced
 * faces and pin picture ids are static and shared by all views, so they are made once and reset
 * together. Each port's tile and label live in a pin entry that pinOf finds or creates.
 */
#include "editor/behavior/NodeView.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeErrorPopup.hpp"
#include "editor/behavior/NodeNotesPopup.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/panels/Panels.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

// A negative rectId means the pin pictures are not registered yet; the other ids mean nothing
// until it is set.
std::int32_t NodeView::rectId = -1;
std::int32_t NodeView::rectIdValid = 0;
std::int32_t NodeView::rectIdPending = 0;
std::int32_t NodeView::rectIdActive = 0;
std::int32_t NodeView::rectIdText = 0;
std::int32_t NodeView::rectIdTextNumber = 0;
std::int32_t NodeView::rectIdList = 0;
std::shared_ptr<com::corvix::components::NineSlice> NodeView::nineSlice;
std::shared_ptr<com::corvix::components::NineSlice> NodeView::nineSliceActive;
std::shared_ptr<com::corvix::components::NineSlice> NodeView::nineSliceTrigger;
// A working copy that get_nextColor rotates; the constants in Node stay in their order.
std::array<std::int32_t, 5> NodeView::colors = std::to_array(logic::Node::colors);

// Hands out the front colour and moves it to the back: A B C D E returns A and leaves B C D E A,
// so the sixth call returns A again.
std::int32_t NodeView::get_nextColor() {
  const std::int32_t first = colors.front();
  std::rotate(colors.begin(), colors.begin() + 1, colors.end());  // clang 14 cannot build the ranges form
  return first;
}

namespace {

using NodeDrawStyle = com::corvix::components::Style;

// The ids index the tile set behind nineSlice, so faces and ids are dropped together. With rectId
// at -1 the next first layout registers the pictures again. The colour cycle starts over too.
const platform::system::ResetRegistration resetOfNodeViewDrawing{"ui::NodeView drawing", [] {
                                                                    NodeView::rectId = -1;
                                                                    NodeView::rectIdValid = 0;
                                                                    NodeView::rectIdPending = 0;
                                                                    NodeView::rectIdActive = 0;
                                                                    NodeView::rectIdText = 0;
                                                                    NodeView::rectIdTextNumber = 0;
                                                                    NodeView::rectIdList = 0;
                                                                    NodeView::nineSlice = nullptr;
                                                                    NodeView::nineSliceActive = nullptr;
                                                                    NodeView::nineSliceTrigger = nullptr;
                                                                    std::ranges::copy(logic::Node::colors,
                                                                                      NodeView::colors.begin());
                                                                  }};

// The pin pictures of the block atlas, in the order they are registered (ids follow this order).
struct NodePinRegion {
  // The static that receives the id when the picture is registered.
  std::int32_t* id;
  double x;
};
// The list picture at x 130 is registered last, after the one at x 156, so ids do not follow the
// places in the atlas.
const NodePinRegion nodePinRegions[] = {
    {&NodeView::rectId, 0},         {&NodeView::rectIdValid, 26},      {&NodeView::rectIdActive, 52},
    {&NodeView::rectIdPending, 78}, {&NodeView::rectIdText, 104},      {&NodeView::rectIdTextNumber, 156},
    {&NodeView::rectIdList, 130},
};
// Pictures are 24 px wide at steps of 26, which leaves a 2 px gap between neighbours.
constexpr double kNodePinY = 50, kNodePinSide = 24;
const platform::geom::Rectangle kNodeNotesRegion{0, 80, 36, 36};

// The block atlas drawn in code, in flat colours at the packaged atlas's places: the blocks of a game whose
// package lacks the atlas still show, and can be hit and edited, instead of waiting for art that may never come.
std::shared_ptr<platform::display::BitmapData> nodeDrawBuiltInAtlas() {
  // The three faces at x 0, 50 and 100 are the plain, trigger and selected ones; onTilemapReady
  // cuts its slices at the same offsets, so they must agree.
  auto atlas = std::make_shared<platform::display::BitmapData>(192, 128, true, 0);
  const std::uint32_t border = 0xFF1E2128;
  const struct {
    double x;
    std::uint32_t header, body;
  } cells[] = {{0, 0xFF4C566A, 0xFF3B4252}, {50, 0xFF624880, 0xFF48345E}, {100, 0xFF81A1C1, 0xFF5E81AC}};
  for (const auto& cell : cells) {
    // The border fills the whole 48 px cell first. The header covers rows 1 to 15 and the body
    // rows 16 to 46, leaving a 1 px frame.
    atlas->fillRect({cell.x, 0, 48, 48}, border);
    atlas->fillRect({cell.x + 1, 1, 46, 15}, cell.header);
    atlas->fillRect({cell.x + 1, 16, 46, 31}, cell.body);
  }
  const std::pair<double, std::uint32_t> pins[] = {{0, 0xFFBDD4DE},   {26, 0xFF00FF00},  {52, 0xFFECEFF4}, {78, 0xFFF5E752},
                                                   {104, 0xFFAC8BF6}, {130, 0xFFA0E96A}, {156, 0xFFAC8BF6}};
  for (const auto& [x, color] : pins) {
    // In a 24 px cell, a 20 px dark square with a 14 px coloured one inside leaves a 3 px rim and
    // 2 px of clear space.
    atlas->fillRect({x + 2, 52, 20, 20}, border);
    atlas->fillRect({x + 5, 55, 14, 14}, color);
  }
  // The notes marker lies inside kNodeNotesRegion: a 28 by 32 frame with a sheet 1 px smaller on
  // each side.
  atlas->fillRect({4, 82, 28, 32}, 0xFF785E14);
  atlas->fillRect({5, 83, 26, 30}, 0xFFFFE066);
  return atlas;
}

// The editor's bitmap font, or the built-in one while it has not loaded.
std::shared_ptr<bitmapFont::BitmapFont> nodeDrawFont() {
  const auto it = BitmapLabel::fontCache.find(NodeDrawStyle::BITMAP_FONT);
  // A cached font may have been disposed; it then counts as not loaded.
  if (it != BitmapLabel::fontCache.end() && it->second && !it->second->isDisposed()) return it->second;
  return bitmapFont::BitmapFont::getDefaultFont();
}

// The text is drawn into the given tile map, so the labels of one block share a single map with
// the font's tile set.
std::shared_ptr<bitmapFont::BitmapTextField> nodeDrawLabel(const std::string& text,
                                                           const std::shared_ptr<platform::display::Tilemap>& map) {
  auto field = bitmapFont::BitmapTextField::create(nodeDrawFont(), text, true, map, false);
  field->set_size(NodeDrawStyle::BITMAP_FONT_SIZE);
  return field;
}

// Either container can be absent, so each is tested on its own.
void nodeDrawShowGlyphs(bitmapFont::BitmapTextField& field, bool on) {
  if (field.glyphTileContainer) field.glyphTileContainer->set_visible(on);
  if (field.borderTileContainer) field.borderTileContainer->set_visible(on);
}

}  // namespace

// pinOf copies these colours into each new pin. Outputs and pass-through inputs share
// PORT_THROUGH; other inputs get PORT_TERMINAL.
NodeView::NodeView(const logic::NodePtr& node_, std::shared_ptr<EditorSession> session_)
    : session(std::move(session_)),
      node(node_),
      _portColorThrough(NodeDrawStyle::PORT_THROUGH),
      _portColorIn(NodeDrawStyle::PORT_TERMINAL),
      _portColorOut(NodeDrawStyle::PORT_THROUGH),
      _portBorder(NodeDrawStyle::PORT_BORDER) {}

NodeView::~NodeView() {
  // The timer's callback holds a bare pointer to this view, so it must not fire after destruction.
  if (flickerTimer) platform::app::clearTimeout(flickerTimer);
}

// Prefers the workbench of the level the block belongs to and falls back to the one in focus. The
// result can be null, which callers check.
std::shared_ptr<Workbench> NodeView::workbench() const {
  const auto block = get_node();
  const auto level = block ? block->get_graph() : nullptr;
  if (auto wb = level ? Workbench::existing(*level) : nullptr) return wb;
  return session->inFocus();
}

// A status that is set but empty gets its extra HEADER_H row during layout but not in draw. A
// status with text gets the row in both, and no status in neither.
std::int32_t NodeView::faceHeight(bool layout) const {
  const auto block = get_node();
  if (!block) return 0;
  const auto& status = block->get_status();
  return blockHeight() + ((status && (layout || !status->empty())) ? logic::Node::HEADER_H : 0);
}

void NodeView::makeRenderable(bool force) {
  const auto block = get_node();
  if (!block) return;
  TRACE("make renderable: " + block->toString());
  // An already drawn block is laid out again only with force. The load then runs again and ends in
  // onTilemapReady, which skips the one-time part.
  if (renderable && !force) {
    TRACE(std::string("make renderable skip. renderable:") + (renderable ? "true" : "false") +
          " force:" + (force ? "true" : "false"));
    return;
  }
  // Made before the atlas arrives and kept through forced calls, so the block has its place on the
  // workbench from the start.
  if (!sprite) {
    sprite = std::make_shared<platform::display::Sprite>();
    sprite->set_x(block->evalPos.x);
    sprite->set_y(block->evalPos.y);
    if (const auto wb = workbench()) wb->addChild(sprite);
    TRACE("Add node sprite to workbench: " + platform::system::num::numberToString(sprite->get_x()) + "," +
          platform::system::num::numberToString(sprite->get_y()));
  }
  // One shared atlas: cache-flagged, so every later block takes it at once. A package without it gets the
  // built-in one; only a run off the package fetches it.
  const std::string atlasUrl = TILEMAP_PATH;
  // The built-in atlas is entered in the cache under both the address and the id, so the loader
  // below and those of later blocks find it like a loaded one.
  if (RunState::bundled && !util::AssetLoader::cachedUrls.count(atlasUrl) &&
      !platform::assets::Assets::exists(util::AssetLoader::packagedId(atlasUrl), platform::assets::AssetType::IMAGE)) {
    TRACE("[WARN] the block atlas is not packaged; blocks are drawn with the built-in one");
    util::AssetLoader::cachedUrls[atlasUrl] = true;
    util::AssetLoader::cachedAssets[ATLAS_ID] = nodeDrawBuiltInAtlas();
  }
  auto loader = std::make_shared<util::AssetLoader>();
  loader->suppressError = true;  // the built-in atlas stands in: no alert about game art
  // Stored before load is called, because the handler compares against it and a cached atlas may
  // complete at once.
  tileLoader = loader;
  // The handler captures a bare pointer to the loader; a shared one would make the loader own
  // itself through its listener.
  loader->addEventListener(util::AssetLoader::LOAD_COMPLETE, platform::events::Listener([this, raw = loader.get()](platform::events::Event&) {
                             // A loader replaced by a later forced call has nothing more to say.
                             if (tileLoader.get() == raw) onTilemapReady();
                           }));
  loader->enqueue(atlasUrl, std::string(ATLAS_ID), true);
  loader->load();
}

void NodeView::onTilemapReady() {
  using logic::Node;
  const auto block = get_node();
  // The load can finish after the block was removed; there is nothing to draw then.
  if (!block || block->get_cleaned() || !sprite) return;
  const std::int32_t W = Node::FULL_WIDTH;
  const std::int32_t h = faceHeight(true);
  const auto wb = workbench();
  // Read once here, because the end of this method sets renderable and both the building and the
  // stacking steps depend on it.
  const bool first = !renderable;

  if (first) {
    // The default name is written into the block itself, not just into its label.
    if (block->name.empty()) block->name = "Node";
    // An atlas that could not be fetched would cut the faces from the loader's small red stand-in.
    const bool loaded = tileLoader && (tileLoader->hasBitmapData(ATLAS_ID) || util::AssetLoader::cachedAssets.count(ATLAS_ID));
    if (!loaded) TRACE("[WARN] the block atlas did not load; blocks are drawn with the built-in one");
    const auto atlas = loaded ? tileLoader->getBitmapData(ATLAS_ID) : nodeDrawBuiltInAtlas();
    using com::corvix::components::NineSlicedBitmap;
    // The first block to be drawn creates the shared faces for all; the last argument is the
    // face's left edge in the atlas.
    if (!nineSlice) nineSlice = std::make_shared<NineSlicedBitmap>(atlas, TILE_SIZE, 0);
    if (!nineSliceActive) nineSliceActive = std::make_shared<NineSlicedBitmap>(atlas, TILE_SIZE, 100);
    if (!nineSliceTrigger) nineSliceTrigger = std::make_shared<NineSlicedBitmap>(atlas, TILE_SIZE, 50);

    slicedRect = std::make_shared<com::corvix::components::SlicedRect>(nineSlice);
    sprite->addChildAt(slicedRect->tilemap, 0);
    // Shifted left to make room for the input pins, so x 0 of the sprite remains the left edge of
    // the body.
    slicedRect->tilemap->set_x(-12);

    if (notesIconRectId < 0) {
      // Every block's marker is the same picture: one rectangle serves them all, so making and deleting
      // blocks for a whole session does not grow the shared tile set.
      notesIconRectId = nineSlice->tileset->getRectID(kNodeNotesRegion);
      if (notesIconRectId < 0) notesIconRectId = nineSlice->tileset->addRect(kNodeNotesRegion);
    }
    notesIcon = std::make_shared<platform::display::Tile>(notesIconRectId);
    slicedRect->tilemap->addTile(notesIcon);
    notesIcon->set_y(5);
    // Tile coordinates start 12 px left of the body, so this is W - 23 on the sprite. The 36 px
    // picture at half scale is 18 wide and ends at W - 5, inside the right edge.
    notesIcon->set_x(W - 11);
    notesIcon->set_alpha(1);
    notesIcon->set_scaleX(0.5);
    notesIcon->set_scaleY(0.5);
    // An empty note is no note: the marker shows only what set_notes would show.
    const auto& notes = block->get_notes();
    notesIcon->set_visible(notes && !notes->empty());
    if (block->n_o > 0 && !notesPopup) notesPopup = std::make_shared<NodeNotesPopup>(block);

    fontTilemap = std::make_shared<platform::display::Tilemap>(W, h, nodeDrawFont()->tileset);
    nameTF = nodeDrawLabel(block->name, fontTilemap);
    nameTF->set_wordWrap(false);
    nameTF->set_autoSize(false);
    nameTF->set_width(160);
    nameTF->move(5, 2);

    // Registered once for all blocks; rectId serves as the flag.
    if (rectId < 0) {
      for (const auto& region : nodePinRegions)
        *region.id = nineSlice->tileset->addRect({region.x, kNodePinY, kNodePinSide, kNodePinSide});
    }

    // Kept hidden until showStatus has text for it.
    statusLabel = nodeDrawLabel("", fontTilemap);
    nodeDrawShowGlyphs(*statusLabel, false);
    statusLabel->set_textColor(static_cast<std::uint32_t>(NodeDrawStyle::HIGHLIGHT1));

    block->set_tag(block->get_tag());

    using platform::events::Listener;
    using platform::events::MouseEvent;
    pointerListeners.add(*sprite, MouseEvent::ROLL_OVER, Listener::method(&pointer, &NodePointer::onRollOver));
    pointerListeners.add(*sprite, MouseEvent::ROLL_OUT, Listener::method(&pointer, &NodePointer::onRollOut));
    pointerListeners.add(*sprite, MouseEvent::MOUSE_DOWN, Listener::method(&pointer, &NodePointer::onMouseDown));
    pointerListeners.add(*sprite, MouseEvent::MOUSE_UP, Listener::method(&pointer, &NodePointer::onMouseUp));

    if (!block->iconName.empty()) {
      auto loader = std::make_shared<util::AssetLoader>();
      // A block without its icon is drawn all the same: no alert about game art.
      loader->suppressError = true;
      iconLoader = loader;
      loader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener([this, raw = loader.get()](platform::events::Event&) {
                                 // An icon that is already there is not built twice, and a
                                 // replaced loader is ignored.
                                 if (iconLoader.get() == raw && !icon) addImage();
                               }));
      loader->enqueue(std::string(BEHAVIOR_PATH) + block->iconName, block->iconName, true);
      loader->load();
    }

    if (!errorPopup) errorPopup = std::make_shared<NodeErrorPopup>(block);
    // Validates the block at its first drawing and shows the error it holds, if there is one.
    displayErrors(std::nullopt);
  }

  // Every layout.
  slicedRect->resize(W, h);
  // 12 px on each side of the body for the pins.
  slicedRect->tilemap->set_width(W + 24);
  nudgeTiles();

  if (!clickArea) clickArea = std::make_shared<platform::display::Shape>();
  // Lowest in the stack and almost transparent, it takes the pointer over the whole block. It
  // reaches from -24 to W + 24, so pins that stick out of the body are covered too.
  sprite->addChildAt(clickArea, 0);
  auto& g = clickArea->get_graphics();
  g.clear();
  g.beginFill(0x000000);
  g.drawRect(-24, 0, W + 48, h);
  g.endFill();
  clickArea->set_alpha(0.0001);

  fontTilemap->set_height(h);
  fontTilemap->set_width(W);

  const double padIn = block->getInputPadding();
  const double padOut = block->getOutputPadding();
  // Makes a port's label and tile the first time and repositions them on later runs, so forced
  // layouts do not pile up tiles.
  const auto layoutSide = [&](const std::vector<logic::PortPtr>& ports, bool input) {
    const double pad = input ? padIn : padOut;
    for (std::size_t i = 0; i < ports.size(); ++i) {
      const auto& port = ports[i];
      // This points into the pins vector, which a later pinOf call may grow; it is not used beyond
      // this port.
      PortView* pin = port ? pinOf(*port) : nullptr;
      if (!pin) continue;
      if (!pin->textField) {
        pin->textField = nodeDrawLabel(port->name.value_or(""), fontTilemap);
        if (pin->textField->glyphTileContainer) pin->textField->glyphTileContainer->set_alpha(LABEL_ALPHA);
      }
      if (!pin->tile) {
        pin->tile = std::make_shared<platform::display::Tile>(rectId);
        pin->tile->set_scaleX(PIN_SCALE);
        pin->tile->set_scaleY(PIN_SCALE);
        slicedRect->tilemap->addTile(pin->tile);
        // Entered in the workbench's list only when the tile is made, so a second layout adds no
        // duplicate.
        if (wb) (input ? wb->inputPorts : wb->outputPorts).push_back(port);
      }
      const double n = static_cast<double>(i);
      // Ports are spread by padding plus a fixed step. With yOffset 20 and a padding of 5, the
      // first sits 5 below the header and the second 20 + 10 = 30 below it.
      const double anchorY = Node::HEADER_H + std::trunc(block->yOffset * n + (n + 1) * pad);
      if (input) {
        port->offset.x = -block->xOffset;
        port->offset.y = anchorY;
        // Minus the map's 12 px shift, input pins start at -12 and output pins at W on the sprite.
        pin->tile->set_x(0);
        pin->textField->move(4, static_cast<std::int32_t>(anchorY - 5));
      } else {
        port->offset.x = W + 2;
        port->offset.y = anchorY;
        pin->tile->set_x(W + 12);
        // The label ends 6 px left of the port offset at W + 2, that is at W - 4, which mirrors
        // the 4 px inset of input labels.
        pin->textField->move(static_cast<std::int32_t>(port->offset.x - (pin->textField->textWidth() + 6)),
                             static_cast<std::int32_t>(anchorY - 5));
      }
      pin->tile->set_y(anchorY - 2);
      // Passing the plain picture lets setColor choose the one for the port's data type.
      setColor(*port, rectId);
      if (input) {
        const auto links = port->links;  // a block's notice may change the list
        for (const auto& link : links) block->onLinkChanged(link, 0);
      }
    }
  };
  layoutSide(block->inputs, true);
  layoutSide(block->outputs, false);

  alignIcon();
  block->set_status(block->get_status());
  if (first) {
    // Right above the body, so an icon that loaded at once stays on top.
    sprite->addChildAt(fontTilemap, sprite->getChildIndex(slicedRect->tilemap) + 1);
  }
  if (block->isTrigger && !block->skipTriggerRender) {
    // Changing the slices needs a draw, which sizes the new face and shifts its tiles again.
    slicedRect->set_slices(nineSliceTrigger);
    draw();
  }
  // Set before the block is told, so whatever it does in response finds the view drawn.
  renderable = true;
  block->faceDrawn();
}

// The icon ignores the mouse, leaving presses to the block's sprite. It is set even when no bitmap
// was found, which keeps the load handler from adding another.
void NodeView::addImage() {
  const auto block = get_node();
  if (!block || !sprite) return;
  icon = std::make_shared<platform::display::Sprite>();
  icon->set_mouseEnabled(false);
  icon->set_mouseChildren(false);
  sprite->addChild(icon);
  const auto& tag = block->iconName;
  if (iconLoader && (iconLoader->hasBitmapData(tag) || util::AssetLoader::cachedAssets.count(tag)))
    icon->addChild(std::make_shared<platform::display::Bitmap>(iconLoader->getBitmapData(tag)));
  alignIcon();
  icon->set_alpha(0.8);
}

// Called both from the layout and when the icon arrives, since either can come first. The icon is
// centred in the body below the header.
void NodeView::alignIcon() {
  const auto block = get_node();
  if (!icon || !block) return;
  icon->set_x(logic::Node::FULL_WIDTH / 2.0 - icon->get_width() / 2);
  icon->set_y(logic::Node::HEADER_H + block->bodyHeight / 2.0 - icon->get_height() / 2);
}

void NodeView::draw() {
  if (RunState::playOnly || !fontTilemap || !slicedRect) return;
  // Here an empty status takes no row, so the block shrinks back once its status text is gone.
  const std::int32_t h = faceHeight(false);
  fontTilemap->set_height(h);
  slicedRect->resize(logic::Node::FULL_WIDTH, h);
  slicedRect->tilemap->set_width(logic::Node::FULL_WIDTH + 24);
  nudgeTiles();
}

// Adds to the present position instead of setting it. It must follow a resize that places the
// slices; two calls in a row would shift them by 24 px.
void NodeView::nudgeTiles() {
  if (!slicedRect) return;
  // The tile map starts 12 px left of the body, to leave room for the input pins.
  for (const auto* tile : {&slicedRect->tileTL, &slicedRect->tileTC, &slicedRect->tileTR, &slicedRect->tileCL,
                           &slicedRect->tileCC, &slicedRect->tileCR, &slicedRect->tileBL, &slicedRect->tileBC,
                           &slicedRect->tileBR})
    if (*tile) (*tile)->set_x((*tile)->get_x() + 12);
}

std::int32_t NodeView::blockHeight() const {
  const auto block = get_node();
  return block ? block->bodyHeight + logic::Node::HEADER_H + 4 : 0;
}

// The flag is kept even before the faces exist. The selected face wins over the trigger face, and
// deselecting a trigger block brings its own face back.
void NodeView::indicateSelected(bool on) {
  selected = on;
  if (!slicedRect) return;
  const auto block = get_node();
  if (on)
    slicedRect->set_slices(nineSliceActive);
  else if (block && block->isTrigger && !block->skipTriggerRender)
    slicedRect->set_slices(nineSliceTrigger);
  else
    slicedRect->set_slices(nineSlice);
  draw();
}

void NodeView::flicker() {
  if (flickerTimer) {
    // A new flicker replaces one under way rather than running beside it.
    platform::app::clearTimeout(flickerTimer);
    flickerTimer = 0;
  }
  // Odd counts show the selected face. Starting from 6, the steps are off, on, off, on, off, on,
  // off: seven in all, and the step at 0 sets no further timer, so the block ends deselected.
  indicateSelected(flickers % 2 != 0);
  const std::int32_t before = flickers--;
  if (before > 0) {
    flickerTimer = platform::app::setTimeout(
        [this] {
          // The timer has fired, so its handle is cleared before flicker would try to cancel it.
          flickerTimer = 0;
          flicker();
        },
        FLICKER_MS);
  }
}

void NodeView::displayErrors(const std::optional<std::string>& message) {
  if (RunState::playOnly) return;
  const auto block = get_node();
  if (!block) return;
  // Validation runs first so that a given message has the last word over its result; without one,
  // the validated state is shown as it is.
  block->validate();
  if (message) block->errorMessage = message;
  showErrors();
}

void NodeView::showErrors() {
  if (RunState::playOnly) return;
  const auto block = get_node();
  if (!block) return;
  if (block->errorMessage) {
    // Created when first needed and kept after closing, ready for the next error.
    if (!errorPopup) errorPopup = std::make_shared<NodeErrorPopup>(block);
    errorPopup->set_error(*block->errorMessage);
    errorPopup->open();
  } else if (errorPopup) {
    errorPopup->closeAndClear();
  }
}

std::shared_ptr<nodeproperties::PropertyLayout> NodeView::getPropertyUI() { return nodeproperties::getPropertyUI(get_node()); }

void NodeView::showTitle(const std::string& text, std::optional<std::uint32_t> color) {
  if (!nameTF) return;
  nameTF->set_text(text);
  if (color) nameTF->set_textColor(*color);
}

void NodeView::showStatus(const std::string& text) {
  const auto block = get_node();
  if (!statusLabel || !block) return;
  std::string shown = text;
  // Line breaks become spaces because the status has a single row. The cut to 19 counts characters
  // instead of bytes, so a multi-byte character is not split.
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  std::replace(shown.begin(), shown.end(), '\r', ' ');
  statusLabel->set_text(platform::system::Utf8::sub(shown, 0, 19));
  nodeDrawShowGlyphs(*statusLabel, true);
  // The text must be set before its width is measured for centring.
  statusLabel->move(static_cast<std::int32_t>(std::trunc(logic::Node::FULL_WIDTH / 2.0 - statusLabel->textWidth() / 2.0) + 2),
                    logic::Node::HEADER_H + block->bodyHeight);
  draw();
}

// Returns true only when an open or waiting notes pop-up was discarded because the block has no
// notes any more. Notes that are set but empty keep the pop-up and just hide the marker.
bool NodeView::notesChanged() {
  const auto block = get_node();
  if (!block) return false;
  const auto& notes = block->get_notes();
  bool closed = false;
  if (!notes && notesPopup) {
    notesPopup->closeAndClear();
    notesPopup = nullptr;
    closed = true;
  }
  if (notes && notesPopup) notesPopup->set_notes(*notes);
  if (notesIcon) notesIcon->set_visible(notes && !notes->empty());
  return closed;
}

void NodeView::placeSprite() {
  const auto block = get_node();
  if (!sprite || !block) return;
  sprite->set_x(block->evalPos.x);
  sprite->set_y(block->evalPos.y);
}

// Finds the port's pin or makes an entry without tile and label. Returns null for a port of
// another block or one no longer listed. The pointer holds only until pins next grows or shrinks.
PortView* NodeView::pinOf(const logic::Port& port) {
  const auto block = get_node();
  if (!block || port.node != block.get()) return nullptr;
  for (auto& pin : pins)
    if (pin.port.lock().get() == &port) return &pin;
  // Entries of destroyed ports are swept before adding, so the vector does not grow as ports come
  // and go.
  std::erase_if(pins, [](const PortView& pin) { return pin.port.expired(); });
  // The search proves the port is still on the block and yields the shared pointer that the entry
  // refers to weakly.
  const auto& side = port.flow == logic::Port::INPUT ? block->inputs : block->outputs;
  const auto it = std::find_if(side.begin(), side.end(), [&](const logic::PortPtr& p) { return p.get() == &port; });
  if (it == side.end()) return nullptr;
  const bool through = port.flow == logic::Port::INPUT && port.passThrough;
  pins.push_back(PortView{.port = *it,
                          .color = port.flow == logic::Port::OUTPUT ? _portColorOut
                                   : through                        ? _portColorThrough
                                                                    : _portColorIn,
                          .border = _portBorder});
  return &pins.back();
}

void NodeView::dropPin(const logic::Port& port) {
  const auto wb = workbench();
  for (auto& pin : pins) {
    // Held for the whole step, so the port outlives its removal from the workbench's lists.
    const auto held = pin.port.lock();
    if (held.get() != &port) continue;
    if (pin.tile && pin.tile->get_parent()) pin.tile->get_parent()->removeTile(pin.tile);
    pin.tile = nullptr;
    if (pin.textField) pin.textField->dispose();
    pin.textField = nullptr;
    // The level's pin lists would keep the removed port alive and dim or restore a pin that is gone.
    if (wb) {
      std::erase(wb->inputPorts, held);
      std::erase(wb->outputPorts, held);
    }
  }
  // Only addresses are compared here, and an expired entry goes as well, so this works even if the
  // last owner let go above.
  std::erase_if(pins, [&](const PortView& pin) { return pin.port.expired() || pin.port.lock().get() == &port; });
}

// Returns false when there is no label to set. With leftOfPin the label is moved so that its right
// edge stays put: at offset 162 and a text width of 40 it starts at 162 - 46 = 116.
bool NodeView::showPortLabel(const logic::Port& port, const std::string& text, bool leftOfPin) {
  PortView* pin = pinOf(port);
  if (!pin || !pin->textField) return false;
  pin->textField->set_text(text);
  if (leftOfPin) {
    pin->textField->move(static_cast<std::int32_t>(std::trunc(port.offset.x - (pin->textField->textWidth() + 6))),
                         static_cast<std::int32_t>(std::trunc(port.offset.y - 5)));
  }
  return true;
}

void NodeView::setColor(const logic::Port& port, std::int32_t rect) {
  PortView* pin = nullptr;
  // Searches the existing pins instead of calling pinOf, so colouring never creates an entry.
  for (auto& each : pins)
    if (each.port.lock().get() == &port) pin = &each;
  if (!pin || !pin->tile) return;
  std::int32_t id = rect;
  // Only the plain picture is refined by data type; pending, valid and active pictures are used as
  // given. For data type 1 inputs and outputs have different pictures.
  if (rect == rectId) {
    if (port.dataType == 1)
      id = port.flow == logic::Port::INPUT ? rectIdTextNumber : rectIdText;
    else if (logic::Port::isListType(port.dataType))
      id = rectIdList;
  }
  pin->tile->set_id(id);
  if (pin->textField) {
    // Only pending and valid tint the label; every other picture returns it to white.
    const std::uint32_t color = rect == rectIdPending ? LABEL_PENDING
                                : rect == rectIdValid ? static_cast<std::uint32_t>(NodeDrawStyle::LINK_VALID)
                                                      : 0xFFFFFFu;
    pin->textField->set_textColor(color);
  }
}

void NodeView::setPinAlpha(const logic::Port& port, double alpha) {
  for (auto& pin : pins)
    if (pin.port.lock().get() == &port && pin.tile) pin.tile->set_alpha(alpha);
}

// Moves the drawn pins from one workbench's lists to the other's when the block changes level.
// Pins without a tile were never listed and are skipped, and a port already in the target is not
// added twice.
void NodeView::pinsMoved(Workbench& from, Workbench& to) {
  for (const auto& pin : pins) {
    const auto port = pin.port.lock();
    if (!port || !pin.tile) continue;
    auto& source = port->flow == logic::Port::INPUT ? from.inputPorts : from.outputPorts;
    auto& target = port->flow == logic::Port::INPUT ? to.inputPorts : to.outputPorts;
    std::erase(source, port);
    if (std::find(target.begin(), target.end(), port) == target.end()) target.push_back(port);
  }
}

void NodeView::centerAndFocus() {
  const auto block = get_node();
  if (!sprite || !block) return;
  TRACE("center and focus node:" + block->toString());
  // A sprite with no measured height yet is centred as if it were 40 px high.
  const double height = sprite->get_height() > 0 ? sprite->get_height() : 40;
  const auto parent = sprite->get_parent();
  // The parent's offset is taken off, since the sprite lies in its coordinates. With a display
  // 1000 wide, a block 160 wide and the parent at -200, x is 500 - 80 + 200 = 620.
  const double x = std::trunc(Workbench::state().widthDisplay / 2.0 - logic::Node::FULL_WIDTH / 2.0) - (parent ? parent->get_x() : 0);
  const double y = std::trunc(Workbench::state().heightDisplay / 2.0 - height / 2.0) - (parent ? parent->get_y() : 0);
  block->moveTo(x, y);
  sprite->set_x(x);
  sprite->set_y(y);
  pointer.snap();
  // An even start makes the flicker finish on the deselected face.
  flickers = 6;
  flicker();
}

}  // namespace ui
