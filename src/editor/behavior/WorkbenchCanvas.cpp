// The workbench as the canvas the user works on: the hit map of links, pointer handling, rectangle
// selection, the wheel menus, bundling, paste and the settings panel of one block.
#include <cmath>
#include <exception>
#include <string>
#include <unordered_set>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/BreadCrumbs.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/level/Grid.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace ui {

namespace {

// Pasted text is a behaviour document from the host page: anything bigger than a real one is refused before
// it is parsed (the parser refuses nesting past its own bound).
constexpr std::size_t kPasteMaxBytes = 4u << 20;
// The one text a caller of paste gets for any refusal; the specific reason goes only to the trace.
constexpr const char* kInvalidBehaviorData = "Invalid Behavior Data";
// The pasted text in the log: enough to recognise it, not megabytes.
constexpr std::size_t kPasteTraceChars = 256;

// The x of a block on the canvas: its sprite's, else its stored position.
double canvasXOf(const Workbench& wb, const logic::Node& node) {
  const auto view = wb.viewOf(node);
  return view && view->sprite ? view->sprite->get_x() : node.evalPos.x;
}

// Bundling reads x and y from the same anchor block, so the bundle lands exactly where that block
// stood.
double canvasYOf(const Workbench& wb, const logic::Node& node) {
  const auto view = wb.viewOf(node);
  return view && view->sprite ? view->sprite->get_y() : node.evalPos.y;
}

// Builds one history entry. A part that does not apply is passed as null: deleting a link fills
// only links, while bundling fills nodes and links and puts the ids of the bundled blocks in prev.
// The command is stored as its integer value.
platform::Dynamic editRecord(model::BehaviorStateCommand command, const platform::Dynamic& nodes,
                             const platform::Dynamic& links, const platform::Dynamic& prev) {
  return platform::Dynamic::record({{"command", static_cast<std::int32_t>(command)},
                                    {"nodes", nodes},
                                    {"links", links},
                                    {"props", nullptr},
                                    {"prev", prev}});
}

// Menus open on the overlay, above every window; without one (tests), on the canvas.
std::shared_ptr<platform::display::DisplayObjectContainer> menuParent(const std::shared_ptr<Workbench>& wb) {
  if (RunState::overlay) return RunState::overlay;
  return wb;
}

// The nodes and links of an edit record are lists even when the edit concerns a single bundle or
// link.
platform::Dynamic listOf(const platform::Dynamic& item) {
  platform::Dynamic list = platform::Dynamic::list();
  list.push(item);
  return list;
}

}  // namespace

// --- hit map ---

void Workbench::checkClickMapSize() {
  // The casts truncate, so a very small window could come out as 0 pixels: at a scale of 0.25 a
  // width of 3 gives 0.75, then 0. The lower bound of 1 keeps the bitmap valid.
  const std::int32_t w = std::max(1, static_cast<std::int32_t>(RunState::WIDTH * CLICKMAP_SCALE));
  const std::int32_t h = std::max(1, static_cast<std::int32_t>(RunState::HEIGHT * CLICKMAP_SCALE));
  if (!clickMapData) {
    TRACE("Initialize clickmap w:" + std::to_string(w) + "," + std::to_string(h));
    clickMapData = std::make_shared<platform::display::BitmapData>(w, h, true, CLICKMAP_BG);
    clickMap = std::make_shared<platform::display::Bitmap>(clickMapData);
  } else if (clickMapWidth != w || clickMapHeight != h) {
    TRACE("clickmap needs to be resized:" + std::to_string(w) + "," + std::to_string(h));
    // The Bitmap object stays and only its data is swapped. The new data starts as plain
    // background, so no link is found under the pointer until renderClickMap draws again.
    clickMapData->dispose();
    clickMapData = std::make_shared<platform::display::BitmapData>(w, h, true, CLICKMAP_BG);
    clickMap->set_bitmapData(clickMapData);
  }
  // linkAtWindow checks its pixel against these two and renderClickMap clears by them, so they
  // have to change together with the bitmap.
  clickMapWidth = w;
  clickMapHeight = h;
}

