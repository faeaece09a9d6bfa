#pragma once
// The Router: a signal on "in" leaves unchanged on the output of the entity's current route; a signal on
// "select" picks the route by number, advances it, or draws it at random, by the block's mode.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::logic {

class Router : public Node {
 public:
  static constexpr std::int32_t MAX_ROUTES = 32;
  static constexpr std::int32_t MODE_NONE = 0;
  static constexpr std::int32_t MODE_AUTO = 1;
  static constexpr std::int32_t MODE_RAND = 2;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Router"), which also enters it in the reset registry.
  Router(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_routes() const { return _routes; }
  // Sets the number of outputs: the outputs beyond it go with their links, new ones are added. A count outside
  // 0..MAX_ROUTES is traced and clamped. Routes already held are left alone.
  std::int32_t set_routes(std::int32_t count);

  // Index 0 "select" changes the entity's route; any other index is sent on along it.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  // The entity's route (0-based output index); none before its first signal.
  std::optional<std::int32_t> routeOf(const EntityPtr& entity) const;

  bool loop = true;  // saved and restored; the auto mode always wraps
  std::int32_t mode = MODE_NONE;
  EntityStates<std::int32_t> states;

 private:
  std::int32_t _routes = 2;
};

}  // namespace logic::logic
