/*
 * Holds one value per tag in a static map, together with the blocks of the tag and the entities
 * registered with each block. set_tag moves a block from one entry to another and announces the
 * change, upon which registerEntity fills the block's list. evaluate stores a new value, sends it
 * from its own block, then has evalOtherGlobals deliver index -1 to the other pairs of block and
 * entity. That index reads and sends without starting another round, which keeps one change from
 * echoing between the blocks.
 */
#include "logic/logic/Global.hpp"

#include <algorithm>

#include "base/events/EntityClassEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/NodeGroup.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"

namespace logic::logic {

using platform::Dynamic;

std::map<std::string, Global::Entry>& Global::globals = *new std::map<std::string, Global::Entry>();

namespace {

REGISTER_NODE("logic.logic.Global", Global)
const platform::system::ResetRegistration resetOfGlobals{"logic::logic::Global", &Global::clearRegistry};

NodeSetup globalSetup() {
  return NodeSetup{.name = "Global", .iconName = "world.png", .inputCount = 3, .outputCount = 1,
                   .inputNames = {"set", "get", "+"}, .outputNames = {"out"}, .passIndices = {true, true, true}};
}

// An expired holder locks to null, so it equals no living entity.
bool globalHolds(const std::weak_ptr<core::Entity>& held, const core::Entity* entity) {
  return held.lock().get() == entity;
}

}  // namespace

// Drops the entries with their registrations, not just the values; a block still alive is listed
// again once it takes a different tag.
void Global::clearRegistry() { globals.clear(); }

Global::Global(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, tagged::withTag(record), globalSetup()) {
  // Starting from the empty tag makes set_tag treat a real one as a change and register the block.
  // An empty one returns early there, so its entry is made here; try_emplace leaves a value
  // already stored under it alone.
  _tag = "";
  globals.try_emplace("");
  serializable(record, {"tag", "version", "dataType"});
}

Global::~Global() { leaveRegistry(); }

const NodePropertyTable& Global::properties() const {
  static const NodePropertyTable table = PropertyTable<Global>(Node::baseProperties())
                                             .member("version", &Global::version)
                                             .accessor("dataType", &Global::get_dataType, &Global::set_dataType);
  return table;
}

tagged::Tuple Global::parseTuple(const std::string& tag) { return tagged::parseTuple(tag, PARSE_WARNING, true); }

std::optional<tagged::Tuple> Global::tupleForTagName(const std::string& name) {
  for (const auto& [tag, entry] : globals) {
    (void)entry;
    auto tuple = parseTuple(tag);
    // With "hp:Number" and "hp:Text" both present, the Number tag is found, as it sorts first.
    if (tuple.name == name) return tuple;
  }
  return std::nullopt;
}

std::vector<std::string> Global::allTags() {
  std::vector<std::string> tags;
  for (const auto& [tag, entry] : globals) {
    (void)entry;
    if (!tag.empty()) tags.push_back(tag);
  }
  return tags;
}

void Global::registerEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity) {
  const auto it = globals.find(tag);
  if (it == globals.end()) {
    TRACE("ERROR - entity tried to register for missing global");
    return;
  }
  if (!entity || !entity->entityClass) return;
  for (auto& reg : it->second.globalEntities) {
    const auto cls = reg.block->get_entityClass();
    // Blocks of several classes may share the tag. The entity joins those of its own class or of
    // an ancestor, because a round delivers to whatever a block's list holds.
    if (!cls || (entity->entityClass != cls && !entity->entityClass->inheritsFrom(cls->get_id()))) continue;
    // Entities cleaned up without unregistering (a persistent one left with its level) go here, so the
    // lists of a long run stay as long as the entities alive.
    std::erase_if(reg.entities, [](const auto& held) { return held.expired(); });
    // A tag change makes entities register again, also with blocks that already list them; a
    // second entry would get each value twice.
    if (std::none_of(reg.entities.begin(), reg.entities.end(),
                     [&](const auto& held) { return globalHolds(held, entity.get()); }))
      reg.entities.push_back(entity);
  }
}

