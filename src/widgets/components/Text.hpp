#pragma once
// A multi-line text box: a word-wrapped text field over a panel in the text background colour, editable by
// default, else read-only (selectable or not), optionally showing its text as HTML. The box keeps its own copy
// of the text, updated on every edit before the field's "change" is passed on from the box.
#include <memory>
#include <string>

#include "platform/text/TextFormat.hpp"
#include "widgets/components/Component.hpp"

namespace platform::events {
class Event;
}
namespace platform::text {
class TextField;
}

namespace com::corvix::components {

class Panel;

class Text : public Component {
 public:
  // 200 × 100.
  static std::shared_ptr<Text> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                      double xpos = 0, double ypos = 0, const std::string& text = "");
  explicit Text(std::string text = "");  // use create()

  void draw() override;

  const std::string& get_text() const { return _text; }
  // Always queues a redraw, which writes the text into the field.
  const std::string& set_text(const std::string& value);
  bool get_editable() const { return _editable; }
  bool set_editable(bool value);
  bool get_selectable() const { return _selectable; }
  bool set_selectable(bool value);
  bool get_html() const { return _html; }
  bool set_html(bool value);
  const std::shared_ptr<platform::text::TextField>& get_textField() const { return _tf; }
  const std::shared_ptr<Panel>& get_panel() const { return _panel; }

 protected:
  // Builds a box of class T: the widget base's steps, then the default size.
  template <class T>
  static std::shared_ptr<T> makeText(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                     double xpos, double ypos, const std::string& text) {
    auto box = makeWidget<T>(parent, xpos, ypos, text);
    box->setSize(200, 100);
    return box;
  }

  void addChildren() override;
  // The field's edit: the text copied, the field's event stopped, the same event sent on from the box.
  virtual void onChange(platform::events::Event& event);

  std::shared_ptr<platform::text::TextField> _tf;
  std::string _text;
  bool _editable = true;
  std::shared_ptr<Panel> _panel;
  bool _selectable = true;
  bool _html = false;
  platform::text::TextFormat _format;
};

}  // namespace com::corvix::components
