#pragma once
// A confirmation dialog on the pop-up frame: a message above a confirm and a "Cancel" button. It answers
// "confirm" or "cancel" and closes; it takes no decision itself. Owners anchor it with targetObject.
#include <memory>
#include <string>

#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class Label;
class PushButton;
}  // namespace com::corvix::components

namespace ui {

class ConfirmWindow : public PopUp {
 public:
  static constexpr const char* CONFIRM = "confirm";
  static constexpr const char* CANCEL = "cancel";

  static std::shared_ptr<ConfirmWindow> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos,
                                               const std::string& message = "This is permanent. Are you sure?",
                                               const std::string& confirmLabel = "Delete");
  ConfirmWindow(std::string message, std::string confirmLabel);  // use create()

  // Open from the end of construction until the first close.
  bool isOpen = false;
  const std::string& get_message() const { return message_; }
  const std::string& get_confirmLabel() const { return confirmLabel_; }

  // The confirm button: "confirm", then close.
  void confirm();
  // The cancel button: "cancel", then close.
  void onCancel();
  // Only the first close of an open dialog takes it off its parent; none of the frame's closing steps.
  void close(platform::events::Event* event = nullptr) override;

  std::shared_ptr<com::corvix::components::Label> label;
  std::shared_ptr<com::corvix::components::PushButton> confirmButton;
  std::shared_ptr<com::corvix::components::PushButton> cancelButton;

 private:
  void build();

  std::string message_;
  std::string confirmLabel_;
};

}  // namespace ui