void Global::unregisterEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity) {
  const auto it = globals.find(tag);
  if (it == globals.end()) {
    TRACE("ERROR - entity tried to unregister for missing global");
    return;
  }
  // No class check is needed here: the entity is taken out of whichever lists hold it.
  for (auto& reg : it->second.globalEntities)
    std::erase_if(reg.entities, [&](const auto& held) { return held.expired() || globalHolds(held, entity.get()); });
}

void Global::dumpGlobals() {
  TRACE("======== GLOBAL ENVIRONMENT ========");
  for (const auto& [tag, entry] : globals) {
    TRACE(" tag: '" + tag + "'");
    TRACE(" val: '" + entry.value.toText() + "'");
    for (const auto& reg : entry.globalEntities) {
      TRACE("    => global:" + reg.block->get_id());
      for (const auto& held : reg.entities)
        if (const auto e = held.lock()) TRACE("        -> entity:" + e->toString());
    }
  }
}

// Runs from set_tag, cleanup and the destructor; a block already gone is simply not found. The
// entry and its value stay for other blocks of the tag.
void Global::leaveRegistry() {
  const auto it = globals.find(tagKey());
  if (it == globals.end()) return;
  std::erase_if(it->second.globalEntities, [this](const Registration& reg) { return reg.block == this; });
}

std::optional<std::string> Global::set_tag(const std::optional<std::string>& tag) {
  // Null is refused and the old tag kept; the caller gets an empty text, not null.
  if (!tag) {
    TRACE("ERROR - attempted to set null tag.");
    return std::string();
  }
  if (tag == _tag) return tag;
  // Has to precede the base setter: leaveRegistry looks the entry up by the current tag, and under
  // the new one it would miss the old registration.
  leaveRegistry();
  Node::set_tag(tag);
  const auto tuple = parseTuple(*tag);
  set_dataType(tuple.type);
  const auto cls = get_entityClass();
  if (cls) {
    auto& tags = cls->behaviors()->globalTags;
    if (std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
  }
  // The index operator creates a missing entry. It must exist, with this block in it, before the
  // event below, since registerEntity refuses an unknown tag and fills only the blocks it finds.
  auto& regs = globals[*tag].globalEntities;
  if (std::any_of(regs.begin(), regs.end(), [this](const Registration& reg) { return reg.block == this; }))
    TRACE("ERROR - attempted to double-register global '" + get_id() + "' for tag:" + *tag);
  else
    regs.push_back(Registration{.block = this, .entities = {}});
  // The class's entities register again, which fills this block's list.
  if (cls) cls->dispatchEvent(std::make_shared<events::EntityClassEvent>(events::EntityClassEvent::GLOBAL_CHANGED));
  showTitle(tag->empty() ? name : tuple.name);
  return tag;
}

std::int32_t Global::set_dataType(std::int32_t kind) {
  _dataType = NodeGroup::portType(kind);
  // "get" is left out: it only asks for the value, so its port has no kind to follow.
  setPortTypes(_dataType, {inputAt(0), inputAt(2), outputAt(0)});
  return _dataType;
}

void Global::invalidateLinks(std::int32_t kind) {
  // Compares with the kind still in force, so it has to run before set_dataType; afterwards the
  // kinds would be equal and no link would go.
  if (kind != _dataType) dropLinksOf({inputAt(0), inputAt(2), outputAt(0)});
}

void Global::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // A std::map does not move its elements, so this reference survives sends that add other tags.
  Dynamic& value = globals[tagKey()].value;
  switch (index) {
    case 0: {
      // Stored before anything is sent, so a "get" reached on the way reads the new value.
      value = tagged::setValue(_dataType, num, str, list);
      tagged::showStatus(*this, entity, index, _dataType, value);
      // "set" passes on what it was given: a Text global given only a number sends no text.
      if (_dataType == tagged::NUMBER)
        evaluateOutputs(entity, 0, value.toNumber(), std::nullopt, nullptr);
      else if (_dataType == tagged::TEXT)
        evaluateOutputs(entity, 0, std::nullopt, str, nullptr);
      else
        evaluateOutputs(entity, 0, std::nullopt, std::nullopt, list);
      evalOtherGlobals(entity);
      return;
    }
    // -1 comes from another block's round; it is shown and answered like "get".
    case -1:
    case 1:
      tagged::showStatus(*this, entity, 1, _dataType, value);
      tagged::send(*this, entity, _dataType, value);
      return;
    case 2: {
      // Unlike "set", "+" sends the stored result rather than what came in, since the signal holds
      // just the amount added.
      value = tagged::added(_dataType, value, num, str);
      tagged::showStatus(*this, entity, index, _dataType, value);
      tagged::send(*this, entity, _dataType, value);
      evalOtherGlobals(entity);
      return;
    }
    default:
      endProfile();
      return;
  }
}

