/*
 * Keeps one current route per entity in states and sends the entity's signals out along it. A
 * select signal changes the entry and sends nothing on; a signal on another input reads the entry
 * and leaves through evaluateOutputs. The entry is made at route 0 by the entity's first signal
 * and dropped on despawn or reset. The routes count sets both the number of output ports and the
 * range that select picks from.
 */
#include "logic/logic/Router.hpp"

#include <algorithm>
#include <string>

#include "core/Entity.hpp"
#include "logic/logic/Random.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

namespace {

REGISTER_NODE("logic.logic.Router", Router)
constexpr std::int32_t routerInputs = 2;

// Covers the full MAX_ROUTES, out1 to out32, so names are ready for outputs beyond the two the
// block starts with.
std::vector<std::string> routerOutputNames() {
  std::vector<std::string> names;
  for (std::int32_t i = 1; i <= Router::MAX_ROUTES; ++i) names.push_back("out" + std::to_string(i));
  return names;
}

}  // namespace

Router::Router(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Router", .iconName = "routing_turn_arround_right.png", .inputCount = routerInputs,
                     .outputCount = 2, .inputNames = {"select", "in"}, .outputNames = routerOutputNames(),
                     .passIndices = {false, true}}) {
  serializable(record, {"loop", "routes", "mode"});
}

std::int32_t Router::set_routes(std::int32_t count) {
  const std::int32_t clamped = std::clamp(count, 0, MAX_ROUTES);
  if (clamped != count)
    TRACE("ERROR: " + std::to_string(count) + " routes for " + toString() + " is outside 0.." +
          std::to_string(MAX_ROUTES) + "; using " + std::to_string(clamped));
  // By the ports, not _routes: a record may have given the block another output count than its routes.
  if (clamped == _routes && outputs.size() == static_cast<std::size_t>(clamped)) return _routes;
  while (outputs.size() > static_cast<std::size_t>(clamped)) removePortAt(false, outputs.size() - 1);
  // Set before buildPorts, which is given it as the output count. Surplus ports were removed from
  // the end, so the lower indices that entities hold keep their meaning.
  _routes = clamped;
  buildPorts(inputCount, _routes);  // the inputs stay as they are, a record's extra one included
  redrawFace();
  return _routes;
}

void Router::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("ERROR: router signal without an entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  std::int32_t& route = entryFor(states, entity, *this, [] { return std::int32_t{0}; });
  if (index != 0) {
    evaluateOutputs(entity, route, num, str, list);
    return;
  }
  switch (mode) {
    case MODE_NONE: {
      // A missing number or NaN selects as 0 would: the first route.
      double n = numberOf(num);
      if (n < 1) n = 1;
      else if (n > _routes) n = _routes;
      // The signal counts routes from 1, the entry from 0: with 4 routes, select 3 stores 2, and
      // select 9 is held to 4 and stores 3.
      route = platform::system::num::toInt(n - 1);
      break;
    }
    case MODE_AUTO:
      // With 3 routes the entry goes 0, 1, 2, 0, so a new entity's first select leads to out2. An
      // entry left past the end by a smaller count also wraps to 0.
      route = route + 1 >= _routes ? 0 : route + 1;
      break;
    case MODE_RAND:
      route = Random::generate(0, _routes - 1);
      break;
    default:
      break;
  }
  endProfile();
}

void Router::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

void Router::reset(bool) { dropResettable(states); }

void Router::resetEntity(const EntityPtr& entity) { onDespawn(entity); }

// Looks up without making an entry, unlike evaluate, so asking does not give the entity a route.
std::optional<std::int32_t> Router::routeOf(const EntityPtr& entity) const {
  const auto it = entity ? states.find(entity) : states.end();
  if (it == states.end()) return std::nullopt;
  return it->second;
}

const NodePropertyTable& Router::properties() const {
  static const NodePropertyTable table = PropertyTable<Router>(Node::baseProperties())
                                             .flag("loop", &Router::loop)
                                             .accessor("routes", &Router::get_routes, &Router::set_routes)
                                             .member("mode", &Router::mode);
  return table;
}

}  // namespace logic::logic
