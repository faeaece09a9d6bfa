#pragma once
// The colour choosers' shared memory: the colour the next chooser starts from.
#include <cstdint>

namespace ui {

class ColorChooserEnhanced {
 public:
  // ARGB; opaque white until a colour is picked.
  static std::uint32_t lastColor;

  ColorChooserEnhanced() = delete;
};

}  // namespace ui
