/*
 * Keeps a class's graph edits as records, newest first, and plays them backwards or forwards on
 * the live graph. histIdx counts the edits that are undone at the moment: undo applies the record
 * at that index in reverse and moves up, redo moves down and applies it forwards, and a new edit
 * discards the undone ones. evalStateUpdate chooses the replay by the record's command. Blocks and
 * ports are looked up by id through the component's registers, because a rebuilt block is a new
 * object under its old id. After rebuilding, restorePlaces puts members back where they stood.
 */
#include "model/BehaviorHistory.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/Port.hpp"
#include "logic/components/Mailbox.hpp"
#include "logic/components/Message.hpp"
#include "logic/hud/UINode.hpp"
#include "logic/logic/Gate.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"

namespace model {

using platform::Dynamic;

namespace {

// A record for a trace line: a pasted graph can make one of megabytes, so long ones are cut.
std::string historyJson(const Dynamic& value) {
  return platform::system::traceClip(platform::dynamic::Json::stringify(value), 4000);
}

// A record's id field as text; none for a record without one.
std::optional<std::string> historyIdOf(const Dynamic& record) {
  const Dynamic id = record.field("id");
  if (id.isNull()) return std::nullopt;
  return id.toText();
}

// Keys of a block record that are no settings: the ports follow the block's settings (its syncState), and
// the position goes through moveTo so the editor's picture follows.
bool historyPlacementKey(const std::string& key) {
  return key == "inputCount" || key == "outputCount" || key == "x" || key == "y" || key == "comp_x" || key == "comp_y";
}

// A HUD block's place on the game view is no setting of its table: its component follows the record.
void historyPlaceComponent(logic::Node& node, const Dynamic& record) {
  auto* hud = dynamic_cast<logic::hud::UINode*>(&node);
  // Both coordinates must be there and finite, or the component stays where it is; half a position
  // is not applied.
  if (!hud || !record.hasField("comp_x") || !record.hasField("comp_y")) return;
  const double x = record.field("comp_x").toNumber(), y = record.field("comp_y").toNumber();
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // Limited before the cast, since casting a double that does not fit the integer is undefined.
  // 12.9 becomes 12, -12.9 becomes -12 and 5e12 becomes 1000000000.
  hud->comp_x = static_cast<std::int32_t>(std::clamp(std::trunc(x), -1e9, 1e9));
  hud->comp_y = static_cast<std::int32_t>(std::clamp(std::trunc(y), -1e9, 1e9));
  // The block keeps the record's coordinates and only the picture is shifted: with comp_x 100 and
  // a shift of 30 it shows at 70. The shifted value must not find its way back into comp_x.
  if (hud->comp) {
    hud->comp->set_x(hud->comp_x - logic::hud::UINode::legacyShiftX());
    hud->comp->set_y(hud->comp_y - logic::hud::UINode::legacyShiftY());
  }
}

// Feeding ports deliver in the order of their targets' heights, and triggers run in position order: after a
// move both follow, as they do after a drop.
void historyResortAround(const logic::Node& node) {
  // On the input side the block is a target, so it is the ports feeding it that must sort again.
  // The walk uses a copy of the list, so it does not depend on what sorting does to the links.
  for (const auto& port : node.inputs)
    for (const auto& link : std::vector<logic::LinkPtr>(port->links))
      if (link && link->output) link->output->sortLinks();
  for (const auto& port : node.outputs) port->sortLinks();
}

}  // namespace

// The class is held weakly: it owns the component, which owns this history, so a strong pointer
// back would keep all three alive for good.
BehaviorHistory::BehaviorHistory(const std::shared_ptr<core::EntityClass>& entityClass_) : entityClass(entityClass_) {}

// Null once the class is gone or while it has no component. Callers must check, as a history can
// be asked to replay at either time.
std::shared_ptr<BehaviorComponent> BehaviorHistory::component() const {
  const auto cls = entityClass.lock();
  return cls ? cls->behaviorComponent : nullptr;
}

void BehaviorHistory::changed() { dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE)); }

