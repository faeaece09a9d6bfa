/*
 * Keeps an atlas as a list of rectangles that only grows at its end, beside a shared bitmap, so an
 * id from addRect stays a valid index.
 */
#include "platform/display/Tileset.hpp"

#include "platform/display/BitmapData.hpp"

namespace platform::display {

Tileset::Tileset(std::shared_ptr<BitmapData> bitmapData, const std::vector<geom::Rectangle>& rects)
    : bitmapData_(std::move(bitmapData)), rects_(rects) {}

Tileset::~Tileset() = default;

int Tileset::addRect(const geom::Rectangle& rect) {
  rects_.push_back(rect);
  return static_cast<int>(rects_.size()) - 1;
}

int Tileset::getRectID(const geom::Rectangle& rect) const {
  for (std::size_t i = 0; i < rects_.size(); ++i)
    if (rects_[i].equals(rect)) return static_cast<int>(i);
  return -1;
}

std::optional<geom::Rectangle> Tileset::getRect(int id) const {
  // Tested before the cast below, which would turn a negative id into a huge index.
  if (id < 0 || id >= static_cast<int>(rects_.size())) return std::nullopt;
  return rects_[static_cast<std::size_t>(id)];
}

std::shared_ptr<Tileset> Tileset::clone() const { return std::make_shared<Tileset>(bitmapData_, rects_); }

}  // namespace platform::display