// Rebuilds the map that linkAtWindow reads: the strokes of the finished links are collected in
// clickSprite, then drawn scaled down into the bitmap, where the colour of a pixel is the id of
// its link. It has to run again whenever links or the canvas move, or the pointer finds links at
// their old places.
void Workbench::renderClickMap() {
  checkClickMapSize();
  clickSprite->get_graphics().clear();
  if (const auto level = get_graph()) {
    for (const auto& [id, link] : level->linkTable) {
      // A link still being drawn (one end only) is no link yet: under the pointer it would hide the pins it
      // is taken to.
      if (!link || !link->input || !link->output) continue;
      const auto view = linkViewOf(id);
      if (view && view->get_renderable()) view->renderToClickMap();
    }
  }
  // Drawing only adds to what the bitmap holds. Without this fill, the strokes of moved or deleted
  // links would stay and still answer to the pointer.
  clickMapData->fillRect({0, 0, static_cast<double>(clickMapWidth), static_cast<double>(clickMapHeight)}, CLICKMAP_BG);
  platform::geom::Matrix matrix;
  matrix.scale(CLICKMAP_SCALE, CLICKMAP_SCALE);
  // No smoothing: a blended edge between two strokes would read as a third link's id.
  clickMapData->draw(clickSprite, matrix, std::nullopt, platform::display::BlendMode::NORMAL, std::nullopt, false);
}

