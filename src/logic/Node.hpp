#pragma once
// The base of every behaviour block. One instance per block of an entity class's graph, shared by every
// entity of the class: signals carry the entity along, and a block that keeps per-entity state keeps it in
// its own tables keyed by entity id. The base gives the block its identity, ports, user texts and the
// virtual contract the concrete blocks implement. Its picture is the editor's (a view the workbench owns);
// what the block wants shown goes through the editor hooks, which do nothing while only playing.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "util/Profiler.hpp"

namespace logic {

class Graph;
class Node;
using NodePropertyTable = platform::dynamic::PropertyTable<Node>;
using NodeRegistry = platform::dynamic::ClassRegistry<Node, const EntityClassPtr&, const platform::Dynamic&>;

// What a block class settles before the base builds it: its name, icon, port counts, labels, pass-through
// inputs and port data types (empty type lists: every port takes the number type).
struct NodeSetup {
  // Every member has an initialiser, so `NodeSetup{.name = "Timer"}` leaves the rest at their defaults
  // without tripping -Wmissing-field-initializers.
  std::string name{};
  std::string iconName{};
  std::int32_t inputCount = 1;
  std::int32_t outputCount = 1;
  std::vector<std::string> inputNames{};
  std::vector<std::string> outputNames{};
  std::vector<bool> passIndices{};
  std::vector<std::int32_t> inputTypes{};
  std::vector<std::int32_t> outputTypes{};
};

// A signal waiting for the next logic frame: a block whose result arrives later (a web reply, the end of a
// sound) queues one addressed to itself.
struct PendingContext {
  EntityPtr entity;
  NodePtr node;
  std::int32_t index = 0;
  SignalNum num;
  SignalStr str;
  SignalList list;
  std::string toString() const;
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  static constexpr std::int32_t MIN_HEIGHT = 40;
  static constexpr std::int32_t HEADER_H = 20;
  static constexpr std::int32_t LABEL_MAX = 6;
  static constexpr std::int32_t SEGMENT_H = 12;
  // Port counts above this in a record are refused: a hostile record must not make millions of ports.
  static constexpr std::int32_t kMaxPorts = 1000;
  // A signal chain deeper than this (a loop in the graph) is cut off, traced, and that signal dropped.
  static constexpr std::int32_t kMaxSignalDepth = 1000;
  // Deliveries one signal may cause before the rest of its chain is dropped (fan-out through a loop).
  static constexpr std::int32_t kMaxChainDeliveries = 100000;
  // Deferred signals delivered per frame; the rest wait for the next frame.
  static constexpr std::size_t kMaxPendingPerPass = 10000;

  // Builds the block: fresh id, then the record's values (or the given counts and the group of the level open
  // in the editor), then its ports. A null record makes a new block.
  Node(const EntityClassPtr& entityClass, const platform::Dynamic& record, NodeSetup setup);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Releases the ports' links without telling anyone, so ports and links that only refer to each other go.
  virtual ~Node();

  // Makes a block of a registered class from its dotted path; null (traced) for an unknown path.
  static NodePtr create(const std::string& behaviorType, const EntityClassPtr& entityClass,
                        const platform::Dynamic& record);