void Global::evalOtherGlobals(const EntityPtr& entity) {
  // Indexes, read afresh at every step: a delivery may register entities, change tags or clean blocks up.
  const std::string tag = tagKey();
  for (std::size_t b = 0;; ++b) {
    const auto it = globals.find(tag);
    if (it == globals.end() || b >= it->second.globalEntities.size()) return;
    Global* block = it->second.globalEntities[b].block;
    for (std::size_t e = 0;; ++e) {
      const auto at = globals.find(tag);
      if (at == globals.end() || b >= at->second.globalEntities.size() ||
          at->second.globalEntities[b].block != block || e >= at->second.globalEntities[b].entities.size())
        break;
      const auto target = at->second.globalEntities[b].entities[e].lock();
      // evaluate has already served the sending entity on this block. With two blocks that both
      // list entities 1 and 2, a change by 1 makes three deliveries.
      if (!target || target->zombie || (target == entity && block == this)) continue;
      const auto keep = block->weak_from_this().lock();  // the block outlives its own delivery
      // Read for each target, so if a delivery sets the value again, later targets get the newer
      // one.
      const Dynamic value = at->second.value;
      const bool number = _dataType == tagged::NUMBER && !value.isNull();
      const bool text = _dataType == tagged::TEXT && !value.isNull();
      deliver(*block, target, -1, number ? SignalNum(value.toNumber()) : std::nullopt,
              text ? SignalStr(value.toText()) : std::nullopt, value.asList());
      if (signalCut()) return;  // the rest would be dropped one by one
    }
  }
}

void Global::reset(bool flag) {
  const auto it = globals.find(tagKey());
  if (it == globals.end()) {
    TRACE("ERROR! [Global] no info for tag:" + tagKey());
    return;
  }
  // Version 2 keeps the value unless the flag is set. The value belongs to the tag, so one block
  // of version 1 clears it for blocks of version 2 too.
  if (version != 2 || flag) it->second.value = Dynamic();
  if (flag) set_status(std::string());
  Node::reset(flag);
}

void Global::resetEntity(const EntityPtr& entity) {
  const auto it = globals.find(tagKey());
  if (it == globals.end()) return;
  // Takes the entity off all blocks of the tag, not just this one; the shared value stays.
  for (auto& reg : it->second.globalEntities)
    std::erase_if(reg.entities, [&](const auto& held) { return held.expired() || globalHolds(held, entity.get()); });
}

void Global::cleanup(const Dynamic& nodeList, const Dynamic& linkList) {
  // Leaves first, so that no round can find the block while the base takes it apart.
  leaveRegistry();
  Node::cleanup(nodeList, linkList);
}

void Global::faceDrawn() {
  const std::string label = tagKey().empty() ? std::string() : parseTuple(tagKey()).name;
  showTitle(label.empty() ? std::string("Global") : label);
}

}  // namespace logic::logic
