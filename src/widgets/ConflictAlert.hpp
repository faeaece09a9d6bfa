#pragma once
// Tells the user that somebody else saved the same sprite or behaviour graph meanwhile: keep mine
// ("conflictOverwrite", the first button) or take theirs ("conflictRevert", the second), whatever the buttons
// say. Centred on the overlay once, without a target or an arrow.
#include <memory>
#include <string>
#include <vector>

#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class Label;
class PushButton;
}  // namespace com::corvix::components

namespace ui {

class ConflictAlert : public PopUp {
 public:
  static constexpr const char* CONFLICT_OVERWRITE = "conflictOverwrite";
  static constexpr const char* CONFLICT_REVERT = "conflictRevert";
  static constexpr double WIDTH = 360;
  static constexpr double HEIGHT = 155;

  // On the overlay, centred on the logical stage and moved 48 pixels up and left. Two button labels are
  // expected; missing ones are traced and left empty.
  static std::shared_ptr<ConflictAlert> create(const std::string& message, const std::vector<std::string>& buttonLabels);
  ConflictAlert();  // use create()

  void onSave();
  void onCancel();
  // Leaves the parent; none of the frame's closing steps.
  void close(platform::events::Event* event = nullptr) override;

  std::shared_ptr<com::corvix::components::Label> title;
  std::shared_ptr<com::corvix::components::Label> message;
  std::shared_ptr<com::corvix::components::PushButton> saveButton;
  std::shared_ptr<com::corvix::components::PushButton> cancelButton;

 private:
  void build(const std::string& text, const std::vector<std::string>& buttonLabels);
};

}  // namespace ui
