#pragma once
// One pointer of the tutorial: the shape it rings, the line leading away from it (degrees, 0 right and
// positive downward; length from the circle's centre or the rectangle's top edge), the hint at the line's end
// and the target the shape is relative to (none: the stage).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/shell/PointerShape.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace ui {

struct PointerData {
  std::shared_ptr<PointerShape> shape;
  std::int32_t angle = 0;
  std::int32_t length = 0;
  std::string text;
  std::optional<platform::geom::Point> textOffset;
  std::optional<std::vector<platform::geom::Rectangle>> rects;
  std::optional<std::string> target;
};

}  // namespace ui