void BehaviorHistory::addUpdate(const Dynamic& record) {
  if (!record.isObject()) {
    TRACE("ERROR: refusing a history entry that is no edit record:" + record.toText());
    return;
  }
  // Example: with E3 E2 E1 in the list and histIdx 2, E3 and E2 are undone. A new edit E4 erases
  // both and leaves E4 E1, so there is nothing left to redo.
  if (histIdx > 0) {
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(std::min(histIdx, history.size())));
    histIdx = 0;
  }
  // The newest record goes to the front, so index 0 is the next to undo, and at the limit it is
  // the oldest that falls off the back.
  history.insert(history.begin(), record);
  while (history.size() > MAX_HISTORY) history.pop_back();
  changed();
}

std::string BehaviorHistory::undo() {
  if (histIdx >= history.size()) {
    TRACE("No more undo available.");
    return "No Undo Available";
  }
  TRACE("--- Behavior Undo ---");
  // The record is held locally, so it stays valid whatever a CHANGE listener does to the list.
  const Dynamic record = history[histIdx];
  // The index moves before the replay and does not move back. An edit whose replay reports an
  // error is therefore passed over, and the next undo goes on to the one before it.
  ++histIdx;
  TRACE("new history index:" + std::to_string(histIdx));
  changed();
  return evalStateUpdate(record, true);
}

std::string BehaviorHistory::redo() {
  if (histIdx == 0) {
    TRACE("No more redo available.");
    return "No Redo available";
  }
  TRACE("+++ Behavior Redo +++");
  // Steps down before reading, because the edit undone last stands just below the index: with
  // histIdx 2, redo applies history[1].
  --histIdx;
  TRACE("new history index:" + std::to_string(histIdx));
  changed();
  return evalStateUpdate(history[histIdx], false);
}

// What the fields hold depends on the command. For settings and moves, "nodes" is the state after
// the edit and "prev" the one before; for a bundling, "nodes" holds the bundle's record and "prev"
// the bare ids of its contents. "links" holds the links that the edit made, dropped or replaced.
std::string BehaviorHistory::evalStateUpdate(const Dynamic& record, bool reverse) {
  TRACE(std::string("eval state update. reverse:") + (reverse ? "true" : "false") + " state:" + historyJson(record));
  const std::string way = reverse ? "Undo" : "Redo";
  const Dynamic nodes = record.field("nodes");
  const Dynamic prev = record.field("prev");
  const Dynamic links = record.field("links");
  const Dynamic command = record.field("command");
  if (!command.isNumber()) {
    TRACE("ERROR: edit record without a command, nothing done:" + historyJson(record));
    return way + " error";
  }
  // There is no default case: a number that is no known command drops out of the switch to the
  // error at the end, and the graph stays as it is.
  switch (static_cast<BehaviorStateCommand>(command.toInt())) {
    case BehaviorStateCommand::addNodes:
    case BehaviorStateCommand::delNodes: {
      const bool adds = command.toInt() == static_cast<std::int32_t>(BehaviorStateCommand::addNodes);
      // Equal flags mean removal: undoing an add (true, true) or redoing a delete (false, false).
      // Unequal flags, undoing a delete or redoing an add, mean rebuilding from the records.
      if (adds == reverse) {
        removeById(nodes);
        // A deleted block's links went with it; blocks that were added may have been linked since.
        if (adds)
          for (std::size_t i = 0; i < links.length(); ++i) removeLink(links.at(i));
      } else {
        addBehaviorsFromJSON(nodes, links);
      }
      redrawFocus();
      return way + (adds ? " add behaviors" : " delete behaviors");
    }
    case BehaviorStateCommand::updateNode: {
      const Dynamic written = (reverse ? prev : nodes).at(0);
      // Must come before the links are joined. writeBack ends by bringing the ports in line with
      // the settings, and joinLink finds its ports by id.
      writeBack(written);
      // Links the edit dropped (a change of the block's kind): back once the block has its old kind again.
      if (reverse) {
        // Collected first and placed in one call, because restorePlaces can only sort out the
        // departure order of links it is given together.
        std::vector<logic::LinkPtr> rebuilt;
        for (std::size_t i = 0; i < links.length(); ++i)
          if (auto link = joinLink(links.at(i))) rebuilt.push_back(std::move(link));
        if (const auto owner = component(); owner && !rebuilt.empty()) owner->links.restorePlaces(rebuilt);
      } else {
        for (std::size_t i = 0; i < links.length(); ++i) removeLink(links.at(i));
      }
      if (links.length() > 0) redrawFocus();
      return way + " update " + written.field("name").toText() + " settings";
    }
    case BehaviorStateCommand::moveNodes:
      setPositions(reverse ? prev : nodes);
      redrawFocus();
      return way + " move behaviors";
    case BehaviorStateCommand::bundleNodes:
      if (reverse)
        ungroup(record);
      else
        regroup(record);
      return way + " bundle behaviors";
    case BehaviorStateCommand::addLinks:
    case BehaviorStateCommand::delLinks: {
      if (links.length() == 0) return "Undo error";
      const bool adds = command.toInt() == static_cast<std::int32_t>(BehaviorStateCommand::addLinks);
      if (adds == reverse)
        removeLink(links.at(0));
      else
        buildLink(links.at(0));
      return way + (adds ? " add link" : " delete link");
    }
  }
  TRACE("ERROR: unknown edit command " + command.toText() + ", nothing done");
  return way + " error";
}

