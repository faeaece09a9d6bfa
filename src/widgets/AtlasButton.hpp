#pragma once
// A push button whose picture is one cell of a shared texture atlas, drawn straight into the button's own
// graphics and centred in it. An owner may give it a highlight tint for while it is hovered or selected;
// without one the button leaves its colour transform to the owner (only set_selected puts it back to neutral).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/math/Size.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Point.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/PushButton.hpp"

namespace platform::display {
class BitmapData;
}

namespace ui {

class AtlasButton : public com::corvix::components::PushButton {
 public:
  static std::shared_ptr<AtlasButton> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos = 0, double ypos = 0, const std::string& label = "",
                                             const platform::events::Listener& onClick = {},
                                             bool drawBackground = false, std::int32_t iconX = 4,
                                             std::int32_t width = 50, std::int32_t height = 32,
                                             std::shared_ptr<com::corvix::components::NineSlice> slices = nullptr);
  AtlasButton(const std::string& label, bool drawBackground, std::int32_t iconX, std::int32_t width,
              std::int32_t height, std::shared_ptr<com::corvix::components::NineSlice> slices);  // use create()

  // The neutral colour transform.
  static const platform::geom::ColorTransform& nulXform();

  // The cell at (x, y) of the atlas, drawn at the display size; redraws.
  void setAtlas(const std::shared_ptr<platform::display::BitmapData>& image, std::int32_t x, std::int32_t y,
                const math::Size& pixelSize, const math::Size& displaySize);

  void onMouseOver(platform::events::MouseEvent& event) override;
  void onMouseOut(platform::events::MouseEvent& event) override;
  // Only a toggle can be selected; shows the highlight tint while selected (unless suppressed), else neutral.
  bool set_selected(bool value) override;
  const std::shared_ptr<ui::BitmapLabel>& getLabelRef() const { return _label; }
  IconButtonAlign get_labelAlign() const { return _labelAlign; }
  IconButtonAlign set_labelAlign(IconButtonAlign align);

  // Grows to hold the cell with 4 pixels on each side, then draws only that cell, unscaled. Without an atlas
  // the button draws its face and no cell.
  void draw() override;

  // Kept for the owner; the drawing does not use them.
  std::int32_t labelOffset = 32;
  platform::geom::Point iconOffset{0, 0};
  std::int32_t iconX = 4;
  bool drawLabel = false;
  bool drawBackground = false;
  std::optional<platform::geom::ColorTransform> hlXform;
  std::shared_ptr<platform::display::BitmapData> atlas;
  std::int32_t atlasX = 0;
  std::int32_t atlasY = 0;
  math::Size iconDisplaySize;
  math::Size pixelSize;

 private:
  IconButtonAlign _labelAlign = IconButtonAlign::LabelRight;
};

}  // namespace ui
