#include "editor/behavior/CanvasMenus.hpp"

#include <exception>
#include <memory>
#include <unordered_set>
#include <utility>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace ui {

namespace {

// Pasted text is a behaviour document from the host page: anything bigger than a real one is refused before
// it is parsed (the parser refuses nesting past its own bound).
constexpr std::size_t kPasteMaxBytes = 4u << 20;
constexpr const char* kInvalidBehaviorData = "Invalid Behavior Data";
// The pasted text in the log: enough to recognise it, not megabytes.
constexpr std::size_t kPasteTraceChars = 256;

// The x of a block on the canvas: its sprite's, else its stored position.
double canvasXOf(const Workbench& wb, const logic::Node& node) {
  const auto view = wb.viewOf(node);
  return view && view->sprite ? view->sprite->get_x() : node.evalPos.x;
}

double canvasYOf(const Workbench& wb, const logic::Node& node) {
  const auto view = wb.viewOf(node);
  return view && view->sprite ? view->sprite->get_y() : node.evalPos.y;
}

// A wheel menu of the level whose choice goes to one of its handlers. Menus open on the overlay, above every
// window; without one (tests), on the canvas.
std::shared_ptr<com::corvix::components::WheelMenu> canvasWheel(Workbench& owner, std::int32_t items,
                                                                void (CanvasMenus::*handler)(std::int32_t)) {
  const auto self = std::static_pointer_cast<Workbench>(owner.shared_from_this());
  std::shared_ptr<platform::display::DisplayObjectContainer> parent = self;
  if (RunState::overlay) parent = RunState::overlay;
  std::weak_ptr<Workbench> weak = self;
  return com::corvix::components::WheelMenu::create(
      parent, items, 80, 44, 10, platform::events::Listener{[weak, handler](platform::events::Event& chosen) {
        const auto wb = weak.lock();
        const auto from = chosen.currentTargetAs<com::corvix::components::WheelMenu>();
        if (wb && from) (wb->menus.*handler)(from->get_selectedIndex());
      }});
}

}  // namespace

void CanvasMenus::offerSelectionMenu() {
  auto menu = canvasWheel(owner_, 4, &CanvasMenus::menuHandler);
  std::int32_t i = 0;
  for (const char* label : {"Bundle", "Cancel", "Cut", "Copy"}) menu->setItem(i++, std::string(label));
  menu->show();
  auto& shared = owner_.shared();
  if (shared.selectionMenu)
    if (const auto before = shared.selectionMenu->get_parent()) before->removeChild(shared.selectionMenu);
  shared.selectionMenu = menu;
}

void CanvasMenus::offerCanvasMenu() {
  owner_.shared().closeWheel();
  const auto& clipboard = owner_.session->behaviorClipboard;
  const bool withPaste = clipboard && *clipboard != "null";
  auto& menu = owner_.shared().wheelMenu;
  menu = canvasWheel(owner_, withPaste ? 3 : 2, &CanvasMenus::pasteHandler);
  menu->setItem(0, std::string("Import"));
  menu->setItem(1, std::string("Cancel"));
  if (withPaste) menu->setItem(2, std::string("Paste"));
  menu->show();
}

void CanvasMenus::menuHandler(std::int32_t selectedIndex) {
  if (selectedIndex == 0) {
    platform::Dynamic linkRecords = platform::Dynamic::list();
    const auto blocks = owner_.selection.nodes;
    const auto bundle = bundleSelectedNodes(blocks, linkRecords);
    if (!bundle) return;
    platform::Dynamic ids = platform::Dynamic::list();
    for (const auto& node : blocks) ids.push(node->get_id());
    Workbench::recordEdit(owner_.get_graph(), model::BehaviorStateCommand::bundleNodes,
                          platform::Dynamic::list({bundle->data()}), linkRecords, ids);
  } else if (selectedIndex == 1) {
    owner_.selection.deselectAll();
  }
  // Cut and Copy have no effect.
}

void CanvasMenus::pasteHandler(std::int32_t selectedIndex) {
  // Import and Cancel have no effect.
  const auto& clipboard = owner_.session->behaviorClipboard;
  if (selectedIndex != 2 || !clipboard) return;
  paste(*clipboard);
}

