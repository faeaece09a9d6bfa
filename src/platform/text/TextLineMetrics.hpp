#pragma once

namespace platform::text {

// One laid-out line: x is where its first character starts (in the field's space, gutter and
// alignment included); height = ascent + descent + leading.
struct TextLineMetrics {
  double x = 0;
  double width = 0;
  double height = 0;
  double ascent = 0;
  double descent = 0;
  double leading = 0;
};

}  // namespace platform::text
