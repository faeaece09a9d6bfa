#pragma once
// The panels of the small component blocks: Point At (whether the sprite turns), Impulse and Calendar (help and
// notes only), Clock (whole-second timestamps), Full Screen (the scale mode, written at every click) and Ray
// Cast (the class the ray looks for, its angle, length and early out, with the ray drawn on the grid while the
// panel is open).
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class PointAtProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  void populate() override;
};

class ImpulseProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class ClockProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  void populate() override;
};

class CalendarProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class FullScreenProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class RayCastProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 160;
  static constexpr double SPACING = 8;

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  void populate() override;
  // Takes the class, angle, length and early out, then hides the ray.
  void commit() override;
  // Hides the ray also when the block is deleted from the pop-up.
  void cleanup() override;
  // The ray drawn again from the block's angle and length.
  void updateRay();
};

}  // namespace ui::nodeproperties
