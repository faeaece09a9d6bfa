#include "logic/properties/Extractor.hpp"

#include <cmath>
#include <utility>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "logic/properties/CustomProperty.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::properties {

using platform::Dynamic;

const std::array<const char*, 12> Extractor::availableProps = {
    "x", "y", "alpha", "rotation", "spin speed", "x velocity", "y velocity", "x scale", "y scale",
    "starting value", "id", "name"};

namespace {

REGISTER_NODE("logic.properties.Extractor", Extractor)

constexpr std::array<Extractor::Reader, 12> builtInReaders = {
    &Extractor::extractX,        &Extractor::extractY,         &Extractor::extractAlpha,
    &Extractor::extractRotation, &Extractor::extractSpin,      &Extractor::extractXVelocity,
    &Extractor::extractYVelocity, &Extractor::extractScaleX,   &Extractor::extractScaleY,
    &Extractor::extractStartVal, &Extractor::extractId,        &Extractor::extractName};

// Whole part toward zero, as a float; a value that is not finite reads as 0.
double truncated(double v) {
  return std::isfinite(v) ? static_cast<double>(platform::system::num::toInt(v)) : 0.0;
}

}  // namespace

Extractor::Extractor(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Extractor", .iconName = "external.png", .inputCount = 1, .outputCount = 1,
                     .inputNames = {"get"}, .outputNames = {"value"}, .passIndices = {true}}) {
  _active = true;
  _prop = "x";
  restoring_ = true;
  serializable(record, {"targetId", "prop", "version"});
  restoring_ = false;
  updateStatus();
}

const NodePropertyTable& Extractor::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Extractor>(Node::baseProperties())
          .member("targetId", &Extractor::targetId)
          .accessor("prop", &Extractor::get_prop, &Extractor::set_prop)
          .member("version", &Extractor::version)
          .accessor("dataType", &Extractor::get_dataType, &Extractor::set_dataType)
          .table();
  return table;
}

std::string Extractor::set_prop(const std::string& name) {
  applyProp(name, restoring_);
  return name;
}

void Extractor::applyProp(const std::string& name, bool keepLinks) {
  _prop = name;
  extractorTargetFound = true;
  for (std::size_t i = 0; i < availableProps.size(); ++i) {
    if (name != availableProps[i]) continue;
    extractFunc = builtInReaders[i];
    changeDataType(name == "name" ? CustomProperty::TEXT : CustomProperty::NUMBER, keepLinks);
    return;
  }
  TRACE("Selected custom prop:" + name);
  auto cls = get_entityClass();
  if (targetId > 0) {
    TRACE("find target class");
    cls = nullptr;
    if (const auto target = cacheTargetEntity(); target && target->entityClass) {
      cls = target->entityClass;
      TRACE("target class found:" + cls->get_name());
    }
  }
  const auto tag = CustomProperty::tupleForTagName(cls, name);
  if (!tag) {
    TRACE("ERROR - no type found for custom prop:" + name);
    extractorTargetFound = false;
    return;
  }
  changeDataType(CustomProperty::parseTuple(*tag).type, keepLinks);
  extractFunc = &Extractor::extractCustom;
  customPropTuple = tag;
}

std::int32_t Extractor::set_dataType(std::int32_t type) {
  changeDataType(type, false);
  return _dataType;
}

void Extractor::changeDataType(std::int32_t type, bool keepLinks) {
  if (type == _dataType) return;
  _dataType = NodeGroup::portType(type);
  if (outputs.empty()) return;
  setPortTypes(_dataType, {outputs[0]});
  if (!keepLinks) invalidateLinks();
}

void Extractor::invalidateLinks() {
  dropLinksOf({outputAt(0)});
}

void Extractor::updateStatus() {
  TRACE("UPDATE EXTRACTOR STATUS ID:" + std::to_string(targetId));
  if (_prop.empty())
    set_status(std::string());
  else
    set_status((targetId == 0 ? "this " : "other ") + _prop);
}