logic::NodePtr CanvasMenus::bundleSelectedNodes(const std::vector<logic::NodePtr>& blocks,
                                                platform::Dynamic& linkRecords,
                                                const std::optional<std::string>& bundleId) {
  const auto level = owner_.get_graph();
  const auto cls = level ? level->get_entityClass() : nullptr;
  if (!cls || blocks.empty()) {
    TRACE("nothing to bundle");
    return nullptr;
  }
  auto bundle = std::make_shared<logic::NodeGroup>(cls, platform::Dynamic());
  // The id first: the bundle's level and its registration are filed under it.
  if (bundleId) bundle->set_id(*bundleId);
  bundle->initGroup();
  owner_.selection.deselectAll();
  bundle->behaviorType = "logic.NodeGroup";
  cls->behaviors()->nodes.insert(bundle);

  // The bundle takes the place of the left-most block, the first one on ties.
  logic::NodePtr anchor = blocks.front();
  for (const auto& node : blocks) {
    if (!node) continue;
    if (!anchor || canvasXOf(owner_, *anchor) > canvasXOf(owner_, *node)) anchor = node;
    if (auto input = std::dynamic_pointer_cast<logic::NodeGroupInput>(node))
      input->moveToNodeGroup(bundle->get_id());
    else if (auto output = std::dynamic_pointer_cast<logic::NodeGroupOutput>(node))
      output->moveToNodeGroup(bundle->get_id());
    // The bundle's adoption below takes the block off this level, its picture with it.
  }
  const double ax = anchor ? canvasXOf(owner_, *anchor) : 0;
  const double ay = anchor ? canvasYOf(owner_, *anchor) : 0;

  level->addNode(bundle);
  const auto view = owner_.viewFor(bundle);
  view->makeRenderable();
  bundle->moveTo(ax, ay);
  view->indicateSelected(true);

  bundle->addNodes(blocks, linkRecords);
  if (bundle->childGraph)
    if (const auto inner = Workbench::existing(*bundle->childGraph)) inner->updateLinks(false, true);
  owner_.renderLinks(false, true);
  owner_.hitMap.render();
  return bundle;
}

std::optional<std::string> CanvasMenus::paste(const std::string& text) {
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
  const auto level = owner_.get_graph();
  const auto cls = level ? level->get_entityClass() : nullptr;
  if (!cls) return refuse("no class to paste into");

  // The graph as the decoder reads it, to count what it should make.
  platform::Dynamic graphDoc = document->field("data").field("behavior");
  if (!graphDoc.isObject()) graphDoc = document->field("behavior");
  const platform::Dynamic blockRecords = graphDoc.field("nodes");
  const platform::Dynamic linkRecords = graphDoc.field("links");
  if (!blockRecords.isList()) return refuse("no list of blocks");
  if (!linkRecords.isNull() && !linkRecords.isList()) return refuse("links are not a list");

  // What the class holds now, so a paste that fails part-way can be taken out again whole.
  const auto component = cls->behaviors();
  std::unordered_set<const logic::Node*> blocksBefore;
  for (const auto& node : component->nodes) blocksBefore.insert(node.get());
  std::unordered_set<const logic::Link*> linksBefore;
  for (const auto& link : component->links) linksBefore.insert(link.get());
  std::unordered_set<std::string> levelsBefore;
  for (const auto& [id, graph] : logic::Graph::get_registry()) levelsBefore.insert(id);
  auto historyBefore = component->history->mark();

  std::optional<std::string> failure;
  try {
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
  if (!failure && newLinks.size() < linkRecords.length())
    failure = "made " + std::to_string(newLinks.size()) + " of " + std::to_string(linkRecords.length()) + " links";

  if (failure) {
    for (const auto& link : newLinks)
      if (!link->get_cleaned()) link->cleanup();
    for (const auto& node : newBlocks) node->cleanup();
    std::vector<std::string> newLevels;
    for (const auto& [id, graph] : logic::Graph::get_registry())
      if (!levelsBefore.count(id)) newLevels.push_back(id);
    for (const auto& id : newLevels) logic::Graph::removeByGroupId(id);
    // The decoder recorded its additions as one edit: the history goes back to what it was, redo included.
    component->history->restore(std::move(historyBefore));
    return refuse(*failure);
  }

  if (const auto& window = owner_.session->behaviorWindow) window->groupDisplay();
  owner_.onDisplay();
  return std::nullopt;
}

}  // namespace ui
