#pragma once
// The settings pop-up of one block: shows the panel the block's picture gives for it.
#include <memory>

#include "logic/Signal.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace com::corvix::components {
class Panel;
class PushButton;
}  // namespace com::corvix::components
namespace platform::text {
class TextField;
}

namespace ui {

class NodeProperties : public platform::display::Sprite {
 public:
  static constexpr const char* NOTES_PLACEHOLDER = "Helpful notes can go here.";
  static constexpr double WIDTH = 240;

  explicit NodeProperties(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent);
  void open();
  void populate(const logic::NodePtr& node);
  // Writes the notes back, hides the pop-up and records the change of the block's record, if any.
  void close();
  bool isOpen() const;
  // Deletes the block shown, then tells the workbench the panel is gone.
  void deleteNode();
  // Places the pop-up beside the block.
  void autoLayout();

  logic::NodePtr node;
  // The shown panel; its clean-up is the workbench's when the history replaces the block's state.
  std::shared_ptr<platform::display::Sprite> layout;

  // --- the pop-up's own parts ---
  std::weak_ptr<platform::display::DisplayObjectContainer> parent;
  std::shared_ptr<com::corvix::components::Panel> frame;
  std::shared_ptr<platform::text::TextField> nameField;
  std::shared_ptr<platform::text::TextField> notesField;
  std::shared_ptr<com::corvix::components::PushButton> okBtn;
  std::shared_ptr<com::corvix::components::PushButton> deleteBtn;
  // The block's record when the pop-up was filled.
  platform::Dynamic oldState;

 private:
  void build();
  void commit();
};

}  // namespace ui
