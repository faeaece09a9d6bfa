// Decoding a behaviour document into live blocks, ports, links and bundles of one entity class: a stored graph
// keeps its ids; a paste, a library bundle and every legacy document are re-keyed (fresh block ids, and every
// reference to the old ids translated). Bad records are traced and skipped; the rest of the document stays.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Limits.hpp"
#include "base/UUID.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace core {

using logic::NodeGroup;
using logic::NodePtr;
using logic::PortPtr;
using platform::Dynamic;

namespace {

using IdMap = std::unordered_map<std::string, std::string>;
using PortMap = std::unordered_map<std::string, PortPtr>;

// Older documents name the HUD blocks after their former package.
std::string renamedType(const std::string& type) {
  static const std::pair<const char*, const char*> kRenames[] = {
      {"logic.ui::Label", "logic.hud::Label"}, {"logic.ui.Label", "logic.hud::Label"},
      {"logic.ui::Alert", "logic.hud::Alert"}, {"logic.ui.Alert", "logic.hud::Alert"},
      {"logic.ui::Bar", "logic.hud::Bar"},     {"logic.ui.Bar", "logic.hud::Bar"}};
  for (const auto& [from, to] : kRenames)
    if (type == from) return to;
  return type;
}

std::string dotted(std::string type) {
  for (std::size_t at = type.find("::"); at != std::string::npos; at = type.find("::", at + 1)) type.replace(at, 2, ".");
  return type;
}

std::string lookupText(const IdMap& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? std::string("null") : it->second;
}

PortPtr lookupPort(const PortMap& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

// A port count of a record, read through its text as the stored documents were; none reads as 0.
std::int32_t countOf(const Dynamic& record, const char* key) {
  return std::max(0, platform::system::num::parseInt(record.field(key).toText()).value_or(0));
}

// Whether putting `node` into `bundle` would make a bundle hold itself (directly or through its holders).
bool wouldNestInItself(const NodeGroup& bundle, const logic::Node& node) {
  const auto& all = NodeGroup::get_all();
  const logic::Node* at = &bundle;
  for (std::size_t steps = 0; at && steps <= all.size(); ++steps) {
    if (at == &node) return true;
    const auto& group = at->get_group();
    const auto it = group ? all.find(*group) : all.end();
    at = it == all.end() ? nullptr : it->second.get();
  }
  return at != nullptr;  // a loop among the holders themselves
}

// The block's ports of one side under their final ids. Legacy records name each port by a stored id, re-keyed
// ones by the block's new id. Counts beyond the ports built and stored ids missing from a short legacy list
// are traced and skipped.
void mapPorts(const logic::Node& node, const Dynamic& record, bool input, bool legacy, bool rekey, PortMap& into) {
  const auto& ports = input ? node.inputs : node.outputs;
  const char* const countKey = input ? "inputCount" : "outputCount";
  const char* const listKey = input ? "inputs" : "outputs";
  const std::int32_t count = countOf(record, countKey);
  const Dynamic stored = record.field(listKey);
  for (std::int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (at >= ports.size()) {
      TRACE("ERROR: " + node.toString() + " counts " + std::to_string(count) + " " + listKey + " but has " +
            std::to_string(ports.size()) + "; the rest are skipped");
      break;
    }
    const PortPtr& port = ports[at];
    if (legacy) {
      const Dynamic id = stored.at(at).field("id");
      if (id.isNull())
        TRACE("ERROR: legacy record of " + node.toString() + " has no stored id for " + listKey + " " +
              std::to_string(i));
      else
        port->set_id(id.toText());
    }
    if (rekey) port->updateId(node.get_id(), port->index);
    into[port->get_id()] = port;
  }
}

}  // namespace

// What one decode carries from step to step.
struct EntityClass::BehaviorDecode {
  bool rekey = false;
  bool legacy = false;
  std::shared_ptr<EntityClass> self;
  std::shared_ptr<model::BehaviorComponent> component;
  Dynamic nodes;
  Dynamic links;
  Dynamic v;
  PortMap inputPorts, outputPorts;
  IdMap blockIds, portIds;
  std::vector<NodePtr> decoded, rekeyed, refused;
  std::vector<std::string> newBundleIds;
  Dynamic linkRecords = Dynamic::list();
  // Where a decode spread over calls stands: the step, the step's records and the next of them.
  enum class Step { blocks, triggers, regroup, links, places, finish, release, done } step = Step::blocks;
  std::size_t count = 0, next = 0;
  bool stepBegun = false;
  std::size_t recordsDone = 0, recordsTotal = 0;  // blocks, links and places, for the loading screen
  std::size_t blockRecords = 0;                   // block records within the limit
  std::size_t unmatched = 0;  // links to ports the graph does not have
  std::string firstUnmatched;