logic::LinkPtr Workbench::linkAtWindow(double x, double y) const {
  if (!clickMapData || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
  // Floor and not a plain cast: -0.3 becomes -1 and is rejected, where truncation would give 0 and
  // read the first column.
  const double px = std::floor(x * CLICKMAP_SCALE);
  const double py = std::floor(y * CLICKMAP_SCALE);
  if (px < 0 || py < 0 || px >= clickMapWidth || py >= clickMapHeight) return nullptr;
  // Masking drops the alpha byte and leaves the 24 bits that carry the id, so an id has to fit in
  // 24 bits to be found again.
  const auto id = static_cast<std::int32_t>(clickMapData->getPixel(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFF);
  // The background is no link, whatever the link table holds.
  if (id == static_cast<std::int32_t>(CLICKMAP_BG & 0xFFFFFF)) return nullptr;
  const auto level = get_graph();
  if (!level) return nullptr;
  const auto it = level->linkTable.find(id);
  // The map can be older than the table. The id of a link removed since the last render is simply
  // not found.
  return it == level->linkTable.end() ? nullptr : it->second;
}

// --- pointer ---

void Workbench::onMouseDown(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse) return;
  TRACE("workbench clicked");
  if (state().selectMode) {
    TRACE("select mode");
    deselectAll();
    // The band is made on the first press of a select mode and dropped by cancelSelectMode, so
    // this is also the point where the blocks of the previous selection are forgotten.
    if (!state().selector) {
      state().selector = std::make_shared<platform::display::Sprite>();
      state().selector->set_alpha(0.4);
      // Only drawn: the band's moves and its release go through it to the canvas beneath.
      state().selector->set_mouseEnabled(false);
      state().selector->set_mouseChildren(false);
      if (RunState::overlay) RunState::overlay->addChild(state().selector);
      selectedNodes.clear();
    }
    // The band is kept in units free of screen density: at density 2, a press at stage x 300 is
    // stored as 150. onMouseMove and onMouseUp divide the same way, and all three have to agree.
    state().selectStart = {mouse->get_stageX() / screenDensity, mouse->get_stageY() / screenDensity};
    return;
  }
  TRACE("np:" + std::string(state().nodeProps ? "NodeProperties" : "null") +
        " ap:" + std::string(NodePointer::activePort ? NodePointer::activePort->get_id() : "null"));
  const bool panelShown = state().nodeProps && state().nodeProps->isOpen();
  // With the settings panel open or a port in use, the press belongs to them and the canvas stays
  // where it is.
  if (!panelShown && !NodePointer::activePort) {
    TRACE("Workbench startdrag");
    // Raw stage pixels, unlike selectStart. onMouseUp compares against them and scales its
    // threshold by the density instead.
    startMove = {mouse->get_stageX(), mouse->get_stageY()};
    state().isDragging = true;
    startDrag();
  }
}

// Does two separate jobs: outside select mode it tracks the link under the pointer and shows it
// with the delete texture, and in select mode it redraws the band from its start to the pointer.
void Workbench::onMouseMove(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse) return;
  if (!clickMapData) checkClickMapSize();
  // The lookup below accounts for the canvas position but not for zoom, so links are tracked only
  // at scale 1.
  if (!state().selectMode && get_scaleX() == 1 && get_scaleY() == 1) {
    state().mousePos = {mouse->get_stageX(), mouse->get_stageY()};
    const auto local = globalToLocal(state().mousePos);
    // At scale 1, the local point plus the canvas's own position is the point in window space that
    // linkAtWindow expects.
    const auto link = linkAtWindow(local.x + get_x(), local.y + get_y());
    // A link counts as hovered only when nothing else claims the pointer: no canvas drag, no block
    // under it and no active port.
    if (!state().isDragging && !state().overNode && !NodePointer::activePort && link) {
      // The delete texture is already set. Leaving here skips no band drawing, since that needs
      // select mode and this branch excludes it.
      if (link == state().overLink) return;
      if (state().overLink) {
        const auto before = viewOfLink(*state().overLink);
        // The triangles are drawn again only when selectTexture returns true, which spares a
        // redraw on moves that change nothing.
        if (before && before->selectTexture(LinkView::T_INDEX_NORMAL, *triList)) drawTris(false);
      }
      state().overLink = link;
      const auto view = linkViewFor(link);
      if (view && view->selectTexture(LinkView::T_INDEX_DELETE, *triList)) drawTris(false);
    } else if (state().overLink) {
      const auto before = viewOfLink(*state().overLink);
      if (before && before->selectTexture(LinkView::T_INDEX_NORMAL, *triList)) drawTris(false);
      state().overLink = nullptr;
    }
  }
  if (state().selectMode && state().selector) {
    auto& graphics = state().selector->get_graphics();
    graphics.clear();
    graphics.beginFill(static_cast<std::uint32_t>(com::corvix::components::Style::SELECT_AREA));
    // Dragging up or to the left gives a negative width or height here. onMouseUp sorts the
    // corners before it tests blocks against the area.
    graphics.drawRect(state().selectStart.x, state().selectStart.y, mouse->get_stageX() / screenDensity - state().selectStart.x,
                      mouse->get_stageY() / screenDensity - state().selectStart.y);
    graphics.endFill();
  }
}

void Workbench::onMouseOut(platform::events::Event&) {
  // Leaving the canvas ends the drag as a release does; a button let go outside would otherwise
  // leave the canvas stuck to the pointer.
  state().isDragging = false;
  stopDrag();
}