// The result is a list because several blocks may share an id. It holds its own pointers, so a
// caller may clean blocks up, and so change the register, while walking it.
std::vector<logic::NodePtr> BehaviorHistory::blocksWithId(const std::string& id) const {
  std::vector<logic::NodePtr> found;
  if (const auto owner = component())
    for (const auto& node : owner->nodes)
      if (!node->get_cleaned() && node->get_id() == id) found.push_back(node);
  return found;
}

void BehaviorHistory::removeById(const Dynamic& records) {
  const auto owner = component();
  if (!owner) return;
  // The ids are gathered first, so the blocks are walked once however many records there are.
  // Records without an id are passed over.
  std::unordered_map<std::string, bool> ids;
  for (std::size_t i = 0; i < records.length(); ++i)
    if (const auto id = historyIdOf(records.at(i))) ids[*id] = true;
  // A bundle's clean-up takes its contents along: walk a copy and pass over what is gone already.
  for (const auto& node : owner->nodes.snapshot()) {
    if (node->get_cleaned() || !ids.count(node->get_id())) continue;
    // Called while the block is still whole, before its clean-up.
    logic::GraphHooks::editor().resetProps(*node);
    node->cleanup();
  }
}

// Puts a record's settings onto each live block with its id, for undo and redo of settings and for
// a bundle made again. Settings go first, then the position, then the ports, which depend on the
// settings.
void BehaviorHistory::writeBack(const Dynamic& record) {
  const auto id = historyIdOf(record);
  if (!id) {
    TRACE("ERROR: settings record without an id, nothing written:" + historyJson(record));
    return;
  }
  for (const auto& node : blocksWithId(*id)) {
    const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node);
    // Read before the loop, which may change the flag; the comparison near the end needs the old
    // value.
    const bool wasMenuItem = bundle && bundle->isMenuItem;
    const auto& table = node->properties();
    for (const auto& key : record.fields()) {
      if (historyPlacementKey(key)) continue;
      // A record may carry keys the block has no writable setting for. They are traced and
      // skipped, and the remaining keys are still written.
      if (!table.writable(key)) {
        TRACE("no setting " + key + " on " + node->toString() + " - skipped");
        continue;
      }
      // Each key has its own try, so a value that cannot be converted costs that one setting and
      // not the rest of the record.
      try {
        // A mailbox is found by its name: renamed through the block, it leaves the old name's list for the new.
        if (auto* box = dynamic_cast<logic::components::Mailbox*>(node.get()); box && key == "msg")
          box->updateMessage(platform::dynamic::fromDynamic<std::optional<std::string>>(record.field(key)));
        else
          table.set(*node, key, record.field(key));
      } catch (const std::exception& e) {
        TRACE("ERROR: setting " + key + " of " + node->toString() + " not written back: " + e.what());
      }
    }
    // A record with only one coordinate moves the block along that axis; the other is filled in
    // from where the block stands.
    if (record.hasField("x") || record.hasField("y"))
      node->moveTo(record.hasField("x") ? record.field("x").toNumber() : node->evalPos.x,
                   record.hasField("y") ? record.field("y").toNumber() : node->evalPos.y);
    historyPlaceComponent(*node, record);
    // The record keeps a gate's operation by its name, and leaves out a message's targets when it has none: both
    // blocks read their record back whole.
    if (dynamic_cast<logic::logic::Gate*>(node.get()) || dynamic_cast<logic::components::Message*>(node.get()))
      node->serializable(record, {});
    // Done once, with all settings in place. The port counts in the record were passed over above
    // because this step settles the ports.
    node->syncState();
    // The palette's library follows a bundle's place in it.
    if (bundle && bundle->isMenuItem != wasMenuItem) bundle->updateLibrary();
    logic::GraphHooks::editor().resetProps(*node);
  }
}

