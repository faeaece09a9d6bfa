#pragma once
// The Camera block's panel: whether the camera follows its entity across and down, the bounds in cells it may
// scroll within, the background's parallax and whether the background repeats. Every change goes into the block
// at once; while the panel is open the bounds show as a rectangle over the level on the grid, and the level's
// background repeats (or not) as ticked.
#include <cstdint>
#include <memory>
#include <optional>

#include "editor/forms/FormPanel.hpp"

namespace com::corvix::components {
class CheckBox;
class HUISlider;
class Label;
class NumericStepper;
}  // namespace com::corvix::components
namespace logic::components {
class View;
}

namespace ui::nodeproperties {

class ViewProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  // Every control into the block, the rectangle taken down, the background's repeat applied.
  void commit() override;
  void cleanup() override;
  // After any change: the bounds enabled by their boxes, the rectangle shown again, the repeat applied.
  void update();

  // The last cell of the first screen across and down: the smallest right and bottom bounds (none without a
  // cell size).
  static std::optional<std::int32_t> minimumRight();
  static std::optional<std::int32_t> minimumBottom();

  std::shared_ptr<com::corvix::components::HUISlider> parallaxSlider;
  std::shared_ptr<com::corvix::components::CheckBox> scrollX;
  std::shared_ptr<com::corvix::components::CheckBox> scrollY;
  std::shared_ptr<com::corvix::components::NumericStepper> minLeft;
  std::shared_ptr<com::corvix::components::NumericStepper> maxRight;
  std::shared_ptr<com::corvix::components::NumericStepper> top;
  std::shared_ptr<com::corvix::components::NumericStepper> bottom;
  std::shared_ptr<com::corvix::components::Label> topLabel;
  std::shared_ptr<com::corvix::components::Label> btmLabel;
  std::shared_ptr<com::corvix::components::Label> leftLabel;
  std::shared_ptr<com::corvix::components::Label> rightLabel;
  std::shared_ptr<com::corvix::components::CheckBox> repeat;

 private:
  std::shared_ptr<logic::components::View> block() const;
  void enableBounds();
  // The block's bounds as the rectangle over the level; none takes it down.
  void showArea(bool shown);
  void applyRepeat();
};

}  // namespace ui::nodeproperties
