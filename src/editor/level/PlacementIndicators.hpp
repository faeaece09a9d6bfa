#pragma once
// The placement indicators of the proximity and ray-cast blocks' settings, drawn at the single selection's
// origin: the proximity block's disc or square, and the ray-cast block's pulsing ray.
#include <cstdint>

#include "platform/events/Listener.hpp"

class GridSelection;
class GridView;

class PlacementIndicators {
 public:
  PlacementIndicators(GridView& view, GridSelection& selection) : view_(view), selection_(selection) {}

  // A circle (shape 0) or square of the radius in world pixels, in build mode only.
  void drawProximity(std::int32_t size, std::int32_t shape);
  // The ray of the length (under 1: none) and angle; `pulse` listens for frames while it shows.
  void rayCastIndicator(std::int32_t length, std::int32_t angle, const platform::events::Listener& pulse);
  // A frame of the ray's pulse.
  void animateRay();

 private:
  GridView& view_;
  GridSelection& selection_;
};
