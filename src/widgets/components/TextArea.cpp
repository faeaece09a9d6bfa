/*
 * Adds a vertical scroll bar to the text box and keeps bar and field at the same line. Movement of
 * the bar or wheel is written to the field as a line number, while edits and redraws go from the
 * field back to the bar. Line counts are valid only after the field has laid out its text, so
 * draw() puts the bar's update off to the next frame.
 */
#include "widgets/components/TextArea.hpp"

#include <cmath>

#include "platform/app/TimerQueue.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/ScrollBar.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;

namespace {
// Rounds halves upward, so 3.5 gives 4 and 3.4 gives 3; the bar's value may be fractional, but the
// field scrolls by whole lines.
double round(double x) { return std::floor(x + 0.5); }
}  // namespace

std::shared_ptr<TextArea> TextArea::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                           double xpos, double ypos, const std::string& text) {
  return makeText<TextArea>(parent, xpos, ypos, text);
}

void TextArea::init() {
  Text::init();
  addEventListener(platform::events::MouseEvent::MOUSE_WHEEL, Listener::method(this, &TextArea::onMouseWheel));
}

// The base call comes first because it creates the field; the bar is then added after it and so
// lies on top.
void TextArea::addChildren() {
  Text::addChildren();
  _scrollbar = VScrollBar::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()),
                                  0, 0, Listener::method(this, &TextArea::onScrollbarScroll));
}

void TextArea::draw() {
  Text::draw();
  // Replaces the width Text::draw() has just set, so that text wraps before it reaches the bar.
  _tf->set_width(_width - _scrollbar->get_width() - 4);
  _scrollbar->set_x(_width - 18);
  _scrollbar->set_height(_height);
  _scrollbar->drawNow();
  // The bar follows once the field has laid the text out, next frame.
  addEventListener(Event::ENTER_FRAME, Listener::method(this, &TextArea::onTextScrollDelay));
}

void TextArea::onTextScrollDelay(Event&) {
  // Removing itself first makes this run for one frame after a draw, not on every frame.
  removeEventListener(Event::ENTER_FRAME, Listener::method(this, &TextArea::onTextScrollDelay));
  updateScrollbar();
}

void TextArea::updateScrollbar() {
  const int lines = _tf->get_numLines();
  const int maxScroll = _tf->get_maxScrollV();
  const int visible = lines - maxScroll + 1;
  // A field always has a line; the guard keeps a fraction of 0 / 0 out of the bar.
  const double thumb = lines > 0 ? static_cast<double>(visible) / lines : 1.0;
  _scrollbar->setSliderParams(1, maxScroll, _tf->get_scrollV());
  _scrollbar->setThumbPercent(thumb);
  _scrollbar->set_pageSize(visible);
}

// The base class stores the text and informs listeners first, so they run before the scroll
// position is adjusted.
void TextArea::onChange(Event& event) {
  Text::onChange(event);
  updateScrollbar();
  // Sets the scroll position from the caret's line; onTextScroll() then reads back the position
  // the field really took.
  _tf->set_scrollV(_tf->getLineIndexOfChar(_tf->get_caretIndex()));
  onTextScroll();
}

void TextArea::onTextScroll() {
  _scrollbar->set_value(_tf->get_scrollV());
  updateScrollbar();
}

void TextArea::onScrollbarScroll(Event&) { _tf->set_scrollV(static_cast<int>(round(_scrollbar->get_value()))); }

void TextArea::onMouseWheel(platform::events::MouseEvent& event) {
  // A positive delta lowers the value and shows earlier lines: from 5, a delta of 1 gives 4. The
  // next line reads the value back from the bar, so any limit the bar applies reaches the field
  // too.
  _scrollbar->set_value(_scrollbar->get_value() - event.get_delta());
  _tf->set_scrollV(static_cast<int>(round(_scrollbar->get_value())));
}

void TextArea::scrollToTop() {
  // Held weakly: an area gone meanwhile is left alone.
  std::weak_ptr<TextArea> weak = std::static_pointer_cast<TextArea>(shared_from_this());
  platform::app::setTimeout(
      [weak] {
        // The locked pointer keeps the area alive until the callback ends. Bar and field are both
        // set, so they agree on the first line.
        auto self = weak.lock();
        if (!self) return;
        self->_scrollbar->set_value(self->_scrollbar->get_minimum());
        self->_tf->set_scrollV(1);
      },
      SCROLL_TO_TOP_DELAY);
}

// The flag lives in the bar, so both accessors need addChildren() to have run.
bool TextArea::get_autoHideScrollBar() const { return _scrollbar->get_autoHide(); }

bool TextArea::set_autoHideScrollBar(bool value) {
  _scrollbar->set_autoHide(value);
  return value;
}

}  // namespace com::corvix::components
