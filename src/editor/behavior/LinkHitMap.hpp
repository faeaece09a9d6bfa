#pragma once
// The hit map of a level's links: each link stroked in the colour of its id into a small bitmap in window
// space, so that the link under the pointer is one pixel read. The workbench owns it.
#include <cstdint>
#include <memory>

#include "logic/Signal.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
class Sprite;
}  // namespace platform::display

namespace ui {

class Workbench;

class LinkHitMap {
 public:
  static constexpr std::uint32_t BACKGROUND = 0xFF00FF00;
  static constexpr double SCALE = 0.2;

  explicit LinkHitMap(Workbench& owner);
  LinkHitMap(const LinkHitMap&) = delete;
  LinkHitMap& operator=(const LinkHitMap&) = delete;

  // Makes the bitmap, or makes it again when the stage has another size.
  void checkSize();
  // Strokes every joined link of the level again.
  void render();
  // The link under a point in window space (the hit map's pixel), or null.
  logic::LinkPtr linkAt(double x, double y) const;
  // Puts the bitmap's origin at the window's while the canvas stands at (x, y).
  void followCanvas(double x, double y);
  // Lets go of the bitmap; the next check makes it again.
  void release();

  std::int32_t width = 16;
  std::int32_t height = 16;
  std::shared_ptr<platform::display::BitmapData> data;
  std::shared_ptr<platform::display::Bitmap> bitmap;
  // The links' strokes, drawn by their pictures.
  std::shared_ptr<platform::display::Sprite> strokes;

 private:
  Workbench& owner_;
};

}  // namespace ui