  // --- the virtual contract, in slot order ---
  virtual void validate() {}
  virtual void syncState() {}
  virtual std::string set_id(const std::optional<std::string>& id);
  virtual void serializable(const platform::Dynamic& record, const std::vector<std::string>& keys);
  virtual void trigger(const EntityPtr& entity, double now);
  virtual void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list);
  virtual void onDespawn(const EntityPtr& entity) { (void)entity; }
  virtual bool get_active() const { return _active; }
  virtual std::optional<std::string> set_tag(const std::optional<std::string>& tag);
  virtual void onLinkChanged(const LinkPtr& link, std::int32_t change) { (void)link, (void)change; }
  // Removes the block for good; given record lists receive the removed block's and links' records.
  virtual void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {});
  virtual void reset(bool flag) { (void)flag; }
  virtual void resetEntity(const EntityPtr& entity);
  virtual platform::Dynamic data(platform::Dynamic record = {});
  // The editor has (re)drawn the block: a block whose face shows labels derived from its settings (a bundle
  // port's tag, a global's name) shows them now.
  virtual void faceDrawn() {}

  // The named properties saved records and settings panels read and write; block classes extend the base's
  // table (see PropertyTable below) and override this.
  virtual const NodePropertyTable& properties() const;
  static const NodePropertyTable& baseProperties();

  // --- accessors ---
  const std::string& get_id() const { return _id; }
  bool set_active(bool value);
  const std::optional<std::string>& get_tag() const { return _tag; }
  const std::optional<std::string>& get_status() const { return _status; }
  std::optional<std::string> set_status(const std::optional<std::string>& text);
  void setStatusIfLive(const std::optional<std::string>& text);
  const std::optional<std::string>& get_notes() const { return _notes; }
  std::optional<std::string> set_notes(const std::optional<std::string>& text);
  const std::optional<std::string>& get_group() const { return _group; }
  std::optional<std::string> set_group(const std::optional<std::string>& group);
  // Whether the editor draws the block.
  bool get_renderable() const;
  std::shared_ptr<core::EntityClass> get_entityClass() const { return entityClass.lock(); }
  // The level the block is on.
  std::shared_ptr<Graph> get_graph() const { return graph.lock(); }
  // Cleaned blocks have no ports and take part in nothing further.
  bool get_cleaned() const { return !_hasPorts; }
  std::string toString() const;

  // --- signals ---
  // Sends a signal out of output port `index` to every linked block, in the port's link order, depth first.
  void evaluateOutputs(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list);
  // Queues a signal for this block in the next logic frame.
  void defer(const EntityPtr& entity, std::int32_t index, const SignalNum& num = {}, const SignalStr& str = {},
             const SignalList& list = nullptr);
  // Delivers the queued signals (once per logic frame, before entities think).
  static void evalPending();
  // Delivery of one signal to a block through a link or a bundle border: counts the chain's depth and length,
  // and refuses (traced) a delivery past either bound. Every sender outside evaluateOutputs uses it.
  static void deliver(Node& target, const EntityPtr& entity, std::int32_t index, const SignalNum& num,
                      const SignalStr& str, const SignalList& list);
  // Whether the signal chain under way was cut off by the depth or length bound: a block that sends in a
  // loop of its own (a repeat count) stops there instead of spinning on against a chain that drops everything.
  static bool signalCut();
  // The program is ending: from now on no block evaluates or triggers, so nothing acts after the exit in the
  // frame that asked for it (the application stops at the end of that frame).
  static void haltBehaviors();
  static bool halted();
  void startProfile() const { util::Profiler::startBehavior(name); }
  void endProfile() const { util::Profiler::endBehavior(name); }

  // --- ports ---
  void buildPorts(std::int32_t inputCount, std::int32_t outputCount, const platform::Dynamic& record = {},
                  const std::vector<std::int32_t>& inputTypes = {}, const std::vector<std::int32_t>& outputTypes = {});
  PortPtr inputById(const std::string& id) const;
  PortPtr outputById(const std::string& id) const;
  // Every block joined to this one through links, in either direction, each once.
  std::vector<NodePtr> allConnections(std::vector<NodePtr> list = {});
  // The port at `at` of one side, or null when the block has none there.
  PortPtr inputAt(std::size_t at) const { return at < inputs.size() ? inputs[at] : nullptr; }
  PortPtr outputAt(std::size_t at) const { return at < outputs.size() ? outputs[at] : nullptr; }
  // Removes one port with its links, renumbers the ports after it and lays the block out again; a position
  // past the end is traced and skipped.
  void removePortAt(bool input, std::size_t at);
  // Gives the ports a data type and recolours their pins; null ports are skipped.
  static void setPortTypes(std::int32_t type, std::initializer_list<PortPtr> ports);
  // Drops every link of the ports (null ones are skipped), then redraws the links of the last level once.
  static void dropLinksOf(std::initializer_list<PortPtr> ports);
  // Traces the block's ports with their ids and links.
  void dumpPortInfo() const;
  // One side's ports as trace text: id, index, name and link count of each.
  static std::string portsText(const std::vector<PortPtr>& ports);
  // Runs `validate` and takes a given message into `errorMessage`; the editor's pop-up shows it.
  void displayErrors(const std::optional<std::string>& message);
  double getInputPadding() const;
  double getOutputPadding() const;

  // --- placement and what the editor shows ---
  // Places the block on its level: the class's top level or its bundle's (`fromHistory`, or nothing open in
  // the editor), else the level open in the editor.
  void addToGraph(bool fromHistory);
  void moveTo(double x, double y);
  // Lists the block as firing in live mode.
  void showHighlight();
  // After a change of ports: the editor draws the block again, and its level's links.
  void redrawFace();
  // Redraws the links of the block's level in the editor.
  void renderLinks() const;
  // The title on the block's face (with its colour, when that changes).
  void showTitle(const std::string& text, std::optional<std::uint32_t> color = std::nullopt);

  // A spawned entity (negative id) lists this block once in its `nodeRefs`, so the block's `onDespawn` runs
  // when the entity is cleaned up; placed entities leave through resets instead.
  void joinNodeRefs(const EntityPtr& entity);
  void joinNodeRefs(core::Entity& entity);

  // --- reset registry ---
  // Enters a block once; the registry holds blocks weakly, in registration order.
  static void addToResetRegistry(const NodePtr& node);
  static void resetAll(bool flag);
  static void resetAllForEntity(const EntityPtr& entity);
  static void cleanupAll();
  static std::vector<NodePtr> registered();  // the live registered blocks, in order

  // --- fields, in the order the block's record describes them ---
  std::int32_t n_o = 0;
  std::int32_t bodyHeight = 0;
  std::weak_ptr<core::EntityClass> entityClass;
  std::string behaviorType;
  std::vector<std::string> serialize;
  math::Vector2D evalPos;
  std::vector<PortPtr> inputs;
  std::vector<PortPtr> outputs;
  std::string name;
  double liveStamp = 0;
  std::weak_ptr<Graph> graph;
  std::int32_t inputCount = 0;
  std::int32_t outputCount = 0;
  LinkPtr link;
  bool isTrigger = false;
  // The face leaves out the trigger look (a block that triggers itself).
  bool skipTriggerRender = false;
  std::string helpLinkOverride;
  std::vector<bool> passIndices;
  std::vector<std::string> inputNames;
  std::vector<std::string> outputNames;
  std::string iconName;
  std::int32_t yOffset = SEGMENT_H;
  std::int32_t xOffset = 16;
  bool runWhenPaused = false;
  std::optional<std::string> errorMessage;

  // --- statics ---
  static std::int32_t FULL_WIDTH;  // 0 until the first block is built, then 120
  static std::vector<PendingContext> pendingContexts;
  static const std::int32_t colors[5];
  static bool livePaused;

 protected:
  bool _active = false;
  std::string _id;
  std::optional<std::string> _tag;
  std::optional<std::string> _status;
  std::optional<std::string> _group;
  std::optional<std::string> _notes;

 private:
  bool _hasPorts = true;      // false once cleaned
  bool _inResetRegistry = false;
};

