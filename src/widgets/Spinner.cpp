/*
 * Draws a ring of short lines into a shape and turns the sprite that holds it, so spinning never
 * redraws. create first puts the container into the spinner, then calls draw, which fills the
 * shape and adds it to the container.
 */
#include "widgets/Spinner.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Shape.hpp"

namespace ui {

namespace {
// Radians in one degree.
constexpr double kDegree = 0.0174532925;
}

std::shared_ptr<Spinner> Spinner::create(std::int32_t radius, std::int32_t thickness, std::int32_t xpos,
                                         std::int32_t ypos, std::optional<std::vector<std::int32_t>> colors) {
  auto spinner = std::make_shared<Spinner>(radius, std::move(colors));
  spinner->set_x(xpos);
  spinner->set_y(ypos);
  spinner->addChild(spinner->container);  // a child needs its parent shared first
  spinner->draw(thickness);
  return spinner;
}

Spinner::Spinner(std::int32_t radius, std::optional<std::vector<std::int32_t>> colors_)
    : container(std::make_shared<platform::display::Sprite>()),
      circle(std::make_shared<platform::display::Shape>()),
      size(radius),
      colors(colors_ ? std::move(*colors_) : std::vector<std::int32_t>{0x999999, 0xFFFFFF}) {}

Spinner::~Spinner() = default;

std::uint32_t Spinner::colorAt(std::size_t i) const {
  return i < colors.size() ? static_cast<std::uint32_t>(colors[i]) & 0xFFFFFF : 0;
}

void Spinner::draw(double t, double a1, double a2, double a3) {
  auto& g = circle->get_graphics();
  g.clear();
  g.lineStyle(t, colorAt(0));
  const double d = std::max(a2 - a1, 1.0);
  const double n = std::floor(d + 0.5);
  double m = 0;
  if (a3 > 0) m = std::floor(std::max(a3 - a2, 1.0) + 0.5) + n;
  const double r = size;
  g.moveTo(r * std::cos(a1 * kDegree), r * std::sin(a1 * kDegree));
  for (int i = 1; i <= STEPS; ++i) {
    const double theta = a1 + (d / n) * i;
    g.lineTo(r * std::cos(theta * kDegree), r * std::sin(theta * kDegree));
    // The style changes after this step's line: the stretch boundaries fall one step later.
    if (i > n) g.lineStyle(t, colorAt(m > 0 && i > m ? 2 : 1));
  }
  container->addChild(circle);
}

// Ten degrees a call, so 36 calls make a full turn.
void Spinner::spin() { container->set_rotation(container->get_rotation() + 10); }

}  // namespace ui
