#pragma once
// An on/off choice: a rounded box with a label to its right, flipped by a click on either. The box and its
// mark are two small pictures made by the first check box and shared by all. A caller hears of a flip through
// "click" on the check box, after the box has flipped itself.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Listener.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class BitmapData;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class MouseEvent;
}

namespace com::corvix::components {

class Label;

class CheckBox : public Component {
 public:
  static constexpr int SIZE = 24;
  static constexpr int RADIUS = 4;
  // The box and the mark, made once for every check box (a later skin does not remake them).
  static std::shared_ptr<platform::display::BitmapData> buttonBackTex;
  static std::shared_ptr<platform::display::BitmapData> buttonFrontTex;

  // `onClick`, when given, listens for "click" and sees the flipped state.
  static std::shared_ptr<CheckBox> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& label = "", const platform::events::Listener& onClick = {});
  explicit CheckBox(const std::string& label = "");  // use create()
  ~CheckBox() override;

  // The label right of the box, centred on its middle line; a box sized 0 × 0 takes its label's size.
  void draw() override;
  // The base rule, and the children still take no mouse input: every click is the check box's.
  bool set_enabled(bool value) override;

  bool get_selected() const { return _selected; }
  // Sends nothing.
  bool set_selected(bool value);
  const std::string& get_label() const { return _labelText; }
  // Shown at the next draw.
  const std::string& set_label(const std::string& value);
  const std::shared_ptr<Label>& get_labelWidget() const { return _label; }
  bool markShown() const;

  // Pixels between the box and the label.
  std::int32_t spacing = 8;

 protected:
  // Built 100 × 32.
  void init() override;
  void addChildren() override;
  void onClick(platform::events::MouseEvent& event);

  std::shared_ptr<platform::display::Sprite> _back;
  std::shared_ptr<platform::display::Sprite> _button;
  std::shared_ptr<Label> _label;
  std::string _labelText;
  bool _selected = false;

 private:
  static void makeTextures();
};

}  // namespace com::corvix::components
