#pragma once
// The busy indicator: a ring of 359 one-degree segments, a first stretch in one colour and the rest in a
// second (and optionally a third), drawn once; `spin` only turns the container that holds it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class Shape;
}

namespace ui {

class Spinner : public platform::display::Sprite {
 public:
  static constexpr int STEPS = 359;
  // The colours count from this list; a missing one counts as 0 (black). Drawn at once.
  static std::shared_ptr<Spinner> create(std::int32_t radius, std::int32_t thickness = 6, std::int32_t xpos = 0,
                                         std::int32_t ypos = 0,
                                         std::optional<std::vector<std::int32_t>> colors = std::nullopt);
  Spinner(std::int32_t radius, std::optional<std::vector<std::int32_t>> colors);  // use create()
  ~Spinner() override;

  // The ring from angle a1: a1 … a2 + 1 in the first colour, then the second, and after a3 + 1 the third
  // (with a3 > 0). Angles in whole degrees, clockwise on screen from the right.
  void draw(double thickness, double a1 = 1, double a2 = 256, double a3 = 0);
  void spin();

  std::shared_ptr<platform::display::Sprite> container;
  std::shared_ptr<platform::display::Shape> circle;
  std::int32_t size;
  std::vector<std::int32_t> colors;

 private:
  std::uint32_t colorAt(std::size_t i) const;
};

}  // namespace ui
