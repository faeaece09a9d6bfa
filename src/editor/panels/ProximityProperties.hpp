#pragma once
// The panels of the three blocks that fire when entities come near: the ProximityNape and Proximity triggers and
// the Prox2 component. Each picks the target (a class, one entity of it, or any), the distance and which found
// entities go out; the members add the area's shape, "Contains targets completely", "Only trigger once" and the
// repeat delay as they have them. While open, the distance (and shape) shows around the selected entity on the
// level grid; the class, the entity and the distance reach the block at commit, the rest at once.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/forms/FormPanel.hpp"

namespace com::corvix::components {
class CheckBox;
class ComboBox;
class Label;
class NumericStepper;
class RadioButton;
}  // namespace com::corvix::components

namespace ui::nodeproperties {

// What the three panels share: their pickers, the distance and the indicator on the grid.
class ProximityPanel : public forms::FormPanel {
 public:
  static constexpr std::int32_t MAX_RADIUS = 256;
  static constexpr double MIN_DISTANCE = 4;
  static constexpr std::int32_t HEIGHT = 250;

  using FormPanel::FormPanel;

  void populate() override;
  void commit() override;
  void cleanup() override;

  // "Repeat Delay:" and its stepper follow "Only trigger once": usable only while it is unticked.
  void enableDelay();

  std::shared_ptr<com::corvix::components::ComboBox> entityClassPicker;
  std::shared_ptr<com::corvix::components::ComboBox> entityPicker;
  std::shared_ptr<com::corvix::components::NumericStepper> threshold;
  std::shared_ptr<com::corvix::components::ComboBox> shape;
  std::shared_ptr<com::corvix::components::RadioButton> firstObject;
  std::shared_ptr<com::corvix::components::RadioButton> closestObject;
  std::shared_ptr<com::corvix::components::RadioButton> allObjects;
  std::shared_ptr<com::corvix::components::CheckBox> once;
  std::shared_ptr<com::corvix::components::CheckBox> containsObj;
  std::shared_ptr<com::corvix::components::NumericStepper> delay;
  std::shared_ptr<com::corvix::components::Label> delayLabel;
  // What the two pickers opened on: the commit writes only what the user changed, so a target the level no
  // longer holds is kept rather than reset.
  std::string openedClass, openedEntity;
};

class ProximityNapeProperties : public ProximityPanel {
 public:
  using ProximityPanel::ProximityPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class ProximityProperties : public ProximityPanel {
 public:
  using ProximityPanel::ProximityPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class Prox2Properties : public ProximityPanel {
 public:
  using ProximityPanel::ProximityPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  void populate() override;
};

}  // namespace ui::nodeproperties
