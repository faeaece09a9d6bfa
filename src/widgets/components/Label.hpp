#pragma once
// A line of text at a position inside its parent, in the kit's font and label colour. With auto-size the
// label takes the size of its text; otherwise it keeps the width it was given and is 18 pixels high. Every
// label shares one text format, made by the first label that builds its text field. Labels take no mouse
// input until their owner turns it on; an invisible rectangle over the box is then what the mouse hits.
// Subclasses that draw the text their own way (the bitmap label) override addChildren and draw, and then
// never make the platform text field.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Pool.hpp"
#include "platform/text/TextFormat.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Sprite;
}
namespace platform::text {
class TextField;
}

namespace com::corvix::components {

class Label : public Component {
 public:
  // Height of a label without auto-size.
  static constexpr double HEIGHT = 18;

  // The one format of every label; made once, by the first label whose addChildren runs.
  static std::optional<platform::text::TextFormat> format;
  // Set only by initPool.
  static std::unique_ptr<util::Pool<std::shared_ptr<Label>>> pool;
  // Ten ready labels with every argument at its default.
  static void initPool();

  static std::shared_ptr<Label> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                       double xpos = 0, double ypos = 0, const std::string& text = "",
                                       std::int32_t fontSize = -1, bool autoSize = false);
  // Font size and auto-size are stored before the widget base's construction steps run: a subclass's
  // addChildren and first draw read them. 120 wide; the height comes with addChildren.
  explicit Label(std::string text = "", std::int32_t fontSize = -1, bool autoSize = false);  // use create()

  const std::string& get_text() const { return _text; }
  // Queues a redraw only when the text changes.
  const std::string& set_text(const std::string& value);
  bool get_autoSize() const { return _autoSize; }
  // Stored for the next draw; queues nothing.
  bool set_autoSize(bool value);
  std::int32_t get_fontSize() const { return _fontSize; }
  const std::shared_ptr<platform::text::TextField>& get_textField() const { return _tf; }
  const std::shared_ptr<platform::display::Sprite>& get_clickableArea() const { return _clickableArea; }

  // A size given by the owner ends auto-size.
  void setSize(double w, double h) override;
  void draw() override;

 protected:
  // The base's steps, then mouse input off.
  void init() override;
  void addChildren() override;

  std::int32_t _fontSize = -1;
  bool _autoSize = false;
  std::string _text;
  std::shared_ptr<platform::text::TextField> _tf;
  std::shared_ptr<platform::display::Sprite> _clickableArea;
};

}  // namespace com::corvix::components