void Workbench::onMouseUp(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse) return;
  state().isDragging = false;
  stopDrag();
  const auto self = std::static_pointer_cast<Workbench>(shared_from_this());
  const auto level = get_graph();

  if (state().selectMode) {
    if (state().selector) state().selector->get_graphics().clear();
    const double ex = mouse->get_stageX() / screenDensity;
    const double ey = mouse->get_stageY() / screenDensity;
    const double k = 1 / get_scaleX();
    TRACE("SCALE: adjust from " + std::to_string(get_scaleX()) + " -> " + std::to_string(k));
    // The smaller coordinates give the top left corner whichever way the band was drawn: a start
    // at (200, 150) and a release at (120, 90) give the corner (120, 90) and sides of 80 and 60
    // before k is applied.
    platform::geom::Point corner{state().selectStart.x > ex ? ex : state().selectStart.x, state().selectStart.y > ey ? ey : state().selectStart.y};
    if (RunState::overlay) corner = RunState::overlay->localToGlobal(corner);
    const platform::geom::Rectangle area{corner.x / screenDensity, corner.y / screenDensity,
                                         std::abs(ex - state().selectStart.x) * k, std::abs(ey - state().selectStart.y) * k};
    const auto focus = session->inFocus();
    const auto focusLevel = focus ? focus->get_graph() : nullptr;
    if (level) {
      for (const auto& node : level->nodes) {
        // With a level in focus, only blocks of its group can be selected. The others are skipped
        // before the dimming below, so their look does not change. Without a focus there is no
        // filter.
        if (focusLevel && !logic::NodeGroup::groupsMatch(node->get_group(), focusLevel->groupId)) {
          TRACE("excluding node from selection. node groupId '" + node->get_group().value_or("null") +
                "' workbench groupId: '" + focusLevel->groupId + "'");
          continue;
        }
        TRACE("consider node id group:" + node->get_group().value_or("null"));
        const auto view = viewOf(*node);
        if (!view || !view->sprite) continue;
        const auto& sprite = view->sprite;
        platform::geom::Point at{sprite->get_x(), sprite->get_y()};
        if (const auto parent = sprite->get_parent()) at = parent->localToGlobal(at);
        const platform::geom::Rectangle box{at.x / screenDensity, at.y / screenDensity, sprite->get_width(),
                                            sprite->get_height()};
        // Touching the band is enough; a block need not lie inside it. Blocks that miss it are
        // dimmed, and deselectAll brings them back to full opacity.
        if (box.intersects(area)) {
          selectedNodes.push_back(node);
          view->indicateSelected(true);
        } else {
          sprite->set_alpha(0.4);
        }
      }
    }
    if (!selectedNodes.empty()) {
      // The menu's listener holds the workbench weakly: the menu does not keep it alive, and a
      // choice made after it is gone does nothing.
      std::weak_ptr<Workbench> weak = self;
      const auto parent = menuParent(self);
      auto menu = com::corvix::components::WheelMenu::create(
          parent, 4, 80, 44, 10, platform::events::Listener{[weak](platform::events::Event& chosen) {
            const auto wb = weak.lock();
            const auto from = chosen.currentTargetAs<com::corvix::components::WheelMenu>();
            if (wb && from) wb->menuHandler(from->get_selectedIndex());
          }});
      std::int32_t i = 0;
      // The order is a contract with menuHandler, which acts on the index alone: 0 bundles and 1
      // cancels.
      for (const char* label : {"Bundle", "Cancel", "Cut", "Copy"}) menu->setItem(i++, std::string(label));
      menu->show();
      // The earlier menu has to leave its parent before the field is overwritten, since this field
      // is what leads back to it.
      if (state().selectionMenu)
        if (const auto before = state().selectionMenu->get_parent()) before->removeChild(state().selectionMenu);
      state().selectionMenu = menu;
    } else {
      // Nothing was hit, so the blocks dimmed in the loop get their opacity back.
      deselectAll();
    }
    cancelSelectMode();
  }

  const double dx = mouse->get_stageX() - startMove.x;
  const double dy = mouse->get_stageY() - startMove.y;
  // Travel is in raw pixels, so the threshold is scaled by the density. With a threshold of 5 and
  // density 2, a move of (6, 6) is about 8.5 pixels, under 10, and still a click. Over a block it
  // is never a click on the canvas.
  const bool click = !state().overNode && std::sqrt(dx * dx + dy * dy) < Grid::DRAG_THRESHOLD * screenDensity;
  if (click) {
    TRACE("check for link");
    // Links are tracked only at scale 1, so at another zoom overLink may be left from earlier. The
    // scale check keeps a click there from deleting that link.
    if (state().overLink && get_scaleX() == 1) {
      deleteLink(state().overLink);
    } else {
      closeWheel();
      // A clipboard holding the text "null" counts as empty, so Paste is not offered for it.
      const bool withPaste = session->behaviorClipboard && *session->behaviorClipboard != "null";
      std::weak_ptr<Workbench> weak = self;
      const auto parent = menuParent(self);
      state().wheelMenu = com::corvix::components::WheelMenu::create(
          parent, withPaste ? 3 : 2, 80, 44, 10, platform::events::Listener{[weak](platform::events::Event& chosen) {
            const auto wb = weak.lock();
            const auto from = chosen.currentTargetAs<com::corvix::components::WheelMenu>();
            if (wb && from) wb->pasteHandler(from->get_selectedIndex());
          }});
      // pasteHandler goes by these indexes. Paste comes last so that leaving it out does not shift
      // the other two.
      state().wheelMenu->setItem(0, std::string("Import"));
      state().wheelMenu->setItem(1, std::string("Cancel"));
      if (withPaste) state().wheelMenu->setItem(2, std::string("Paste"));
      state().wheelMenu->show();
    }
  } else {
    // The canvas may have moved under the pointer.
    renderClickMap();
  }
}

