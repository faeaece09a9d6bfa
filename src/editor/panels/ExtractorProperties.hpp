#pragma once
// The Extractor block's panel: whose property is read (this entity, or one entity of the current level picked
// by class, then by name) and which: one of the block's fixed properties or a custom value of the target's
// class and its ancestors. Every choice reaches the block at once; the commit closes the lists and stops
// listening to them.
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/forms/FormPanel.hpp"
#include "platform/events/Subscription.hpp"

namespace com::corvix::components {
class ComboBox;
class RadioButton;
}  // namespace com::corvix::components
namespace core {
class EntityClass;
}

namespace ui::nodeproperties {

class ExtractorProperties : public forms::FormPanel {
 public:
  static constexpr const char* SELECT_TYPE = "Select Type";
  static constexpr const char* SELECT_OBJECT = "Select Object";
  static constexpr const char* EXTRACT_PROPERTY = "Extract Property";
  static constexpr int PICKER_W = 180, PICKER_H = 32;

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  void commit() override;
  void cleanup() override;

  // Handlers of the radio buttons, the two pickers and the property list.
  void targetTypeSelected();
  void entityClassSelected();
  void entitySelected();
  void propSelected();
  // The fixed names, then the custom names of the class and its ancestors, the block's own chosen.
  void populateProps(const std::shared_ptr<core::EntityClass>& cls);
  void addPropsForClass(const std::shared_ptr<core::EntityClass>& cls);
  // A list standing on "name" or a custom name goes back to "x".
  void resetPropSelection();

  std::shared_ptr<com::corvix::components::RadioButton> currentObject;
  std::shared_ptr<com::corvix::components::RadioButton> selectObject;
  std::shared_ptr<com::corvix::components::ComboBox> entityClassPicker;
  std::shared_ptr<com::corvix::components::ComboBox> entityPicker;
  std::shared_ptr<com::corvix::components::ComboBox> propPicker;

 private:
  // Stops listening to the three lists and closes them.
  void letGo();
  std::vector<platform::events::Subscription> listening_;
};

}  // namespace ui::nodeproperties
