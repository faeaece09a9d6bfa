// The multi-line text box and the text area: layout, the look of its flags, the user's edits, and how the
// area's scroll bar follows the field (after a draw, on edits, by the wheel, scrollToTop).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/ScrollSlider.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/Text.hpp"
#include "widgets/components/TextArea.hpp"

namespace text_test {

using com::corvix::components::Component;
using com::corvix::components::Style;
using com::corvix::components::Text;
using com::corvix::components::TextArea;
using platform::app::Application;
using platform::events::Event;
using platform::events::Listener;
using platform::text::TextFieldType;

// Drives the widgets through a headless application: input is built as SDL events and handed to
// it, so it takes the same route as a user's.
class TextTest : public ::testing::Test {
 protected:
  // The theme table is static and shared between tests, so each one sets its skin before it makes
  // a widget.
  void SetUp() override { Style::setStyle("zembrix"); }

  // Sends text to whatever has the focus, so a test must set the focus first. The copy adds no
  // terminator and relies on the zeroed event for it, so the text must stay shorter than SDL's
  // fixed 32-byte buffer.
  void type(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    text.copy(e.text.text, text.size());
    app.handleEvent(e);
  }
  // The motion comes first to put the pointer over the target of the wheel. Positive notches
  // scroll towards the top.
  void wheelAt(int x, int y, int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    app.handleEvent(e);
    // SDL_Event is a union, so the motion's fields are cleared before the wheel's are filled in.
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    app.handleEvent(e);
  }

  Application app{Application::headlessConfig()};
};

// An area on the stage at (0, 0) exactly ten lines high, holding the lines "1" … "30", its bar up to date.
class TextAreaTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    area = TextArea::create(app.stage());
    Component::drawAll();
    // Measured after the first draw and not written as a number, so the tests hold for any font
    // height.
    const double line = area->get_textField()->getLineMetrics(0).height;
    std::string text = "1";
    for (int i = 2; i <= 30; ++i) text += "\n" + std::to_string(i);
    area->set_text(text);
    // The field is 4 less than the box, and its text has 2 pixels of gutter each side.
    area->setSize(200, 10 * line + 8 + line / 2);
    Component::drawAll();
    // The bar takes its range from the field one frame after a draw, so without this step it would
    // still be out of date.
    app.stepFrame();
  }
  // Counted from 1, like the bar's value, so the two can be compared directly.
  int firstLine() const { return area->get_textField()->get_scrollV(); }
  double barValue() const { return area->get_scrollbar()->get_value(); }

  std::shared_ptr<TextArea> area;
};

TEST_F(TextTest, BoxIs200By100WithTheFieldInsideItsPanel) {
  auto box = Text::create(nullptr, 0, 0, "hello");
  Component::drawAll();
  const auto& tf = box->get_textField();
  EXPECT_DOUBLE_EQ(box->get_width(), 200);
  EXPECT_DOUBLE_EQ(box->get_height(), 100);
  EXPECT_DOUBLE_EQ(tf->boxWidth(), 196);
  EXPECT_DOUBLE_EQ(tf->boxHeight(), 96);
  EXPECT_DOUBLE_EQ(tf->get_x(), 2);
  EXPECT_DOUBLE_EQ(tf->get_y(), 2);
  EXPECT_TRUE(tf->get_multiline());
  EXPECT_TRUE(tf->get_wordWrap());
  EXPECT_EQ(tf->get_text(), "hello");
  EXPECT_EQ(tf->getTextFormat(0, 1).color, static_cast<std::uint32_t>(Style::LABEL_TEXT));
  EXPECT_DOUBLE_EQ(box->get_panel()->get_width(), 200);
  EXPECT_EQ(box->get_panel()->get_color(), Style::TEXT_BACKGROUND);
  EXPECT_EQ(box->get_panel()->get_parent(), box);

  box->set_text("hello");
  EXPECT_TRUE(box->isDrawDirty()) << "the same text still redraws";
}

// Editable wins over selectable: in the first case selectable is off, yet the field still takes
// the mouse and allows selection, as editing needs both.
TEST_F(TextTest, EditableSelectableAndHtmlDecideWhatTheFieldDoes) {
  struct Case {
    bool editable;
    bool selectable;
    TextFieldType type;
    bool mouse;
  };
  auto box = Text::create();
  for (const Case c : {Case{true, false, TextFieldType::INPUT, true}, Case{false, false, TextFieldType::DYNAMIC, false},
                       Case{false, true, TextFieldType::DYNAMIC, true}}) {
    SCOPED_TRACE(testing::Message() << c.editable << c.selectable);
    box->set_editable(c.editable);
    box->set_selectable(c.selectable);
    Component::drawAll();
    const auto& tf = box->get_textField();
    EXPECT_EQ(tf->get_type(), c.type);
    EXPECT_EQ(tf->get_mouseEnabled(), c.mouse);
    EXPECT_EQ(tf->get_selectable(), c.mouse);
  }

  box->set_html(true);
  box->set_text("<b>bold</b> and plain");
  Component::drawAll();
  EXPECT_EQ(box->get_textField()->get_text(), "bold and plain");
  EXPECT_EQ(box->get_textField()->getTextFormat(0, 1).bold, true);
  // The box keeps the markup as its text, while the field holds only what the markup displays.
  EXPECT_EQ(box->get_text(), "<b>bold</b> and plain");
}