void BehaviorHistory::setPositions(const Dynamic& positions) {
  // One walk over the class's blocks into a list sorted by id (blocks sharing an id keep their order), not
  // one walk per position nor a table of small lists: a move of many blocks undoes within a frame.
  using HistoryBlockById = std::pair<std::string_view, logic::NodePtr>;
  // The keys are views and not copies, so the blocks' id texts must stay in place until the last
  // lookup below is done.
  std::vector<HistoryBlockById> byId;
  if (const auto owner = component()) {
    byId.reserve(owner->nodes.size());
    for (const auto& node : owner->nodes)
      if (!node->get_cleaned()) byId.emplace_back(node->get_id(), node);
  }
  const auto idLess = [](const HistoryBlockById& a, const HistoryBlockById& b) { return a.first < b.first; };
  std::stable_sort(byId.begin(), byId.end(), idLess);
  std::vector<logic::NodePtr> moved;
  moved.reserve(positions.length());
  for (std::size_t i = 0; i < positions.length(); ++i) {
    const Dynamic at = positions.at(i);
    const auto id = historyIdOf(at);
    if (!id) continue;
    const double x = at.field("x").toNumber(), y = at.field("y").toNumber();
    // A position that is not finite is left out by itself; the other blocks still move.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      TRACE("ERROR: position " + historyJson(at) + " is no place on the canvas - skipped");
      continue;
    }
    // The probe's null pointer is never followed, as idLess looks at the ids alone. In a list
    // sorted as a, b, b, c a search for b gives the two in the middle, and both blocks move.
    const auto [from, to] = std::equal_range(byId.begin(), byId.end(), HistoryBlockById{*id, nullptr}, idLess);
    for (auto it = from; it != to; ++it) {
      const auto& node = it->second;
      node->moveTo(x, y);
      logic::GraphHooks::editor().resetProps(*node);
      moved.push_back(node);
    }
  }
  // Waits until all blocks stand at their new positions. Sorting inside the loop would compare
  // targets that have moved with others that are still to move.
  for (const auto& node : moved) historyResortAround(*node);
  // Once for the whole move, and not at all when no position found a block.
  if (const auto cls = entityClass.lock(); cls && !moved.empty()) cls->sortTriggers();
}

void BehaviorHistory::ungroup(const Dynamic& record) {
  const auto id = historyIdOf(record.field("nodes").at(0));
  if (id) {
    for (const auto& node : blocksWithId(*id)) {
      const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node);
      if (!bundle) continue;
      // The contents must leave first, because cleaning the bundle up would take along whatever it
      // still holds.
      bundle->removeAllNodes();
      bundle->cleanup();
    }
  }
  // The crossing links go back together: each then takes its own place among the others.
  const Dynamic links = record.field("links");
  // Links whose ports are not found come back null and are left out; the others are still put
  // back.
  std::vector<logic::LinkPtr> rebuilt;
  for (std::size_t i = 0; i < links.length(); ++i)
    if (auto link = joinLink(links.at(i))) rebuilt.push_back(std::move(link));
  if (const auto owner = component()) owner->links.restorePlaces(rebuilt);
}

