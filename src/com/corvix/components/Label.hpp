#pragma once
// A line of text at a position inside its parent, in the kit's label colour. With auto-size the label
// takes the size of its text.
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
                                       double xpos = 0, double ypos = 0, const std::string& text = "");
  explicit Label(std::string text = "");  // use create()

  const std::string& get_text() const { return _text; }
  const std::string& set_text(const std::string& value);
  bool get_autoSize() const { return _autoSize; }
  bool set_autoSize(bool value);
  const std::shared_ptr<platform::text::TextField>& get_textField() const { return _tf; }

  void draw() override;

 protected:
  void addChildren() override;

 private:
  std::string _text;
  bool _autoSize = false;
  std::shared_ptr<platform::text::TextField> _tf;
};

}  // namespace com::corvix::components