TEST_F(TextTest, TypingUpdatesTheTextBeforeTheBoxPassesTheEditOn) {
  std::vector<std::string> seen;
  auto box = Text::create(app.stage(), 0, 0, "ab");
  box->addEventListener(Event::CHANGE, Listener([&](Event& e) {
    // Read inside the listener, so the recorded text shows what the box held at the moment of the
    // event, not afterwards.
    seen.push_back(box->get_text());
    EXPECT_EQ(e.get_target(), box);
  }));
  Component::drawAll();
  // Typed text goes to the focused field, and the caret is then put after "ab" so that the "c" is
  // appended.
  app.stage()->set_focus(box->get_textField());
  box->get_textField()->setSelection(2, 2);
  type("c");
  EXPECT_EQ(seen, std::vector<std::string>{"abc"});
  // The redraw writes the box's own text into the field, so a box that had missed the edit would
  // put "ab" back.
  box->invalidate();
  Component::drawAll();
  EXPECT_EQ(box->get_textField()->get_text(), "abc") << "a redraw keeps what was typed";
}

TEST_F(TextAreaTest, BarFollowsTheFieldOneFrameAfterADraw) {
  const auto& bar = area->get_scrollbar();
  ASSERT_EQ(area->get_textField()->get_numLines(), 30);
  ASSERT_EQ(area->get_textField()->get_bottomScrollV(), 10);
  EXPECT_DOUBLE_EQ(bar->get_minimum(), 1);
  EXPECT_DOUBLE_EQ(bar->get_maximum(), 21);
  EXPECT_EQ(bar->get_pageSize(), 10);
  EXPECT_DOUBLE_EQ(bar->get_scrollSlider()->get_thumbPercent(), 10.0 / 30);
  EXPECT_DOUBLE_EQ(bar->get_x(), 182);
  EXPECT_DOUBLE_EQ(bar->get_height(), area->get_height());
  EXPECT_DOUBLE_EQ(area->get_textField()->boxWidth(), 200 - bar->get_width() - 4);

  // Everything fits: the thumb fills the track, and a bar that hides itself does so at its next draw.
  area->set_autoHideScrollBar(true);
  EXPECT_TRUE(area->get_autoHideScrollBar());
  area->set_text("short");
  Component::drawAll();
  EXPECT_DOUBLE_EQ(bar->get_maximum(), 21) << "not before the next frame";
  app.stepFrame();
  EXPECT_DOUBLE_EQ(bar->get_scrollSlider()->get_thumbPercent(), 1);
  // The frame only brings the bar up to date. Its visibility changes when it draws, hence this
  // second draw.
  Component::drawAll();
  EXPECT_FALSE(bar->get_visible());
}

TEST_F(TextAreaTest, WheelAndBarMoveTheFirstVisibleLine) {
  const auto& bar = area->get_scrollbar();
  bar->set_value(10);
  // The area scrolls its field in answer to this event, so the test sends it after setting the
  // value.
  bar->dispatchEvent(std::make_shared<Event>(Event::CHANGE));  // as a drag of the thumb sends it
  EXPECT_EQ(firstLine(), 10);

  // One line a notch: 10 - 3 = 7. The next ten notches would lead to -3 and are held at 1, and
  // four the other way give 5.
  wheelAt(50, 20, 3);
  EXPECT_EQ(firstLine(), 7);
  EXPECT_DOUBLE_EQ(barValue(), 7);
  wheelAt(50, 20, 10);
  EXPECT_EQ(firstLine(), 1) << "the top stops it";
  EXPECT_DOUBLE_EQ(barValue(), 1);
  wheelAt(50, 20, -4);
  EXPECT_EQ(firstLine(), 5);
}

TEST_F(TextAreaTest, AnEditScrollsTheCaretLineNearTheTop) {
  const auto& tf = area->get_textField();
  app.stage()->set_focus(tf);
  // Line offsets count from 0 and the first visible line from 1, so index 7 is the eighth line.
  const int onLine7 = tf->getLineOffset(7);  // the line "8"
  tf->setSelection(onLine7, onLine7);
  std::vector<int> barAtChange;
  area->addEventListener(Event::CHANGE, Listener([&](Event&) { barAtChange.push_back(static_cast<int>(barValue())); }));
  type("x");
  EXPECT_EQ(area->get_text().substr(area->get_text().find("x") - 1, 3), "\nx8");
  // The caret is on the eighth line, so one line of context stays visible above it.
  EXPECT_EQ(firstLine(), 7);
  EXPECT_DOUBLE_EQ(barValue(), 7);
  EXPECT_EQ(barAtChange.size(), 1u);
}

TEST_F(TextAreaTest, ScrollToTopWaitsTwentyMilliseconds) {
  // Field and bar are moved separately, so that both have a distance to come back from.
  area->get_textField()->set_scrollV(15);
  area->get_scrollbar()->set_value(15);
  app.stage()->set_frameRate(100);  // 10 ms frames
  area->scrollToTop();
  EXPECT_EQ(firstLine(), 15);
  app.stepFrame();
  EXPECT_EQ(firstLine(), 15);
  // Two frames of 10 ms reach the 20 ms delay; after the first, only 10 ms had passed.
  app.stepFrame();
  EXPECT_EQ(firstLine(), 1);
  EXPECT_DOUBLE_EQ(barValue(), 1);

  // An area gone before its time is left alone.
  area->scrollToTop();
  // The stage and the fixture each hold the area, so both must let go of it, and the draw queue is
  // emptied too, before it can expire.
  app.stage()->removeChild(area);
  Component::needsDraw.clear();
  const std::weak_ptr<TextArea> gone = area;
  area.reset();
  ASSERT_TRUE(gone.expired()) << "the pending call does not keep it";
  // Three frames are 30 ms, enough to pass the moment when the pending call falls due with its
  // area gone.
  app.runFrames(3);
}

}  // namespace text_test