// Bundles the same live blocks again instead of building them from records, which is why "prev"
// needs to hold only their ids. An id that finds no block is passed over silently, and the bundle
// is made of those that are left.
void BehaviorHistory::regroup(const Dynamic& record) {
  const Dynamic bundleRecord = record.field("nodes").at(0);
  const Dynamic ids = record.field("prev");
  std::vector<logic::NodePtr> blocks;
  for (std::size_t i = 0; i < ids.length(); ++i)
    for (const auto& node : blocksWithId(ids.at(i).toText())) blocks.push_back(node);
  const auto focus = logic::GraphHooks::editor().inFocus();
  if (!focus || blocks.empty()) {
    TRACE("ERROR: nothing to bundle again (" + std::to_string(blocks.size()) + " blocks, " +
          (focus ? "a" : "no") + " level on screen) - skipped");
    return;
  }
  Dynamic replaced = Dynamic::list();
  // The bundle gets its old id again, since other records in the history name it by that id and
  // its remembered place is kept under it.
  const auto id = historyIdOf(bundleRecord);
  const auto bundle = logic::GraphHooks::editor().bundle(focus, blocks, replaced, id);
  if (!bundle) return;
  if (const auto owner = component()) owner->nodes.restorePlaces({bundle});
  // The settings come last, written to the bundle as it is found in the register under that id.
  writeBack(bundleRecord);
}