// Takes a link out in a fixed order: tell both blocks, record the edit, clean the link up, then
// redraw. The first two need the link as it was, so they come before cleanup.
void Workbench::deleteLink(const logic::LinkPtr& link) {
  if (!link) return;
  const auto keep = link;  // the hovered link's last owner may be the static that is cleared below
  // Owning pointers, so that neither block can go away while the two are being told. A missing end
  // is skipped.
  std::vector<logic::NodePtr> ends;
  for (const auto* port : {link->input.get(), link->output.get()})
    if (port && port->node)
      if (auto node = port->node->weak_from_this().lock()) ends.push_back(node);
  for (const auto& node : ends) node->onLinkChanged(link, 2);
  // The link's own level comes first; the level of this workbench stands in when that one is gone.
  // Without a class the link is still removed, but no edit is recorded.
  const auto level = link->graph.lock() ? link->graph.lock() : get_graph();
  const auto cls = level ? level->get_entityClass() : nullptr;
  if (cls)
    cls->behaviors()->addUpdate(
        editRecord(model::BehaviorStateCommand::delLinks, nullptr, listOf(link->data()), nullptr));
  link->cleanup();
  state().overLink = nullptr;
  TRACE("RE_RENDER ALL");
  // The drawn links and the hit map are separate pictures, and both still show the deleted link
  // until they are rebuilt.
  renderLinks(false, true);
  renderClickMap();
}

void Workbench::onMouseWheel(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse || (state().nodeProps && state().nodeProps->isOpen())) return;
  // The block palette on the left keeps the wheel for its own scrolling.
  if (mouse->get_stageX() <= 160 * RunState::screenDensity) return;
  // Only the sign of the delta counts, so a fast turn zooms by the same step as a slow one. A
  // delta of 0 takes the negative step.
  if (const auto& window = session->behaviorWindow) window->zoom(mouse->get_delta() > 0 ? 1.045 : -1.045);
}

// --- selection ---

void Workbench::cancelSelectMode() {
  // The window is told even when select mode is already off. selectedNodes and the marks on the
  // blocks are left alone, because the selection menu opened just before still works on them.
  if (const auto& window = session->behaviorWindow) window->onSelectComplete();
  if (!state().selectMode) return;
  state().selectMode = false;
  if (state().selector) {
    if (RunState::overlay && state().selector->get_parent() == RunState::overlay) RunState::overlay->removeChild(state().selector);
    state().selector = nullptr;
  }
}

// Resets the look of the blocks only. selectedNodes keeps its content, so emptying the selection
// is a separate step.
void Workbench::deselectAll() {
  const auto level = get_graph();
  if (!level) return;
  for (const auto& node : level->nodes) {
    const auto view = viewOf(*node);
    if (!view) continue;
    if (view->sprite) view->sprite->set_alpha(1);
    view->indicateSelected(false);
  }
}

// --- menus ---