EntityPtr Extractor::cacheTargetEntity() {
  if (const auto it = states.find(targetId); it != states.end()) {
    // An entity cleaned since it was found (a level unloaded, a despawn) is looked up again.
    if (auto cached = it->second.lock(); cached && !cached->get_cleaned()) return cached;
    states.erase(it);
  }
  const auto world = game::World::get_instance();
  const auto level = world ? world->get_level() : nullptr;
  if (!level) return nullptr;
  for (const auto& e : level->entities) {
    if (e && !e->get_cleaned() && e->get_id() == targetId) {
      states[targetId] = e;
      return e;
    }
  }
  return nullptr;
}

void Extractor::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  EntityPtr source = entity;
  if (targetId > 0) {
    source = cacheTargetEntity();
    if (!source) {
      TRACE("ERROR! unable to locate target " + std::to_string(targetId));
      endProfile();
      return;
    }
  }
  if (!source || source->get_cleaned()) {
    TRACE("ERROR! no entity to extract " + _prop + " from at " + toString());
    endProfile();
    return;
  }
  const Dynamic v = (this->*extractFunc)(*source);
  switch (_dataType) {
    case CustomProperty::NUMBER:
      evaluateOutputs(entity, index, v.toNumber(), str, list);
      break;
    case CustomProperty::TEXT:
      evaluateOutputs(entity, index, std::nullopt, v.toText(), list);
      break;
    default:
      evaluateOutputs(entity, index, std::nullopt, std::nullopt, v.asList());
      break;
  }
}

void Extractor::reset(bool) {
  if (!extractorTargetFound) applyProp(_prop, true);
  states.clear();
}

void Extractor::resetEntity(const EntityPtr& entity) {
  if (entity) states.erase(entity->get_id());
}

// --- readers ---

Dynamic Extractor::extractX(core::Entity& e) {
  return truncated(!e.physics && e.runTimePos ? e.runTimePos->x : e.get_fastOrigin().x);
}

Dynamic Extractor::extractY(core::Entity& e) {
  return truncated(!e.physics && e.runTimePos ? e.runTimePos->y : e.get_fastOrigin().y);
}

Dynamic Extractor::extractAlpha(core::Entity& e) {
  const auto& image = e.get_image();
  return truncated(image ? image->get_alpha() * 100 : 0.0);
}

Dynamic Extractor::extractRotation(core::Entity& e) {
  const double degrees = e.get_rot();
  return version < 2 ? truncated(degrees) : degrees;
}

Dynamic Extractor::extractSpin(core::Entity& e) {
  if (!e.physics) {
    TRACE("ERROR: missing physics, cannot extract spin");
    return 0.0;
  }
  return e.physics->getRPS();
}

double Extractor::velocityOf(core::Entity& e, bool x) {
  if (!e.physics) {
    TRACE("ERROR: missing physics, cannot extract velocity");
    return 0.0;
  }
  e.physics->getLinearVelocity(velocityCache);
  return x ? velocityCache.x : velocityCache.y;
}

Dynamic Extractor::extractXVelocity(core::Entity& e) { return velocityOf(e, true); }
Dynamic Extractor::extractYVelocity(core::Entity& e) { return velocityOf(e, false); }
Dynamic Extractor::extractScaleX(core::Entity& e) { return truncated(e.currentScale.x * 100); }
Dynamic Extractor::extractScaleY(core::Entity& e) { return truncated(e.currentScale.y * 100); }
Dynamic Extractor::extractStartVal(core::Entity& e) { return e.startValue; }
Dynamic Extractor::extractId(core::Entity& e) { return static_cast<double>(e.get_id()); }
Dynamic Extractor::extractName(core::Entity& e) { return e.name; }

Dynamic Extractor::extractCustom(core::Entity& e) {
  if (e.customProps && customPropTuple) {
    if (const auto it = e.customProps->find(*customPropTuple); it != e.customProps->end() && !it->second.isNull())
      return it->second;
  }
  TRACE("Extracted null custom prop");
  switch (_dataType) {
    case CustomProperty::TEXT:
      return std::string();
    case CustomProperty::NUMBER:
      return 0.0;
    default:
      return Dynamic::list();
  }
}

}  // namespace logic::properties