// Works in passes: make and register all blocks, put them at their old places, bind the bundles'
// serving blocks to ports, then join the links. The passes can't be merged, because a serving
// block may come before its bundle in the list, and a link needs both its ends.
void BehaviorHistory::addBehaviorsFromJSON(const Dynamic& nodes, const Dynamic& links) {
  const auto cls = entityClass.lock();
  const auto owner = component();
  if (!cls || !owner) return;
  if (!nodes.isNull() && !nodes.isList()) TRACE("ERROR: block records are no list:" + historyJson(nodes));
  // Ids made during this call are added too, so a record that is listed twice is built once.
  std::unordered_map<std::string, bool> taken;
  for (const auto& node : owner->nodes)
    if (!node->get_cleaned()) taken[node->get_id()] = true;
  std::vector<logic::NodePtr> rebuilt;
  for (std::size_t i = 0; i < nodes.length(); ++i) {
    const Dynamic record = nodes.at(i);
    const Dynamic type = record.field("behaviorType");
    if (!type.isText() || type.asText().empty()) {
      TRACE("ERROR: block record names no block class, not rebuilt:" + historyJson(record));
      continue;
    }
    const std::string behaviorType = type.asText();
    TRACE("Create new node type:" + behaviorType);
    const auto id = historyIdOf(record);
    if (id && taken.count(*id)) {
      TRACE("ERROR: the class holds a block " + *id + " already; its record is not rebuilt twice");
      continue;
    }
    const auto node = logic::Node::create(behaviorType, cls, record);
    if (!node) {
      TRACE("ERROR: no block class " + behaviorType + ", record not rebuilt:" + historyJson(record));
      continue;
    }
    node->behaviorType = behaviorType;
    // Set before the block enters the register: remembered places are kept by block id, and later
    // history records look for the same one.
    if (id) node->set_id(*id);
    taken[node->get_id()] = true;
    rebuilt.push_back(node);
    if (const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node)) bundle->initGroup();
    owner->nodes.insert(node);
    // Just appended here; the sort after the loop brings all new triggers into order in one go.
    if (node->isTrigger) cls->triggers.push_back(node);
  }
  owner->nodes.restorePlaces(rebuilt);
  cls->sortTriggers();

  // Filled from the whole register and not only from the rebuilt blocks, because the other end of
  // a link may be on a block that never left.
  std::unordered_map<std::string, logic::PortPtr> inputs, outputs;
  for (const auto& node : owner->nodes) {
    for (const auto& port : node->inputs) inputs[port->get_id()] = port;
    for (const auto& port : node->outputs) outputs[port->get_id()] = port;
  }

  auto& editor = logic::GraphHooks::editor();
  for (const auto& node : rebuilt) {
    const auto input = std::dynamic_pointer_cast<logic::NodeGroupInput>(node);
    const auto output = std::dynamic_pointer_cast<logic::NodeGroupOutput>(node);
    const auto level = node->get_graph();
    if (!level) {
      node->addToGraph(true);
      // A bundle's serving blocks are left out here and drawn at the end of the loop, once they
      // have a port and a label.
      if (!input && !output) editor.draw(*node);
    } else if (!level->nodes.contains(node)) {
      // The check keeps a block that its level already holds from being added a second time.
      level->addNode(node);
    }
    if (!input && !output) continue;
    const auto bundle = logic::NodeGroup::byId(node->get_group());
    if (!bundle) {
      TRACE("ERROR: no bundle " + node->get_group().value_or("null") + " for " + node->toString() + " - left unbound");
      continue;
    }
    if (input) {
      // The bundle's port that served the block still stands when the bundle was rebuilt with it.
      auto port = bundle->inputById(input->portId);
      // A port that has a serving block already stays with it, and this block gets a new one. Its
      // portId changes with that, and boundPortOf passes the new id on to the links.
      if (!port || port->get_nodeGroupInput()) {
        input->portId = bundle->addInput(input);
        port = bundle->inputById(input->portId);
      }
      if (!port) {
        TRACE("WARNING: No port found for input id:" + input->portId);
      } else {
        port->set_nodeGroupInput(input);
        // The port may be newer than the map, which was filled before this loop. Without this
        // entry the link pass would not find it.
        inputs[port->get_id()] = port;
        TRACE("SET TAG:" + input->get_tag().value_or("null"));
        port->name = input->get_tag();
        input->updateGroupLabel();
        port->dataType = input->get_dataType();
        port->showType();
      }
    } else {
      auto port = bundle->outputById(output->portId);
      // addOutput hands back the port itself where addInput gives an id, so here the block's
      // portId is taken from the port afterwards.
      if (!port || port->get_nodeGroupOutput()) port = bundle->addOutput();
      if (!port) {
        TRACE("WARNING: No port found for output id:" + output->portId);
      } else {
        output->portId = port->get_id();
        output->set_outputPort(port);
        port->nodeGroupOutput = output;
        // Entered for the link pass, as on the input side.
        outputs[port->get_id()] = port;
        TRACE("SET TAG:" + output->get_tag().value_or("null"));
        port->name = output->get_tag();
        output->updateGroupLabel();
        port->dataType = output->get_dataType();
        port->showType();
      }
    }
    editor.draw(*node);
  }

  // Looks only among the rebuilt blocks. A serving block that never left still has its port, so
  // for it the answer is none and the port id in the link's record stands.
  const auto boundPortOf = [&rebuilt](const Dynamic& blockId) -> std::optional<std::string> {
    const std::string id = blockId.toText();
    for (const auto& node : rebuilt) {
      if (node->get_id() != id) continue;
      if (const auto in = std::dynamic_pointer_cast<logic::NodeGroupInput>(node)) return in->portId;
      if (const auto out = std::dynamic_pointer_cast<logic::NodeGroupOutput>(node)) return out->portId;
    }
    return std::nullopt;
  };
  std::vector<logic::LinkPtr> made;
  for (std::size_t i = 0; i < links.length(); ++i) {
    const Dynamic record = links.at(i);
    // A link of a bundle port follows the port its re-created serving block was given.
    if (record.hasField("ngiId"))
      if (const auto portId = boundPortOf(record.field("ngiId"))) record.setField("input_id", *portId);
    if (record.hasField("ngoId"))
      if (const auto portId = boundPortOf(record.field("ngoId"))) record.setField("output_id", *portId);
    // Read after the two corrections above. If a record names input p1 and serving block b7, and
    // b7 was bound to p4, the link goes to p4.
    const auto in = inputs.find(record.field("input_id").toText());
    const auto out = outputs.find(record.field("output_id").toText());
    // connect takes the output port first. A port that was not found goes in as null, and an empty
    // result skips this one link.
    const auto link = logic::Link::connect(out == outputs.end() ? nullptr : out->second,
                                           in == inputs.end() ? nullptr : in->second);
    if (!link) {
      TRACE("[ERROR] failed to create link, clean up");
      continue;
    }
    made.push_back(link);
  }
  // Passed in one call so that links which left together are sorted out against each other.
  owner->links.restorePlaces(made);
}

