/*
 * Builds a block from its setup and an optional saved record, turns it back into a record, and
 * takes it out of its level, class and ports when it is removed. The constructor settles identity,
 * counts and texts before it builds the ports; block classes then name their extra properties
 * through `serializable`, and `data` later writes those same keys back through the same property
 * table. Whatever should be visible goes to the editor hooks, so the setters both store a value
 * and announce it. A file-level registry of weak references lets resets reach the blocks that
 * asked for them without keeping any alive.
 */
#include "logic/Node.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/RunState.hpp"
#include "base/UUID.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Style.hpp"

namespace logic {

using platform::Dynamic;
using Style = com::corvix::components::Style;

std::int32_t Node::FULL_WIDTH = 0;
const std::int32_t Node::colors[5] = {0x84A3B2, 0xBACFC3, 0xD9E0BC, 0xF0CE67, 0xE0A45E};
bool Node::livePaused = false;

namespace {

// Blocks with start or per-entity state, held weakly in registration order.
std::vector<std::weak_ptr<Node>> resetRegistry;

// The registry is emptied through `cleanupAll` so that surviving blocks also lose their registered
// flag. `FULL_WIDTH` stays 0 until the next block is constructed.
void resetNodeStatics() {
  Node::cleanupAll();
  Node::pendingContexts.clear();
  Node::livePaused = false;
  Node::FULL_WIDTH = 0;
}

const platform::system::ResetRegistration resetOfNode{"logic::Node", &resetNodeStatics};

// A port count read from a record: refused (traced) when it is no whole number in [0, kMaxPorts].
std::int32_t recordPortCount(const Node& node, const Dynamic& record, const char* key, std::int32_t own) {
  const Dynamic value = record.field(key);
  if (value.isNull()) return own;  // records of blocks with fixed ports may leave the counts out
  // Text is accepted as well as numbers; other kinds become NaN and fail the finite test below.
  // With `own` = 1, "3" gives 3, while 2.5 (its truncation is 2), -1 and 1001 are refused and give
  // 1.
  const double n = value.isText() ? value.toNumber() : (value.isNumber() ? value.asFloat() : NAN);
  if (!std::isfinite(n) || n < 0 || n > Node::kMaxPorts || n != std::trunc(n)) {
    TRACE("ERROR: refusing \"" + std::string(key) + "\" " + platform::dynamic::Json::stringify(value) +
          " in the record of " + node.toString() + "; using " + std::to_string(own));
    return own;
  }
  return static_cast<std::int32_t>(n);
}

double recordCoordinate(const Dynamic& record, const char* key) {
  // NaN and infinities become 0, so a damaged coordinate cannot spread through later position
  // arithmetic.
  const double v = record.field(key).toNumber();
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

Node::Node(const EntityClassPtr& entityClass_, const Dynamic& record, NodeSetup setup)
    : name(std::move(setup.name)),
      passIndices(std::move(setup.passIndices)),
      inputNames(std::move(setup.inputNames)),
      outputNames(std::move(setup.outputNames)),
      iconName(std::move(setup.iconName)) {
  FULL_WIDTH = 120;
  // Id, name and class are set before the record is read because `recordPortCount` prints the
  // block through `toString` when it refuses a count.
  Node::set_id(util::UUID::uuid());
  _group = "";
  entityClass = entityClass_;
  if (record.isObject()) {
    inputCount = recordPortCount(*this, record, "inputCount", setup.inputCount);
    outputCount = recordPortCount(*this, record, "outputCount", setup.outputCount);
    const Dynamic savedName = record.field("name");
    if (!savedName.isNull()) name = savedName.toText();
    evalPos.x = recordCoordinate(record, "x");
    evalPos.y = recordCoordinate(record, "y");
    // `set_id` swaps an empty or "0" id for a fresh one, so the block has a usable id whatever the
    // record says.
    Node::set_id(platform::dynamic::fromDynamic<std::optional<std::string>>(record.field("id")));
    set_group(platform::dynamic::fromDynamic<std::optional<std::string>>(record.field("group")));
    set_notes(platform::dynamic::fromDynamic<std::optional<std::string>>(record.field("notes")));
    // Read after `set_notes`, which may zero `n_o` when there are no notes; in this order the
    // saved value is the one that stays.
    n_o = record.field("n_o").toInt();
  } else {
    // Counts from a block class are clamped rather than refused: -1 becomes 0 and 1500 becomes
    // 1000.
    inputCount = std::clamp(setup.inputCount, 0, kMaxPorts);
    outputCount = std::clamp(setup.outputCount, 0, kMaxPorts);
    const auto focus = GraphHooks::editor().inFocus();
    set_group(focus ? focus->groupId : std::string());
  }
  // Comes last because it takes the counts settled above, whichever branch chose them.
  buildPorts(inputCount, outputCount, record, setup.inputTypes, setup.outputTypes);
  runWhenPaused = false;
}

Node::~Node() {
  // Links between this block's ports and others' would keep each other alive: drop them quietly, since
  // nobody may be told anything from a destructor.
  for (auto* side : {&inputs, &outputs}) {
    for (const auto& port : *side) {
      if (!port) continue;
      for (const auto& link : port->links) {
        if (!link) continue;
        const PortPtr& other = link->input == port ? link->output : link->input;
        // A link joining two ports of this block is not erased from the other list here; when
        // `other` is the port being walked, erasing would invalidate the running loop.
        if (other && other != port) {
          auto& list = other->links;
          list.erase(std::remove(list.begin(), list.end(), link), list.end());
        }
        // With both ends null the link counts as cleaned for whoever still holds it, and it no
        // longer keeps the ports alive.
        link->input = nullptr;
        link->output = nullptr;
      }
      port->links.clear();
      port->node = nullptr;
    }
  }
}

NodePtr Node::create(const std::string& behaviorType, const EntityClassPtr& entityClass,
                     const platform::Dynamic& record) {
  auto node = NodeRegistry::instance().create(behaviorType, entityClass, record);
  // A block class that set its own `behaviorType` while being constructed keeps it; only an empty
  // one takes the registered path.
  if (node && node->behaviorType.empty()) node->behaviorType = behaviorType;
  return node;
}

// --- accessors ---

bool Node::get_renderable() const { return GraphHooks::editor().drawn(*this); }

std::string Node::set_id(const std::optional<std::string>& id) {
  // Null, empty and "0" all mean "no id". The return value is the id really in use, which may
  // differ from the one passed in.
  if (!id || id->empty() || *id == "0")
    _id = util::UUID::uuid();
  else
    _id = *id;
  return _id;
}

bool Node::set_active(bool value) {
  TRACE(std::string(">> SET ACTIVE:") + (value ? "true" : "false"));
  return _active = value;
}

std::optional<std::string> Node::set_tag(const std::optional<std::string>& tag) {
  _tag = tag;
  // Null clears the stored tag but leaves the title as it is; an empty tag puts the block's name
  // back in white.
  if (!tag) return tag;
  if (tag->empty())
    showTitle(name, 0xFFFFFF);
  else
    showTitle(*tag, static_cast<std::uint32_t>(Style::ACTIVE));
  return tag;
}

void Node::showTitle(const std::string& text, std::optional<std::uint32_t> color) {
  GraphHooks::editor().showTitle(*this, text, color);
}

std::optional<std::string> Node::set_status(const std::optional<std::string>& text) {
  _status = text;
  // Clearing the status with null only changes the stored value; the editor is not told.
  if (text) GraphHooks::editor().showStatus(*this, *text);
  return text;
}

void Node::setStatusIfLive(const std::optional<std::string>& text) {
  // Outside live mode the text is not even stored, so `get_status` keeps its earlier value.
  if (RunState::live) set_status(text);
}

std::optional<std::string> Node::set_notes(const std::optional<std::string>& text) {
  // The editor is asked before `_notes` is tested, so it hears of every change; swapping the two
  // operands would skip it whenever there are notes.
  _notes = text;
  // An open notes bubble closes with its notes, and the saved record says so.
  if (GraphHooks::editor().notesChanged(*this) && !_notes) n_o = 0;
  return text;
}

std::optional<std::string> Node::set_group(const std::optional<std::string>& group) { return _group = group; }

// `resetAllForEntity` calls this on each registered block of the entity's class, so a block class
// that registers needs its own override to avoid the trace.
void Node::resetEntity(const EntityPtr&) { TRACE("ERROR! empty resetEntity called! - bad particle reset?"); }

std::string Node::toString() const {
  const auto cls = entityClass.lock();
  return "[Node:" + name + "] (" + _id + ") eclass:" + (cls ? cls->get_name() : std::string("null"));
}

// --- clean-up ---

void Node::cleanup(const Dynamic& nodeList, const Dynamic& linkList) {
  TRACE("NODE cleanup:" + toString());
  // Runs before anything is detached, so an overriding `reset` still sees the ports and the level.
  // It also runs on a repeated call, before the cleaned check returns, so overrides must cope with
  // a block that has no ports.
  reset(false);
  if (get_cleaned()) {
    TRACE("refusing to clean twice - skip.");
    return;
  }
  const NodePtr self = weak_from_this().lock();  // keeps the block alive while the lists let go of it
  GraphHooks::editor().nodeCleaned(*this);
  const auto cls = entityClass.lock();
  if (isTrigger && cls) {
    TRACE("clean up triggers list");
    auto& triggers = cls->triggers;
    triggers.erase(std::remove_if(triggers.begin(), triggers.end(), [this](const NodePtr& n) { return n.get() == this; }),
                   triggers.end());
  }
  const auto level = graph.lock();
  if (level && self) level->removeNode(self);
  // Recorded while the block still has its ports: once `_hasPorts` is false, `data` adds nothing
  // to the record.
  if (nodeList.isList()) nodeList.push(data());
  const bool hadPorts = !inputs.empty() || !outputs.empty();
  for (auto* side : {&inputs, &outputs}) {
    for (const auto& port : *side) {
      // Link records are taken before the port is cleaned, because `Link::data` reads the ids from
      // the two ports and a cleaned link has neither.
      if (linkList.isList())
        for (const auto& link : port->links) linkList.push(link->data());
      port->cleanup();
    }
  }
  if (hadPorts && level) {
    // The live lists hold strong references to blocks and links. Resetting drops every highlight,
    // not just this block's, before the remaining links are redrawn.
    if (RunState::live) LiveMode::reset();
    GraphHooks::editor().renderLinks(*level);
  }
  if (cls && cls->behaviorComponent) cls->behaviorComponent->nodes.erase(this);
  // Someone else may still hold one of these ports, so each loses its reference to the block
  // before the lists are emptied.
  for (const auto& port : inputs) port->node = nullptr;
  for (const auto& port : outputs) port->node = nullptr;
  inputs.clear();
  outputs.clear();
  serialize.clear();
  // From here on `get_cleaned` is true, which makes a second `cleanup` stop early.
  _hasPorts = false;
}

void Node::joinNodeRefs(const EntityPtr& entity) {
  if (entity) joinNodeRefs(*entity);
}

void Node::joinNodeRefs(core::Entity& entity) {
  // Only negative ids join: an entity with id -3 is listed, while 0 and 12 are left alone.
  if (entity.get_id() >= 0 || !entity.nodeRefs) return;
  auto& refs = *entity.nodeRefs;
  // References to destroyed blocks lock to null and never match `this`. The block must already be
  // owned by a shared pointer, otherwise `weak_from_this` would add an empty reference.
  if (std::any_of(refs.begin(), refs.end(), [this](const std::weak_ptr<Node>& ref) { return ref.lock().get() == this; }))
    return;
  refs.push_back(weak_from_this());
}

// --- reset registry ---

void Node::addToResetRegistry(const NodePtr& node) {
  // The flag on the block answers "already listed?" without searching the registry.
  if (!node || node->_inResetRegistry) return;
  node->_inResetRegistry = true;
  resetRegistry.push_back(node);
}

std::vector<NodePtr> Node::registered() {
  std::vector<NodePtr> out;
  out.reserve(resetRegistry.size());
  // Gone blocks leave the list here, so it does not grow with blocks that were built and dropped.
  for (const auto& weak : resetRegistry)
    if (auto node = weak.lock()) out.push_back(std::move(node));
  std::erase_if(resetRegistry, [](const std::weak_ptr<Node>& weak) { return weak.expired(); });
  return out;
}

void Node::resetAll(bool flag) {
  // A reset may build or clean blocks: walk a snapshot.
  for (const auto& node : registered()) node->reset(flag);
  GraphHooks::editor().closeProps();
}

void Node::resetAllForEntity(const EntityPtr& entity) {
  if (!entity) return;
  const auto cls = entity->entityClass;
  // Blocks are shared by all entities of a class, so the entity is passed along and each block
  // picks out that entity's state.
  for (const auto& node : registered())
    if (node->entityClass.lock() == cls) node->resetEntity(entity);
}

void Node::cleanupAll() {
  // Without clearing the flag, `addToResetRegistry` would take a surviving block for listed and
  // never enter it again.
  for (auto& weak : resetRegistry)
    if (auto node = weak.lock()) node->_inResetRegistry = false;
  resetRegistry.clear();
}

// --- saved records ---

const NodePropertyTable& Node::baseProperties() {
  // Built once, on the first call. Accessor entries go through the setters, so restoring a tag or
  // status also updates the editor, while member entries write the field directly.
  static const NodePropertyTable table = [] {
    NodePropertyTable t;
    t.accessor("id", &Node::get_id, [](Node& n, const std::string& v) { n.set_id(v); });
    t.member("name", &Node::name);
    t.member("behaviorType", &Node::behaviorType);
    t.accessor("tag", &Node::get_tag, [](Node& n, const std::optional<std::string>& v) { n.set_tag(v); });
    t.accessor("notes", &Node::get_notes, [](Node& n, const std::optional<std::string>& v) { n.set_notes(v); });
    t.accessor("group", &Node::get_group, [](Node& n, const std::optional<std::string>& v) { n.set_group(v); });
    t.accessor("status", &Node::get_status, [](Node& n, const std::optional<std::string>& v) { n.set_status(v); });
    t.accessor("active", &Node::get_active, [](Node& n, bool v) { n.set_active(v); });
    t.member("n_o", &Node::n_o);
    t.member("runWhenPaused", &Node::runWhenPaused);
    return t;
  }();
  return table;
}

const NodePropertyTable& Node::properties() const { return baseProperties(); }

bool savedFlag(const Dynamic& value) {
  if (value.isNull()) return false;
  if (value.isBool()) return value.asBool();
  if (value.isNumber()) return value.toNumber() != 0;
  throw std::invalid_argument("a flag must be true or false, not " + platform::dynamic::Json::stringify(value));
}

void Node::serializable(const Dynamic& record, const std::vector<std::string>& keys) {
  // `properties` is virtual: called from a block class's constructor, it gives the table of that
  // class or its nearest base, not that of a class derived further.
  const auto& table = properties();
  for (const auto& key : keys) {
    // Listed before any restoring, so a new block (null record) or a value that fails to restore
    // still has its key saved by `data`.
    serialize.push_back(key);
    if (record.isNull()) continue;
    std::string error;
    try {
      if (!table.writable(key)) error = "no writable property " + key;
      else table.set(*this, key, record.field(key));
    } catch (const std::exception& e) {
      // A failure is kept to its own key: it is traced below and the loop goes on with the next
      // one.
      error = e.what();
    }
    if (!error.empty()) {
      TRACE(toString() + " unable to deserialize property:" + key +
            " from data object:" + platform::dynamic::Json::stringify(record));
      TRACE("... error info:" + error);
    }
  }
}

Dynamic Node::data(Dynamic record) {
  if (!record.isObject()) record = Dynamic::object();
  // A cleaned block returns the given record without adding to it, so a record needed for later
  // must be taken before `cleanup` finishes.
  if (get_cleaned()) return record;
  // An unset text is saved as null, which keeps it distinct from an empty one.
  const auto text = [](const std::optional<std::string>& v) { return v ? Dynamic(*v) : Dynamic(); };
  record.setField("inputCount", inputCount);
  record.setField("outputCount", outputCount);
  record.setField("name", name);
  record.setField("behaviorType", behaviorType);
  record.setField("x", evalPos.x);
  record.setField("y", evalPos.y);
  record.setField("group", text(_group));
  record.setField("id", _id);
  record.setField("notes", text(_notes));
  record.setField("n_o", n_o);
  const auto& table = properties();
  // Written last, so a listed key that repeats a field above, such as "name", replaces that value
  // with the one from the property table.
  for (const auto& key : serialize) record.setField(key, table.get(*this, key));
  return record;
}

}  // namespace logic
