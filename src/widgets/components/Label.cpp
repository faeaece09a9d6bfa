/*
 * Shows one line of text through a platform text field, with an invisible rectangle in front as
 * the mouse area. `addChildren` builds both and makes the shared format if there is none yet;
 * later changes are only stored, and `draw` brings them to the field. Depending on auto-size,
 * `draw` either takes its size from the field or imposes its size on it.
 */
#include "widgets/components/Label.hpp"

#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

std::optional<platform::text::TextFormat> Label::format;
std::unique_ptr<util::Pool<std::shared_ptr<Label>>> Label::pool;

namespace {
// Drops both statics, so the next label that builds its text field makes a new format from the
// `Style` values of that moment.
const platform::system::ResetRegistration resetOfLabelStatics{"com::corvix::components::Label", [] {
  Label::format.reset();
  Label::pool.reset();
}};
}  // namespace

void Label::initPool() {
  pool = std::make_unique<util::Pool<std::shared_ptr<Label>>>([] { return Label::create(); }, 10);
}

std::shared_ptr<Label> Label::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                     double xpos, double ypos, const std::string& text, std::int32_t fontSize,
                                     bool autoSize) {
  return makeWidget<Label>(parent, xpos, ypos, text, fontSize, autoSize);
}

Label::Label(std::string text, std::int32_t fontSize, bool autoSize)
    : Component(120, 0),
      _fontSize(fontSize),
      _autoSize(autoSize),
      _text(std::move(text)),
      _clickableArea(std::make_shared<platform::display::Sprite>()) {}

void Label::init() {
  Component::init();
  set_mouseEnabled(false);
  set_mouseChildren(false);
}

void Label::addChildren() {
  // The constructor passes a height of 0 to the base, so the real one is set here, before the
  // field is sized from it.
  _height = HEIGHT;
  _tf = std::make_shared<platform::text::TextField>();
  // Every label lays out its text several times while it is made: once is enough.
  _tf->changeAtOnce([&] {
    _tf->set_height(_height);
    _tf->set_embedFonts(Style::embedFonts);
    _tf->set_selectable(false);
    _tf->set_mouseEnabled(false);
    // Only the label that finds no format has its font size used here, with 0 or less meaning the
    // `Style` size. A later label built with 20 reports 20 from `get_fontSize`, but its field gets
    // the shared format.
    if (!format) {
      TRACE("Generate new TextFormat");
      format.emplace(Style::get_fontName(), _fontSize > 0 ? _fontSize : Style::fontSize,
                     static_cast<std::uint32_t>(Style::LABEL_TEXT) & 0xFFFFFF);
    }
    _tf->set_defaultTextFormat(*format);
    _tf->set_text(_text);
    _tf->setTextFormat(*format);
    // White stands for "no override".
    if (Style::DEFAULT_LABEL_COLOR != 0xFFFFFF)
      _tf->set_textColor(static_cast<std::uint32_t>(Style::DEFAULT_LABEL_COLOR) & 0xFFFFFF);
  });
  addChild(_tf);
  invalidate();
  // Added after the text field, so it lies in front of it; alpha 0 hides the fill that `draw`
  // gives it.
  addChild(_clickableArea);
  _clickableArea->set_alpha(0);
}

const std::string& Label::set_text(const std::string& value) {
  if (value == _text) return _text;
  _text = value;
  invalidate();
  return _text;
}

bool Label::set_autoSize(bool value) {
  _autoSize = value;
  return value;
}

// Auto-size is cleared first, so that the next draw keeps the given width. The height does not
// last: after `setSize(50, 40)` the label draws as 50 × 18. `draw` writes its measured size
// straight to the fields because calling this would end auto-size.
void Label::setSize(double w, double h) {
  _autoSize = false;
  Component::setSize(w, h);
}

void Label::draw() {
  Component::draw();
  if (_autoSize) {
    _tf->changeAtOnce([&] {
      _tf->set_text(_text);
      _tf->set_autoSize(platform::text::TextFieldAutoSize::LEFT);
    });
    // The stored size follows the text, without queuing another draw.
    _width = _tf->get_width();
    _height = _tf->get_height();
  } else {
    _tf->changeAtOnce([&] {
      _tf->set_text(_text);
      _tf->set_autoSize(platform::text::TextFieldAutoSize::NONE);
      _tf->set_width(_width);
      _tf->set_height(HEIGHT);
    });
    _height = HEIGHT;
  }
  // Drawn afresh after the size is settled, so the mouse area matches the box of this draw and no
  // older rectangle remains.
  auto& g = _clickableArea->get_graphics();
  g.clear();
  g.beginFill(0);
  g.drawRect(0, 0, _width, get_height());
  g.endFill();
}

}  // namespace com::corvix::components
