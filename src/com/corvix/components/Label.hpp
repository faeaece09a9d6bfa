#pragma once
// A line of text at a position inside its parent, in the kit's label colour. With auto-size the label
// takes the size of its text. Subclasses that draw the text their own way (the bitmap label) override
// addChildren and draw, and then never make the platform text field.
#include <cstdint>
#include <memory>
#include <string>

#include "com/corvix/components/Component.hpp"

namespace platform::text {
class TextField;
}

namespace com::corvix::components {

class Label : public Component {
 public:
  static std::shared_ptr<Label> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                       double xpos = 0, double ypos = 0, const std::string& text = "",
                                       std::int32_t fontSize = -1, bool autoSize = false);
  // Font size and auto-size are stored before the widget base's construction steps run: a subclass's
  // addChildren and first draw read them.
  explicit Label(std::string text = "", std::int32_t fontSize = -1, bool autoSize = false);  // use create()

  const std::string& get_text() const { return _text; }
  // Queues a redraw only when the text changes.
  const std::string& set_text(const std::string& value);
  bool get_autoSize() const { return _autoSize; }
  // Stored for the next draw; queues nothing.
  bool set_autoSize(bool value);
  std::int32_t get_fontSize() const { return _fontSize; }
  const std::shared_ptr<platform::text::TextField>& get_textField() const { return _tf; }

  // A size given by the owner ends auto-size.
  void setSize(double w, double h) override;
  void draw() override;

 protected:
  void addChildren() override;

  std::int32_t _fontSize = -1;
  bool _autoSize = false;

 private:
  std::string _text;
  std::shared_ptr<platform::text::TextField> _tf;
};

}  // namespace com::corvix::components
