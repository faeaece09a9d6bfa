#pragma once
// The kit's plain container: a face from a slice set of the theme, a `content` sprite above it that takes the
// children added to the panel, and a clip to the panel's own rectangle. Raw children (`addRawChild`) sit above
// `content`. Indexed insertion and removal act on the panel itself.
#include <cstdint>
#include <memory>

#include "platform/geom/Point.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Sprite;
}

namespace com::corvix::components {

class NineSlice;

class Panel : public Component {
 public:
  // No slice set: the theme's medium slices as they are now. `render` false: no face at all.
  static std::shared_ptr<Panel> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                       double xpos = 0, double ypos = 0, int width = 100, int height = 100,
                                       const std::shared_ptr<NineSlice>& slices = nullptr, bool render = true);
  Panel(int width, int height, const std::shared_ptr<NineSlice>& slices, bool render);  // use create()

  // Into `content`, above the face.
  std::shared_ptr<platform::display::DisplayObject> addChild(
      const std::shared_ptr<platform::display::DisplayObject>& child) override;
  // Onto the panel itself, above `content`.
  std::shared_ptr<platform::display::DisplayObject> addRawChild(
      const std::shared_ptr<platform::display::DisplayObject>& child);
  void draw() override;

  // Stored only (and a redraw); the panel's look is its face alone.
  std::int32_t get_color() const { return _color; }
  std::int32_t set_color(std::int32_t value);
  bool get_shadow() const { return _shadow; }
  bool set_shadow(bool value) { return _shadow = value; }
  std::int32_t get_gridSize() const { return _gridSize; }
  std::int32_t set_gridSize(std::int32_t value);
  bool get_showGrid() const { return _showGrid; }
  bool set_showGrid(bool value);
  std::int32_t get_gridColor() const { return _gridColor; }
  std::int32_t set_gridColor(std::int32_t value);

  std::shared_ptr<platform::display::Sprite> content;
  platform::geom::Point initialSize;
  bool render = true;

 protected:
  void init() override;
  void addChildren() override;

  // Made but not shown; subclasses take presses on it.
  std::shared_ptr<platform::display::Sprite> _background;
  std::int32_t _color = -1;
  bool _shadow = true;
  std::int32_t _gridSize = 10;
  bool _showGrid = false;
  std::int32_t _gridColor = 0xD0D0D0;
};

}  // namespace com::corvix::components
