#pragma once
// The Blending block: sets the blend mode of its entity's tile by number (0 normal, 1 add, 2 subtract,
// 3 multiply, 4 screen) and passes the clamped number on, without text or list.
#include <cstdint>
#include <string>
#include <vector>

#include "logic/Node.hpp"
#include "platform/display/BlendMode.hpp"

namespace logic::properties {

class Blending : public Node {
 public:
  // The labels of the modes, in input order, as the settings panel lists them.
  static const std::vector<std::string> modeNames;

  Blending(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;

  std::vector<platform::display::BlendMode> modeList;
  std::string mode;  // the panel's choice; the input number alone picks the mode
};

}  // namespace logic::properties
