#pragma once
#include "platform/text/Font.hpp"

namespace com::corvix::components {

// The system text font of the interface, embedded in the program. The product face does not ship with
// this build: the packaged DejaVu Sans stands in for it, so its face name is what fontName reports.
class DinFont : public platform::text::Font {
 public:
  static constexpr const char* resourceName = "LIME_font_com_corvix_components_DinFont";

  DinFont();
};

}  // namespace com::corvix::components
