#pragma once
// Switches the window into or out of full screen through the application controller, with the scale mode to
// use while in full screen. Its outputs are on the face but never fire.
#include <map>

#include "base/ScaleMode.hpp"
#include "logic/Node.hpp"

namespace logic::components {

class FullScreen : public Node {
 public:
  static constexpr std::int32_t SM_ORD_NONE = 0;
  static constexpr std::int32_t SM_ORD_ZOOM = 1;
  static constexpr std::int32_t SM_ORD_LETTERBOX = 2;
  static constexpr std::int32_t SM_ORD_STRETCH = 3;
  static constexpr std::int32_t SM_ORD_EXPAND = 4;
  static const std::map<std::int32_t, ScaleMode> scaleModes;

  FullScreen(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  std::int32_t smIdx = 0;  // the scale mode's ordinal; outside 0 to 4 full screen keeps the current mode
};

}  // namespace logic::components
