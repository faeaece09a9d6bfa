#pragma once
// The "New Name" pop-up of the named-value panels: a name and a value kind for a new tag "name:Kind". It sits
// on the overlay, centred on the stage; Cancel only closes it, OK hands it to its owner and then closes it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class ComboBox;
class InputText;
}  // namespace com::corvix::components

namespace ui {
class CustomButton;
}

namespace ui::nodeproperties {

class NewNameWindow : public PopUp {
 public:
  static constexpr const char* TITLE = "New Name";
  static constexpr double WIDTH = 294;
  static constexpr double HEIGHT = 280;
  // The picker's last entry, which opens this pop-up; as a typed name it is refused.
  static constexpr const char* NEW_LABEL = "Add New Name";

  // Opens on the overlay with the name field holding `initialName`; none, traced, without an overlay. OK runs
  // `onOk` with the window, then closes it.
  static std::shared_ptr<NewNameWindow> open(const std::string& initialName,
                                             std::function<void(NewNameWindow&)> onOk);
  NewNameWindow();  // use open()

  // The typed name with every ":" made "." (a ":" would end the name inside a tag).
  std::string name() const;
  // The chosen kind's caption without its blanks; "Number" while nothing is chosen.
  std::string typeWord() const;
  // The tag of the typed name and kind; none for a name equal to NEW_LABEL.
  std::optional<std::string> tag() const;

  std::shared_ptr<com::corvix::components::InputText> newName;
  std::shared_ptr<com::corvix::components::ComboBox> type;
  std::shared_ptr<CustomButton> cancelBtn;
  std::shared_ptr<CustomButton> okBtn;

 private:
  void build(const std::string& initialName);
  void ok();

  std::function<void(NewNameWindow&)> onOk_;
};

}  // namespace ui::nodeproperties
