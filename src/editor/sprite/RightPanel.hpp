#pragma once
// The sprite editor's right column: a dark column beside the drawing area.
#include <cstdint>
#include <memory>

#include "widgets/components/Panel.hpp"

namespace ui::imageeditor::v2 {

class RightPanel : public com::corvix::components::Panel {
 public:
  static constexpr std::int32_t WIDTH = 152;
};

}  // namespace ui::imageeditor::v2
