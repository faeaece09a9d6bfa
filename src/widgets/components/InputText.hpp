#pragma once
// The kit's one-line text entry: a bordered input field over a face from a slice set, vertically centred in
// the widget's box, with optional password masking, a character limit and a set of typable characters. The
// widget keeps its own copy of the text, updated on every edit before it passes the field's "change" on from
// itself. It has no size of its own: 0 × 0 until the owner sizes it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Listener.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Sprite;
}
namespace platform::events {
class Event;
}
namespace platform::text {
class TextField;
}

namespace com::corvix::components {

class InputText : public Component {
 public:
  // `onChange`, when given, listens for "change" on the widget.
  static std::shared_ptr<InputText> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                           double xpos = 0, double ypos = 0, const std::string& text = "",
                                           const platform::events::Listener& onChange = {});
  explicit InputText(std::string text = "");  // use create()

  void draw() override;

  const std::string& get_text() const { return _text; }
  // Always queues a redraw, which writes the text into the field.
  const std::string& set_text(const std::string& value);
  bool get_password() const { return _password; }
  bool set_password(bool value);
  // Code points the user may type in; 0 is no limit. Kept by the field.
  std::int32_t get_maxChars() const;
  std::int32_t set_maxChars(std::int32_t value);
  // The characters the user may type or paste ("0-9A-F", "^abc", "\\-" …); the empty text allows every
  // character. Reading gives what was set.
  std::string get_restrict() const;
  std::string set_restrict(const std::string& value);
  const std::shared_ptr<platform::text::TextField>& get_textField() const { return _tf; }

 protected:
  void addChildren() override;
  // The field's edit: the text copied, the field's event stopped, the same event sent on from the widget.
  void onChange(platform::events::Event& event);

  std::shared_ptr<platform::display::Sprite> _back;
  bool _password = false;
  std::string _text;
  std::shared_ptr<platform::text::TextField> _tf;
};

}  // namespace com::corvix::components
