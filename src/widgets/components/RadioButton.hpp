#pragma once
// One of a set of exclusive choices: a disc with a dot when selected and a label to its right. Buttons
// belong to a group by name (exact text); selecting one deselects the others of its group. Every radio
// button built is remembered for that, weakly: a button that is gone leaves its group.
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Listener.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Sprite;
}
namespace platform::events {
class MouseEvent;
}

namespace com::corvix::components {

class Label;

class RadioButton : public Component {
 public:
  // Radius of the disc.
  static constexpr int SIZE = 10;
  static constexpr const char* DEFAULT_GROUP = "defaultRadioGroup";
  // Every live radio button, in the order they were built.
  static std::vector<std::weak_ptr<RadioButton>> buttons;

  // `onClick`, when given, listens for "click" and sees the new selection. A button built checked clears
  // the default group, the group it has while being built.
  static std::shared_ptr<RadioButton> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& label = "", bool checked = false,
      const platform::events::Listener& onClick = {});
  RadioButton(const std::string& label = "", bool checked = false);  // use create()
  ~RadioButton() override;

  static void addButton(const std::shared_ptr<RadioButton>& button);
  // Deselects every other button whose group name equals `button`'s.
  static void clear(const RadioButton& button);

  // Disc, dot and label; the size follows the label: (label width + 22) × 20.
  void draw() override;

  bool get_selected() const { return _selected; }
  // Shows or hides the dot; true also clears the group. Sends nothing.
  bool set_selected(bool value);
  const std::string& get_groupName() const { return _groupName; }
  // Clears nobody.
  const std::string& set_groupName(const std::string& value);
  const std::string& get_label() const { return _labelText; }
  // Shown at the next draw.
  const std::string& set_label(const std::string& value);
  const std::shared_ptr<Label>& get_labelWidget() const { return _label; }
  bool dotShown() const;

 protected:
  // Joins the list, then takes clicks (before the caller's listeners) and applies the built-in state.
  void init() override;
  void addChildren() override;
  void onClick(platform::events::MouseEvent& event);

  std::shared_ptr<platform::display::Sprite> _back;
  std::shared_ptr<platform::display::Sprite> _button;
  bool _selected = false;
  std::shared_ptr<Label> _label;
  std::string _labelText;
  std::string _groupName = DEFAULT_GROUP;
  // Invisible, over everything: it takes the clicks.
  std::shared_ptr<platform::display::Sprite> _clickableArea;
};

}  // namespace com::corvix::components
