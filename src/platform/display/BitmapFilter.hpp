#pragma once
#include <memory>

namespace platform::display {

// Base of the display filters. The filter list of a display object is data for the renderer.
class BitmapFilter {
 public:
  virtual ~BitmapFilter() = default;
  virtual std::shared_ptr<BitmapFilter> clone() const = 0;
};

}  // namespace platform::display