void Workbench::menuHandler(std::int32_t selectedIndex) {
  if (selectedIndex == 0) {
    platform::Dynamic linkRecords = platform::Dynamic::list();
    // A copy, so the ids recorded below are those of the blocks that were bundled, whatever
    // happens to selectedNodes meanwhile.
    const auto blocks = selectedNodes;
    const auto bundle = bundleSelectedNodes(blocks, linkRecords);
    // Nothing was bundled, so no edit may reach the history.
    if (!bundle) return;
    platform::Dynamic ids = platform::Dynamic::list();
    for (const auto& node : blocks) ids.push(node->get_id());
    const auto level = get_graph();
    const auto cls = level ? level->get_entityClass() : nullptr;
    if (cls)
      cls->behaviors()->addUpdate(
          editRecord(model::BehaviorStateCommand::bundleNodes, listOf(bundle->data()), linkRecords, ids));
  } else if (selectedIndex == 1) {
    deselectAll();
  }
  // Cut and Copy have no effect.
}

void Workbench::pasteHandler(std::int32_t selectedIndex) {
  // Import and Cancel have no effect.
  if (selectedIndex != 2 || !session->behaviorClipboard) return;
  paste(*session->behaviorClipboard);
}

// --- bundling ---

logic::NodePtr Workbench::bundleSelectedNodes(const std::vector<logic::NodePtr>& blocks, platform::Dynamic& linkRecords,
                                              const std::optional<std::string>& bundleId) {
  // Makes the group, puts it on this level at the anchor's place, then lets it adopt the blocks.
  // linkRecords is filled by that adoption for the caller's history entry; this method records no
  // edit itself. Returns null without a class or blocks.
  const auto level = get_graph();
  const auto cls = level ? level->get_entityClass() : nullptr;
  if (!cls || blocks.empty()) {
    TRACE("nothing to bundle");
    return nullptr;
  }
  auto bundle = std::make_shared<logic::NodeGroup>(cls, platform::Dynamic());
  // The id first: the bundle's level and its registration are filed under it.
  if (bundleId) bundle->set_id(*bundleId);
  bundle->initGroup();
  deselectAll();
  bundle->behaviorType = "logic.NodeGroup";
  cls->behaviors()->nodes.insert(bundle);

  // The bundle takes the place of the left-most block, the first one on ties.
  logic::NodePtr anchor = blocks.front();
  for (const auto& node : blocks) {
    if (!node) continue;
    // The comparison is strict: for x values of 300, 120 and 120 the second block becomes the
    // anchor. A null first entry gives way to the first real block.
    if (!anchor || canvasXOf(*this, *anchor) > canvasXOf(*this, *node)) anchor = node;
    if (auto input = std::dynamic_pointer_cast<logic::NodeGroupInput>(node))
      input->moveToNodeGroup(bundle->get_id());
    else if (auto output = std::dynamic_pointer_cast<logic::NodeGroupOutput>(node))
      output->moveToNodeGroup(bundle->get_id());
    // The bundle's adoption below takes the block off this level, its picture with it.
  }
  // Read before the adoption, which takes the anchor's view off this level; afterwards only its
  // stored position would be left to go by.
  const double ax = anchor ? canvasXOf(*this, *anchor) : 0;
  const double ay = anchor ? canvasYOf(*this, *anchor) : 0;

  level->addNode(bundle);
  const auto view = viewFor(bundle);
  view->makeRenderable();
  bundle->moveTo(ax, ay);
  view->indicateSelected(true);

  bundle->addNodes(blocks, linkRecords);
  // The blocks now belong to the inner level. Its links are updated only if it already has a
  // workbench, while this level is redrawn in any case, along with its hit map.
  if (bundle->childGraph)
    if (const auto inner = existing(*bundle->childGraph)) inner->updateLinks(false, true);
  renderLinks(false, true);
  renderClickMap();
  return bundle;
}

// --- paste ---

