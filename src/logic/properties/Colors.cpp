#include "logic/properties/Colors.hpp"

#include <cmath>

#include "core/Entity.hpp"
#include "platform/display/Tile.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Colors", Colors)

Colors::Colors(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Colors", .iconName = "color_swatch.png", .inputCount = 4, .outputCount = 4,
                     .inputNames = {"red", "green", "blue", "alpha"}, .outputNames = {"out", "out", "out", "out"},
                     .passIndices = {true, true, true, true}}) {
  set_active(true);
  helpLinkOverride = "Colors";
}

void Colors::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const double v = numberOf(num) / 100;
  if (!std::isfinite(v)) {
    TRACE("ERROR - Colors takes finite percentages, not " + platform::system::num::numberToString(*num));
  } else if (entity && entity->tile && index >= 0 && index < 4) {
    auto& tile = *entity->tile;
    auto transform = tile.get_colorTransform().value_or(platform::geom::ColorTransform());
    double* const channels[] = {&transform.redMultiplier, &transform.greenMultiplier, &transform.blueMultiplier,
                                &transform.alphaMultiplier};
    *channels[index] = v;
    tile.set_colorTransform(transform);
    tile.invalidate();
  }
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::properties