void BehaviorHistory::buildLink(const Dynamic& record) {
  if (const auto link = joinLink(record))
    if (const auto owner = component()) owner->links.restorePlaces({link});
}

// Finds both ports by id and connects them, but leaves the link where connect puts it. The callers
// restore the places, since only they know which links belong together.
logic::LinkPtr BehaviorHistory::joinLink(const Dynamic& record) {
  const auto owner = component();
  if (!owner) return nullptr;
  const std::string inputId = record.field("input_id").toText();
  const std::string outputId = record.field("output_id").toText();
  logic::PortPtr input, output;
  logic::GraphPtr level;
  // The walk doesn't stop at a match: should two ports share an id, the last one is used, while
  // the level comes from the first block with the input.
  for (const auto& node : owner->nodes) {
    for (const auto& port : node->inputs)
      if (port->get_id() == inputId) {
        if (!input) level = node->get_graph();
        input = port;
      }
    for (const auto& port : node->outputs)
      if (port->get_id() == outputId) output = port;
  }
  TRACE("REBUILD LINK:" + historyJson(record) + " WB:" + (level ? level->name : std::string("null")));
  if (!input || !output) {
    TRACE("error! cannot find ports to connect new link!");
    return nullptr;
  }
  // Joined already (an edit that was not recorded made the link again): a second link would deliver twice.
  const auto link = logic::Link::connect(output, input);
  if (!link) {
    TRACE("link " + outputId + " -> " + inputId + " not rebuilt");
    return nullptr;
  }
  // The level is the one that holds the input's block. Without a level the link is still made and
  // returned, just not drawn.
  if (level) logic::GraphHooks::editor().renderLinks(*level, true);
  return link;
}

// Goes by the two port ids and not by the link object, which may have been rebuilt since the
// record was made. If no link matches, nothing changes.
void BehaviorHistory::removeLink(const Dynamic& record) {
  const auto owner = component();
  if (!owner) return;
  const std::string inputId = record.field("input_id").toText();
  const std::string outputId = record.field("output_id").toText();
  for (const auto& node : owner->nodes.snapshot()) {
    for (const auto& port : node->outputs) {
      if (port->get_id() != outputId) continue;
      // A copy, so that the clean-up may take the link out of the port's list during the walk; it
      // also keeps the link alive until its turn is over.
      for (const auto& link : std::vector<logic::LinkPtr>(port->links)) {
        if (!link->input || link->input->get_id() != inputId) continue;
        TRACE("Found link to remove!");
        link->cleanup();
        redrawFocus();
      }
    }
  }
}

// Concerns only the picture: with no level in focus nothing is drawn, and the change to the graph
// stands all the same.
void BehaviorHistory::redrawFocus() const {
  if (const auto focus = logic::GraphHooks::editor().inFocus()) logic::GraphHooks::editor().renderLinks(*focus, true);
}

void BehaviorHistory::dumpHistory() const {
  TRACE("-- Behavior History --");
  // Newest first, so the first histIdx lines are the edits that are undone at the moment.
  for (const auto& record : history) TRACE(historyJson(record));
}

}  // namespace model
