#include "logic/properties/CustomProperty.hpp"

#include <algorithm>

#include "app/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "ui/BehaviorWindow.hpp"
#include "ui/Workbench.hpp"

namespace logic::properties {

using platform::Dynamic;

namespace {

const bool customPropertyRegistered = registerResettingNode<CustomProperty>("logic.properties.CustomProperty");

NodeSetup objectValueSetup() {
  return NodeSetup{.name = "Object Value", .iconName = "tag_green.png", .inputCount = 3, .outputCount = 1,
                   .inputNames = {"set", "get", "+"}, .outputNames = {"out"}, .passIndices = {true, true, true}};
}

const Dynamic& withTag(const Dynamic& record) {
  if (record.isObject() && !record.hasField("tag")) record.setField("tag", "");
  return record;
}

std::string joined(const Dynamic& list) {
  std::string out;
  const auto items = list.asList();
  if (!items) return out;
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (i) out += ",";
    out += (*items)[i].toText();
  }
  return out;
}

}  // namespace

CustomProperty::CustomProperty(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, withTag(record), objectValueSetup()) {
  (void)customPropertyRegistered;
  _tag = "";
  serializable(record, {"tag"});
}

CustomProperty::Tuple CustomProperty::parseTuple(const std::string& tag) {
  const auto at = tag.find(TAG_SEPARATOR);
  Tuple tuple{.name = tag.substr(0, at), .type = NUMBER};
  if (at == std::string::npos) {
    TRACE("Warning: missing tag type 'null' assigning Number...");
    return tuple;
  }
  const auto rest = tag.substr(at + 1);
  const std::string type = rest.substr(0, rest.find(TAG_SEPARATOR));
  if (type == "Text")
    tuple.type = TEXT;
  else if (type == "NumberList")
    tuple.type = NUMBER_LIST;
  else if (type == "TextList")
    tuple.type = TEXT_LIST;
  return tuple;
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
    if (!c->behaviorComponent) return;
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
  if (nameTF && !tag->empty()) nameTF->set_text(parseTuple(*tag).name);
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
  const std::string numText = num ? platform::system::num::numberToString(*num) : "null";
  const double n = numberOf(num);

  switch (index) {
    case 0: {
      Dynamic stored;
      if (_dataType == NUMBER)
        stored = n;
      else if (_dataType == TEXT)
        stored = str ? *str : numText;
      else
        stored = Dynamic(list);  // the list itself: later "+" signals append to the sender's list
      values[key] = stored;
      showStatus(entity, index, stored);
      endProfile();
      return;
    }
    case 1:
      showStatus(entity, index, v);
      if (_dataType == NUMBER)
        evaluateOutputs(entity, 0, v.isNull() ? 0.0 : v.toNumber(), std::nullopt, nullptr);
      else if (_dataType == TEXT)
        evaluateOutputs(entity, 0, std::nullopt, v.isNull() ? std::string() : v.toText(), nullptr);
      else
        evaluateOutputs(entity, 0, std::nullopt, std::nullopt, v.isList() ? v.asList() : Dynamic::list().asList());
      return;
    case 2: {
      if (_dataType == NUMBER) {
        const double sum = v.isNull() ? n : v.toNumber() + n;
        values[key] = sum;
        showStatus(entity, index, sum);
        evaluateOutputs(entity, 0, sum, std::nullopt, nullptr);
      } else if (_dataType == TEXT) {
        const std::string add = str ? *str : numText;
        const std::string text = v.isNull() ? add : v.toText() + add;
        values[key] = text;
        showStatus(entity, index, text);
        evaluateOutputs(entity, 0, std::nullopt, text, nullptr);
      } else {
        const Dynamic items = v.isList() ? v : Dynamic::list();
        items.push(_dataType == NUMBER_LIST ? Dynamic(n) : (str ? Dynamic(*str) : Dynamic()));
        values[key] = items;
        showStatus(entity, index, items);
        evaluateOutputs(entity, 0, std::nullopt, std::nullopt, items.asList());
      }
      return;
    }
    default:
      endProfile();
      return;
  }
}

void CustomProperty::showStatus(const EntityPtr& entity, std::int32_t index, const Dynamic& value) {
  if (!RunState::live) return;
  const bool watched = ui::BehaviorWindow::watching(entity);
  const bool isList = _dataType == NUMBER_LIST || _dataType == TEXT_LIST;
  if (index == 1) {
    if (!watched) return;
    if (isList)
      set_status(joined(value));
    else if (value.isNull())
      set_status(_dataType == TEXT ? "empty" : "0");
    else
      set_status(value.toText());
    return;
  }
  if (index == 2 && _dataType == NUMBER && !watched) return;
  set_status(isList ? joined(value) : value.toText());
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
  if (RunState::live && ui::BehaviorWindow::watching(entity)) set_status(std::string());
}

void CustomProperty::onTilemapReady() {
  Node::onTilemapReady();
  const std::string label = parseTuple(_tag.value_or("")).name;
  if (nameTF) nameTF->set_text(label.empty() ? std::string("Object Value") : label);
}

}  // namespace logic::properties
