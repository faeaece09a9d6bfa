#include "logic/properties/CustomProperty.hpp"

#include <algorithm>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/LiveMode.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"

namespace logic::properties {

using platform::Dynamic;

namespace {

REGISTER_NODE("logic.properties.CustomProperty", CustomProperty)

NodeSetup objectValueSetup() {
  return NodeSetup{.name = "Object Value", .iconName = "tag_green.png", .inputCount = 3, .outputCount = 1,
                   .inputNames = {"set", "get", "+"}, .outputNames = {"out"}, .passIndices = {true, true, true}};
}

}  // namespace

CustomProperty::CustomProperty(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, tagged::withTag(record), objectValueSetup()) {
  _tag = "";
  serializable(record, {"tag"});
}

CustomProperty::Tuple CustomProperty::parseTuple(const std::string& tag) {
  return tagged::parseTuple(tag, "Warning: missing tag type 'null' assigning Number...", false);
}

std::optional<std::string> CustomProperty::tupleForTagName(const EntityClassPtr& cls, const std::string& name) {
  // The parent chain comes from saved records: bounded, so a loop in it cannot hang the search.
  auto c = cls;
  for (int depth = 0; c && depth < 1000; ++depth, c = c->parent) {
    if (!c->behaviorComponent) continue;
    for (const auto& tag : c->behaviorComponent->customProps)
      if (parseTuple(tag).name == name) return tag;
  }
  return std::nullopt;
}

void CustomProperty::allTags(const EntityClassPtr& cls, std::vector<std::string>& tags) {
  auto c = cls;
  for (int depth = 0; c && depth < 1000; ++depth, c = c->parent) {
    // A class without a graph declares nothing, but its ancestors may.
    if (!c->behaviorComponent) continue;
    for (const auto& tag : c->behaviorComponent->customProps)
      if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
}

std::optional<std::string> CustomProperty::set_tag(const std::optional<std::string>& tag) {
  if (!tag) {
    TRACE("ERROR - attempted to set null tag.");
    return std::string();
  }
  Node::set_tag(tag);
  if (!tag->empty()) showTitle(parseTuple(*tag).name);
  set_dataType(parseTuple(*tag).type);
  if (const auto cls = get_entityClass(); cls && !tag->empty()) {
    auto& declared = cls->behaviors()->customProps;
    if (std::find(declared.begin(), declared.end(), *tag) == declared.end()) declared.push_back(*tag);
  }
  return tag;
}

std::int32_t CustomProperty::set_dataType(std::int32_t type) {
  _dataType = NodeGroup::portType(type);
  setPortTypes(_dataType, {inputAt(0), inputAt(2), outputAt(0)});
  return _dataType;
}

void CustomProperty::invalidateLinks(std::int32_t previousType) {
  if (previousType == _dataType) return;
  dropLinksOf({inputAt(0), inputAt(2), outputAt(0)});
}

void CustomProperty::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num,
                              const SignalStr& str, const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR! no entity to keep a value for at " + toString());
    endProfile();
    return;
  }
  if (!entity->customProps) entity->customProps = std::make_shared<std::map<std::string, Dynamic>>();
  entities[entity] = true;
  auto& values = *entity->customProps;
  const std::string key = _tag.value_or("");
  const auto found = values.find(key);
  const Dynamic v = found == values.end() ? Dynamic() : found->second;

  switch (index) {
    case 0: {
      // The list itself is kept: later "+" signals append to the sender's list.
      const Dynamic stored = tagged::setValue(_dataType, num, str, list);
      values[key] = stored;
      tagged::showStatus(*this, entity, index, _dataType, stored);
      endProfile();
      return;
    }
    case 1:
      tagged::showStatus(*this, entity, index, _dataType, v);
      tagged::send(*this, entity, _dataType, v);
      return;
    case 2: {
      const Dynamic sum = tagged::added(_dataType, v, num, str);
      values[key] = sum;
      tagged::showStatus(*this, entity, index, _dataType, sum);
      tagged::send(*this, entity, _dataType, sum);
      return;
    }
    default:
      endProfile();
      return;
  }
}

void CustomProperty::reset(bool flag) {
  for (const auto& [weak, seen] : entities) {
    (void)seen;
    if (const auto e = weak.lock(); e && e->customProps) e->customProps->clear();
  }
  entities.clear();
  Node::reset(flag);
  if (RunState::live) set_status(std::string());
}

void CustomProperty::resetEntity(const EntityPtr& entity) {
  if (!entity) return;
  if (entity->customProps) entity->customProps->clear();
  if (RunState::live && LiveMode::watching(entity)) set_status(std::string());
}

void CustomProperty::faceDrawn() {
  const std::string label = parseTuple(_tag.value_or("")).name;
  showTitle(label.empty() ? std::string("Object Value") : label);
}

}  // namespace logic::properties