// A saved Bool setting: true, false, a number (non-zero is true) or null (a missing key, false); anything else
// (a text such as "up", a list) throws, so the record's restore reports it and leaves the setting alone.
bool savedFlag(const platform::Dynamic& value);

// Extends a property table with members and accessors of a block class D (a subclass of Node):
//   static const NodePropertyTable table = PropertyTable<NodeGroup>(Node::baseProperties())
//       .member("isMenuItem", &NodeGroup::isMenuItem).table();
template <class D>
class PropertyTable {
 public:
  explicit PropertyTable(const NodePropertyTable& base) : table_(base) {}
  template <class V>
  PropertyTable& member(const std::string& name, V D::*field) {
    table_.add(
        name, [field](const Node& n) { return platform::dynamic::toDynamic(static_cast<const D&>(n).*field); },
        [field](Node& n, const platform::Dynamic& v) {
          static_cast<D&>(n).*field = platform::dynamic::fromDynamic<V>(v);
        });
    return *this;
  }
  // A Bool member restored strictly (savedFlag).
  PropertyTable& flag(const std::string& name, bool D::*field) {
    table_.add(
        name, [field](const Node& n) { return platform::Dynamic(static_cast<const D&>(n).*field); },
        [field](Node& n, const platform::Dynamic& v) { static_cast<D&>(n).*field = savedFlag(v); });
    return *this;
  }
  template <class G, class S>
  PropertyTable& accessor(const std::string& name, G getter, S setter) {
    using V = std::decay_t<std::invoke_result_t<G, D&>>;
    table_.add(
        name, [getter](const Node& n) { return platform::dynamic::toDynamic(std::invoke(getter, const_cast<D&>(static_cast<const D&>(n)))); },
        [setter](Node& n, const platform::Dynamic& v) {
          std::invoke(setter, static_cast<D&>(n), platform::dynamic::fromDynamic<V>(v));
        });
    return *this;
  }
  const NodePropertyTable& table() const { return table_; }
  operator NodePropertyTable() const { return table_; }

 private:
  NodePropertyTable table_;
};

}  // namespace logic

// Block classes register with REGISTER_NODE, declared there.
#include "logic/NodeRegistration.hpp"
