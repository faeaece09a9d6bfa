#pragma once
#include <cstdint>
#include <memory>

namespace platform::display {
class BitmapData;
}

namespace platform::text {

class TextLayout;

struct TextRasterParams {
  double width = 0;   // the box, in the field's units
  double height = 0;
  double scale = 1;   // pixels per unit
  bool background = false;
  std::uint32_t backgroundColor = 0xFFFFFF;
  bool border = false;
  std::uint32_t borderColor = 0;
  int firstLine = 0;  // scrollV - 1
  double scrollH = 0;
  bool showSelection = false;
  int selectionBegin = 0;
  int selectionEnd = 0;
};

// Draws a laid-out text box with Cairo and FreeType into a new picture of ceil(width × scale) ×
// ceil(height × scale) pixels; none for an empty box.
std::shared_ptr<display::BitmapData> rasterizeText(const TextLayout& layout, const TextRasterParams& params);

}  // namespace platform::text