std::optional<std::string> Workbench::paste(const std::string& text) {
  // Returns nothing on success and the fixed error text on refusal. The paste is all or nothing:
  // it checks the document, notes what the class holds, decodes, compares the result with the
  // records, and undoes everything if they do not match.
  TRACE("paste:" + platform::system::traceClip(text, kPasteTraceChars));
  const auto refuse = [](const std::string& why) -> std::optional<std::string> {
    TRACE("Unable to parse JSON:" + why);
    return std::string(kInvalidBehaviorData);
  };
  if (text.size() > kPasteMaxBytes)
    return refuse("text of " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kPasteMaxBytes));
  std::string error;
  const auto document = platform::dynamic::Json::parse(text, &error);
  if (!document) return refuse(error);
  const auto level = get_graph();
  const auto cls = level ? level->get_entityClass() : nullptr;
  if (!cls) return refuse("no class to paste into");

  // The graph as the decoder reads it, to count what it should make.
  platform::Dynamic graphDoc = document->field("data").field("behavior");
  // The graph may sit under data or directly at the top of the document; the nested place is tried
  // first.
  if (!graphDoc.isObject()) graphDoc = document->field("behavior");
  const platform::Dynamic blockRecords = graphDoc.field("nodes");
  const platform::Dynamic linkRecords = graphDoc.field("links");
  if (!blockRecords.isList()) return refuse("no list of blocks");
  // Links may be left out altogether, but if present they have to be a list. The list of blocks is
  // required, though it may be empty.
  if (!linkRecords.isNull() && !linkRecords.isList()) return refuse("links are not a list");

  // What the class holds now, so a paste that fails part-way can be taken out again whole.
  const auto component = cls->behaviors();
  // These pointers serve only to tell old from new by identity and are not dereferenced.
  std::unordered_set<const logic::Node*> blocksBefore;
  for (const auto& node : component->nodes) blocksBefore.insert(node.get());
  std::unordered_set<const logic::Link*> linksBefore;
  for (const auto& link : component->links) linksBefore.insert(link.get());
  std::unordered_set<std::string> levelsBefore;
  for (const auto& [id, graph] : logic::Graph::get_registry()) levelsBefore.insert(id);
  auto historyBefore = component->history->mark();

  std::optional<std::string> failure;
  try {
    // The decoder can fail by returning a message or by throwing. Both end up in failure, so the
    // same undo runs for either.
    failure = cls->addBehaviorsFromJSON(*document, true);
  } catch (const std::exception& e) {
    failure = std::string(e.what());
  }
  std::vector<logic::NodePtr> newBlocks;
  for (const auto& node : component->nodes)
    if (!blocksBefore.count(node.get())) newBlocks.push_back(node);
  std::vector<logic::LinkPtr> newLinks;
  for (const auto& link : component->links)
    if (!linksBefore.count(link.get())) newLinks.push_back(link);
  // A record the decoder skipped (unknown block type, a link to a missing port) fails the whole paste.
  if (!failure && newBlocks.size() < blockRecords.length())
    failure = "made " + std::to_string(newBlocks.size()) + " of " + std::to_string(blockRecords.length()) + " blocks";
  // Only a shortfall fails: 4 links from 5 records gives "made 4 of 5 links" and undoes the whole
  // paste, while more than were listed is accepted.
  if (!failure && newLinks.size() < linkRecords.length())
    failure = "made " + std::to_string(newLinks.size()) + " of " + std::to_string(linkRecords.length()) + " links";

  if (failure) {
    // Links go first, while the blocks at their ends are still in place. The lists made above own
    // what they name, so the objects last through the cleanup.
    for (const auto& link : newLinks)
      if (!link->get_cleaned()) link->cleanup();
    for (const auto& node : newBlocks) node->cleanup();
    std::vector<std::string> newLevels;
    // The ids are collected first and removed afterwards, because removing a level while walking
    // the registry would upset the iteration.
    for (const auto& [id, graph] : logic::Graph::get_registry())
      if (!levelsBefore.count(id)) newLevels.push_back(id);
    for (const auto& id : newLevels) logic::Graph::removeByGroupId(id);
    // The decoder recorded its additions as one edit: the history goes back to what it was, redo included.
    component->history->restore(std::move(historyBefore));
    return refuse(*failure);
  }

  if (const auto& window = session->behaviorWindow) window->groupDisplay();
  onDisplay();
  return std::nullopt;
}

}  // namespace ui
