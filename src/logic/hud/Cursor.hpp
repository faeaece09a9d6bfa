#pragma once
// The Cursor block: "on" shows the mouse pointer, "off" hides it; each signal goes on through the output of
// its index. Every reset (a level load, a switch between play and editing) shows the pointer again.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::hud {

class Cursor : public ::logic::Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  Cursor(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
};

}  // namespace logic::hud