  // Up to `budget` more records of the current step, from `next`; false once the step has none left.
  template <typename Fn>
  bool eachRecord(std::size_t& budget, Fn&& fn) {
    for (; next < count && budget > 0; ++next, --budget, ++recordsDone) fn(next);
    if (next < count) return true;
    next = 0;
    count = 0;
    stepBegun = false;
    return false;
  }
};

std::optional<std::string> EntityClass::addBehaviorsFromJSON(const Dynamic& data, bool rekey, bool isPaste) {
  BehaviorDecode decode;
  if (auto error = beginBehaviorDecode(decode, data, rekey, isPaste)) return error;
  continueBehaviorDecode(decode, SIZE_MAX);
  return std::nullopt;
}

std::optional<std::string> EntityClass::beginBehaviorDecode(BehaviorDecode& decode, const Dynamic& data, bool rekey,
                                                            bool isPaste) {
  // A paste is always re-keyed: its blocks may already be on the canvas under their stored ids.
  decode.rekey = rekey || isPaste;
  decode.self = std::static_pointer_cast<EntityClass>(shared_from_this());
  decode.step = BehaviorDecode::Step::done;
  if (!readBehaviorGraph(decode, data)) return std::string("unreadable behaviour document");
  if (skipEmptyBehaviors(decode)) return std::nullopt;
  prepareBehaviorComponent(decode, data);
  upgradeLegacyBehaviors(decode);
  decode.step = BehaviorDecode::Step::blocks;
  const auto blocks = std::min<std::size_t>(decode.nodes.length(), static_cast<std::size_t>(limits::GRAPH_BLOCKS.max));
  const auto links = std::min<std::size_t>(decode.links.length(), static_cast<std::size_t>(limits::GRAPH_LINKS.max));
  decode.blockRecords = blocks;
  decode.recordsTotal = 2 * blocks + links;
  return std::nullopt;
}

bool EntityClass::continueBehaviorDecode(BehaviorDecode& decode, std::size_t budget) {
  using Step = BehaviorDecode::Step;
  while (decode.step != Step::done && budget > 0) {
    switch (decode.step) {
      case Step::blocks:
        if (!decodeBlocks(decode, budget)) decode.step = Step::triggers;
        break;
      case Step::triggers:  // F
        sortTriggers();
        decode.step = Step::regroup;
        break;
      case Step::regroup:
        regroupRekeyedBlocks(decode);
        decode.step = Step::links;
        break;
      case Step::links:
        if (!decodeLinks(decode, budget)) decode.step = Step::places;
        break;
      case Step::places:
        if (!placeDecodedBlocks(decode, budget)) decode.step = Step::finish;
        break;
      case Step::finish:
        dropRefusedBlocks(decode);
        recordDecodedEdit(decode);
        decode.step = Step::release;
        break;
      case Step::release:
        if (!releaseDecode(decode, budget)) decode.step = Step::done;
        break;
      case Step::done:
        break;
    }
  }
  return decode.step != Step::done;
}

bool EntityClass::startBehaviorBuild(const Dynamic& data) {
  auto decode = std::make_shared<BehaviorDecode>();
  if (beginBehaviorDecode(*decode, data, false, false) || decode->step == BehaviorDecode::Step::done) return false;
  behaviorBuild_ = std::move(decode);
  return true;
}

std::pair<std::size_t, std::size_t> EntityClass::behaviorBuildProgress() const {
  if (!behaviorBuild_) return {0, 0};
  return {behaviorBuild_->recordsDone, behaviorBuild_->recordsTotal};
}

// A. The graph: wrapped as {"data": {"behavior": …}}, else (older callers) bare.
bool EntityClass::readBehaviorGraph(BehaviorDecode& decode, const Dynamic& data) {
  Dynamic graph = data.field("data").field("behavior");
  if (!graph.isObject()) {
    TRACE("Error: bad json in behavior (possibly legacy JSON)");
    graph = data.field("behavior");
    if (!graph.isObject() || !graph.hasField("nodes")) {
      TRACE("incoming JSON unparsable :(");
      return false;
    }
    TRACE("Found legacy JSON, fixing...");
  }
  decode.nodes = graph.field("nodes");
  decode.links = graph.field("links");
  decode.v = graph.field("v");
  return true;
}

// B. Nothing to add (anything but a list counts as empty).
bool EntityClass::skipEmptyBehaviors(const BehaviorDecode& decode) {
  if (decode.nodes.length() != 0 || decode.links.length() != 0) return false;
  TRACE("skip behaviors for empty JSON in " + get_name());
  if (!decode.rekey) {
    TRACE("wipe BehaviorComponent...");
    behaviorComponent = nullptr;
  }
  return true;
}

// C. The component, and the stored record's id and version.
void EntityClass::prepareBehaviorComponent(BehaviorDecode& decode, const Dynamic& data) {
  if (!behaviorComponent) {
    behaviors();
    dispatchEvent(std::make_shared<events::EntityClassEvent>(events::EntityClassEvent::BEHAVIORS_ADDED));
  }
  decode.component = behaviorComponent;
  if (!decode.rekey) {
    decode.component->id = data.field("id").toInt();
    decode.component->version = data.field("version").toInt();
  }
  TRACE("Behaviors loading from JSON. version " + std::to_string(decode.component->version) +
        " id:" + std::to_string(decode.component->id));
  TRACE("schema version -> " + decode.v.toText());
}

// D. Legacy documents are upgraded, which re-keys them.
void EntityClass::upgradeLegacyBehaviors(BehaviorDecode& decode) {
  decode.legacy = !(decode.v.isText() && decode.v.asText() == model::BehaviorComponent::BEHAVIOR_VERSION);
  if (decode.legacy) {
    TRACE("*** upgrade behaviors to schema v2 ***");
    decode.rekey = true;
  }
}

// E. Blocks.
bool EntityClass::decodeBlocks(BehaviorDecode& decode, std::size_t& budget) {
  const bool rekey = decode.rekey;
  if (!decode.stepBegun) {
    decode.stepBegun = true;
    std::size_t count = decode.nodes.length();
    // A big graph takes a while: say so before the block-by-block lines.
    TRACE("decoding " + std::to_string(count) + " blocks and " + std::to_string(decode.links.length()) +
          " links for " + get_name());
    // Records beyond the limit are not made into blocks.
    if (!limits::within(limits::GRAPH_BLOCKS, static_cast<std::int64_t>(count), graphSource() + " nodes"))
      count = static_cast<std::size_t>(limits::GRAPH_BLOCKS.max);
    decode.count = count;
    decode.decoded.reserve(count);
    // Room for a few ports a block up front: growing a big map rehashes it all in one frame.
    decode.inputPorts.reserve(4 * count);
    decode.outputPorts.reserve(2 * count);
  }
  return decode.eachRecord(budget, [&](std::size_t r) {
    const Dynamic record = decode.nodes.at(r);
    const Dynamic typeValue = record.field("behaviorType");
    if (typeValue.isNull()) {
      // Stopping here would leave the earlier blocks without links or places: skip this record only.
      TRACE("ERROR: null behavior type found, nothing we can do - skipping record " + std::to_string(r) + ":" +
            record.toText());
      return;
    }
    const std::string type = dotted(renamedType(typeValue.toText()));
    if (uiGlobalLayer && std::find(logic::NodeGroupLibrary::gameLayerOnly.begin(),
                                   logic::NodeGroupLibrary::gameLayerOnly.end(),
                                   type) != logic::NodeGroupLibrary::gameLayerOnly.end()) {
      TRACE("ERROR - cannot add node to UI object:" + type);
      return;
    }
    TRACE("Create new node type:" + type);
    const NodePtr node = logic::Node::create(type, decode.self, record);
    if (!node) {
      TRACE("ERROR: no block class " + type + ", record " + std::to_string(r) + " skipped");
      return;
    }
    node->behaviorType = type;
    // The constructor took the record's id already (a fresh one for none), and its ports are named after it.
    decode.decoded.push_back(node);
    const auto bundle = std::dynamic_pointer_cast<NodeGroup>(node);

    if (rekey) {
      decode.rekeyed.push_back(node);
      const std::string storedId = node->get_id();
      const std::string newId = node->set_id(util::UUID::uuid());
      if (bundle) decode.newBundleIds.push_back(newId);
      decode.blockIds[storedId] = newId;
      for (const auto* side : {&node->inputs, &node->outputs}) {
        for (const auto& port : *side) {
          const std::string before = port->get_id();
          decode.portIds[before] = port->updateId(newId, port->index);
        }
      }
    }

    if (bundle) {
      bundle->initGroup();
      if (!rekey && bundle->isMenuItem) bundle->updateLibrary();
    }
    decode.component->nodes.insert(node);
    if (node->isTrigger) triggers.push_back(node);

    mapPorts(*node, record, true, decode.legacy, rekey, decode.inputPorts);
    mapPorts(*node, record, false, decode.legacy, rekey, decode.outputPorts);
  });
}

// G. Re-keyed blocks follow their bundles to the new ids, or into the bundle open in the editor.
void EntityClass::regroupRekeyedBlocks(BehaviorDecode& decode) {
  if (!decode.rekey) return;
  const auto focus = logic::GraphHooks::editor().inFocus();
  for (const auto& node : decode.rekeyed) {
    const auto& group = node->get_group();
    if (!NodeGroup::emptyGroupId(group)) {
      const auto it = decode.blockIds.find(*group);
      node->set_group(it == decode.blockIds.end() ? std::nullopt : std::optional<std::string>(it->second));
      if (NodeGroup::exists(node->get_group())) {
        const auto holder = NodeGroup::byId(node->get_group());
        if (wouldNestInItself(*holder, *node)) {
          TRACE("ERROR: " + node->toString() + " cannot go inside itself; left at the top level");
          node->set_group(std::nullopt);
        } else {
          holder->addNode(node);
        }
      }
    }
    if (const auto bundle = std::dynamic_pointer_cast<NodeGroup>(node)) bundle->isMenuItem = false;
    if (focus && !focus->groupId.empty()) {
      const auto& now = node->get_group();
      if (NodeGroup::emptyGroupId(now) ||
          std::find(decode.newBundleIds.begin(), decode.newBundleIds.end(), *now) == decode.newBundleIds.end())
        node->set_group(focus->groupId);
    }
  }
}

// H. Links, through the port maps (and the old-to-new port ids of a re-keyed document).
bool EntityClass::decodeLinks(BehaviorDecode& decode, std::size_t& budget) {
  if (!decode.stepBegun) {
    decode.stepBegun = true;
    std::size_t count = decode.links.length();
    // Records beyond the limit are not looked up; a link to nowhere is traced once for the graph, not per record.
    if (!limits::within(limits::GRAPH_LINKS, static_cast<std::int64_t>(count), graphSource() + " links")) {
      count = static_cast<std::size_t>(limits::GRAPH_LINKS.max);
      limits::cutList(limits::GRAPH_LINKS, decode.links);
    }
    decode.count = count;
  }
  const auto missing = [&](const std::string& what) {
    if (decode.unmatched++ == 0) decode.firstUnmatched = what;
  };
  if (decode.eachRecord(budget, [&](std::size_t r) {
        const Dynamic record = decode.links.at(r);
        const std::string inId = record.field("input_id").toText();
        const std::string outId = record.field("output_id").toText();
        const std::string inNew = lookupText(decode.portIds, inId);
        const std::string outNew = lookupText(decode.portIds, outId);
        if (!decode.inputPorts.count(inId) && !decode.inputPorts.count(inNew)) {
          missing("ERROR: missing cache entry for input id:" + inId + " -> " + inNew);
          return;
        }
        if (!decode.outputPorts.count(outId) && !decode.outputPorts.count(outNew)) {
          missing("ERROR: missing cache entry for output id:" + outId + " -> " + outNew);
          return;
        }
        const PortPtr input = lookupPort(decode.inputPorts, decode.rekey ? inNew : inId);
        const PortPtr output = lookupPort(decode.outputPorts, decode.rekey ? outNew : outId);
        const auto link = input && output ? logic::Link::connect(output, input) : nullptr;
        if (!link) {
          TRACE("[ERROR] failed to create link, clean up");
          return;
        }
        if (decode.rekey) decode.linkRecords.push(link->data());
      }))
    return true;
  if (decode.unmatched == 1) TRACE(decode.firstUnmatched);
  if (decode.unmatched > 1)
    TRACE(decode.firstUnmatched + " (and " + std::to_string(decode.unmatched - 1) + " more links of " +
          graphSource() + " to ports it does not have)");
  return false;
}

std::string EntityClass::graphSource() const {
  return behaviorRestClient ? behaviorRestClient->source("for_entity_class") : describe() + " behaviour graph";
}

// I. Places on the graph's levels, library entries, and the bundle ports' serving blocks.
bool EntityClass::placeDecodedBlocks(BehaviorDecode& decode, std::size_t& budget) {
  const bool rekey = decode.rekey;
  auto& editor = logic::GraphHooks::editor();
  const auto focus = editor.inFocus();
  const bool topLevelInFocus = !focus || focus->groupId.empty();
  if (!decode.stepBegun) {
    decode.stepBegun = true;
    decode.count = decode.decoded.size();
    // Records skipped above have no block to place: their share is done.
    decode.recordsDone += decode.blockRecords - std::min(decode.blockRecords, decode.count);
  }
  return decode.eachRecord(budget, [&](std::size_t r) {
    const auto& node = decode.decoded[r];
    if (node->get_cleaned()) return;
    if (!node->get_graph()) {
      node->addToGraph(false);
      if (rekey) editor.draw(*node);
    }
    if (const auto bundle = std::dynamic_pointer_cast<NodeGroup>(node); bundle && bundle->isMenuItem)
      logic::NodeGroupLibrary::insert(bundle, uiGlobalLayer, bgGlobalLayer);

    const auto input = std::dynamic_pointer_cast<logic::NodeGroupInput>(node);
    const auto output = std::dynamic_pointer_cast<logic::NodeGroupOutput>(node);
    if (!input && !output) return;
    if (NodeGroup::emptyGroupId(node->get_group()) && topLevelInFocus) {
      TRACE(input ? "WARNING: CANNOT ADD INPUT OUTSIDE OF NODE GROUP" : "WARNING: CANNOT ADD OUTPUT OUTSIDE OF NODE GROUP");
      decode.refused.push_back(node);
      return;
    }
    const auto bundle = NodeGroup::exists(node->get_group()) ? NodeGroup::byId(node->get_group()) : nullptr;
    if (!bundle) {
      TRACE("ERROR: no bundle " + node->get_group().value_or("null") + " for " + node->toString() + "; removed");
      decode.refused.push_back(node);
      return;
    }
    if (input) {
      if (rekey) {
        input->remapPortId(bundle->get_id());
        bundle->mergeInput(input);
      }
      const auto port = bundle->inputById(input->portId);
      if (!port) {
        TRACE("WARNING: No port found for input id:" + input->portId);
        return;
      }
      port->name = input->get_tag();
      port->set_nodeGroupInput(input);
      port->dataType = input->get_dataType();
      port->showType();
    } else {
      if (rekey) {
        output->remapPortId(bundle->get_id());
        bundle->mergeOutput(output);
      }
      const auto port = bundle->outputById(output->portId);
      if (!port) {
        TRACE("ERROR: unable to find port for output " + output->portId);
        return;
      }
      output->set_outputPort(port);
      port->nodeGroupOutput = output;
    }
  });
}

// L. A big graph's records and port maps take a while to free at once: they go a budget's worth a call.
bool EntityClass::releaseDecode(BehaviorDecode& decode, std::size_t& budget) {
  const auto drain = [&budget](auto& map) {
    for (; budget > 0 && !map.empty(); --budget) map.erase(map.begin());
    return map.empty();
  };
  if (!drain(decode.inputPorts) || !drain(decode.outputPorts) || !drain(decode.blockIds) || !drain(decode.portIds))
    return true;
  for (Dynamic* records : {&decode.nodes, &decode.links}) {
    const auto items = records->asList();
    // A list someone else holds as well is only let go.
    if (items && items.use_count() == 2) {
      const std::size_t cut = std::min(budget, items->size());
      items->resize(items->size() - cut);
      // Its storage shrinks with it: freeing it whole at the end would gather up every record freed before.
      items->shrink_to_fit();
      budget -= cut;
      if (!items->empty()) return true;
    }
    *records = Dynamic();
  }
  return false;
}

// J.
void EntityClass::dropRefusedBlocks(BehaviorDecode& decode) {
  for (const auto& node : decode.refused) node->cleanup();
}

// K. One undoable edit for everything a re-keyed decode added.
void EntityClass::recordDecodedEdit(const BehaviorDecode& decode) {
  if (!decode.rekey) return;
  const Dynamic records = Dynamic::list();
  for (const auto& node : decode.decoded)
    if (!node->get_cleaned()) records.push(node->data());
  decode.component->addUpdate(Dynamic::record({{"command", static_cast<std::int32_t>(model::BehaviorStateCommand::addNodes)},
                                               {"nodes", records},
                                               {"links", decode.linkRecords},
                                               {"props", nullptr},
                                               {"prev", nullptr}}));
}

}  // namespace core
