// The one-line text entry: its layout in the box, and the user's typing, pasting and copying as the
// application delivers them from SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/app/Clipboard.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "support/SdlKeyboard.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace input_text_test {

using com::corvix::components::Component;
using com::corvix::components::InputText;
using com::corvix::components::Style;
using platform::app::Application;
using platform::app::Clipboard;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

// Each test gets a fresh fixture with its own headless application, declared first so that it
// outlives the widgets put on its stage. Typing, pasting and mouse presses go in through the
// application, and results are read on two levels: edits holds what the widget's own listener saw,
// holderSaw what travelled on to the container.
class InputTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The style lives in static members shared by the whole process, so it is set again for each
    // test before a widget reads its colours.
    Style::setStyle("zembrix");
    holder = std::make_shared<Sprite>();
    app.stage()->addChild(holder);
    // This listener sits on the parent, so it sees what bubbles out of the widget. A change whose
    // target is the inner text field would be recorded as "other".
    holder->addEventListener(Event::CHANGE, Listener([this](Event& e) {
      holderSaw.push_back(e.get_target() == input ? "input" : "other");
    }));
  }

  // A 100 x 20 input at (10, 10) on the stage, focused by a press on it.
  void makeInput(const std::string& text = "") {
    // The listener reads the member input, which is assigned only once create returns, so it
    // relies on no change being sent while the widget is being built.
    input = InputText::create(holder, 10, 10, text, Listener([this](Event&) { edits.push_back(input->get_text()); }));
    input->setSize(100, 20);
    // The field gets its size in the draw, so the draw has to come before the press. The box then
    // covers x 10 to 110 and y 10 to 30, and the press at (30, 20) falls inside it at mid-height.
    Component::drawAll();
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 30;
    press.button.y = 20;
    app.handleEvent(press);
    press.type = SDL_MOUSEBUTTONUP;
    press.button.state = SDL_RELEASED;
    app.handleEvent(press);
    // A fatal assertion in a helper leaves the helper only. The test that called it goes on, and
    // its later failures then follow from the missing focus.
    ASSERT_EQ(app.stage()->get_focus(), input->get_textField());
  }
  void type(const std::string& text) { testsupport::sdlType(app, text); }
  void ctrlKey(SDL_Keycode sym) { testsupport::sdlCtrlKey(app, sym); }
  void paste(const std::string& text) { testsupport::sdlPaste(app, text); }

  Application app{Application::headlessConfig()};
  std::shared_ptr<Sprite> holder;
  std::shared_ptr<InputText> input;
  std::vector<std::string> edits;      // the widget's text as its "change" listener saw it
  std::vector<std::string> holderSaw;  // what reached the container above, by target
};

// Follows the field through four states: no size, an empty box, a box with text, and a box lower
// than one line. The line height depends on the font, so it is measured once and the later checks
// are relative to it.
TEST_F(InputTextTest, FieldIsCentredInTheBoxAndOneLineHighWhenEmpty) {
  auto input = InputText::create();
  Component::drawAll();
  const auto& tf = input->get_textField();
  EXPECT_DOUBLE_EQ(input->get_width(), 0);
  EXPECT_DOUBLE_EQ(tf->boxWidth(), 0) << "no size of its own";
  EXPECT_DOUBLE_EQ(tf->boxHeight(), 0);
  EXPECT_EQ(input->slicedRect->width, 0);

  input->setSize(100, 20);
  Component::drawAll();
  const double empty = tf->boxHeight();
  // The field keeps 2 pixels free at the left and the right: 100 - 2 * 2 = 96.
  EXPECT_DOUBLE_EQ(tf->boxWidth(), 96);
  EXPECT_EQ(tf->get_text(), "") << "the measuring letter is gone again";
  EXPECT_GT(empty, 4);
  EXPECT_LE(empty, 20);
  EXPECT_DOUBLE_EQ(tf->get_x(), 2);
  // Centring rounds to a whole pixel, with halves going up. For a field 17 high in the box of 20
  // this is floor(10 - 8.5 + 0.5) = 2.
  EXPECT_DOUBLE_EQ(tf->get_y(), std::floor(10 - empty / 2 + 0.5));
  EXPECT_EQ(input->slicedRect->width, 100);
  EXPECT_EQ(input->slicedRect->height, 20);
  EXPECT_EQ(tf->get_borderColor(), static_cast<std::uint32_t>(Style::BUTTON_BACKGROUND));
  EXPECT_EQ(tf->get_defaultTextFormat().color, static_cast<std::uint32_t>(Style::INPUT_TEXT));

  input->set_text("Xy");
  Component::drawAll();
  EXPECT_DOUBLE_EQ(tf->boxHeight(), empty) << "one line of text is as high as none";

  // Five pixels less than a line: the field shrinks to the box, and centring a field as high as
  // its box gives y = 0.
  input->setSize(100, empty - 5);
  Component::drawAll();
  EXPECT_DOUBLE_EQ(tf->boxHeight(), empty - 5) << "a low box caps the field";
  EXPECT_DOUBLE_EQ(tf->get_y(), 0);
}

TEST_F(InputTextTest, TypedAndPastedCodePointsCountAgainstMaxChars) {
  makeInput();
  input->set_maxChars(6);
  EXPECT_EQ(input->get_maxChars(), 6);
  // Five code points in six bytes. Counted as code points they leave room for one more, so the
  // paste adds just its "w"; counted as bytes the field would already be full.
  type("h\xC3\xA9llo");
  paste("w\xC3\xB6rld");
  EXPECT_EQ(input->get_text(), "h\xC3\xA9llow");
  EXPECT_EQ(edits, (std::vector<std::string>{"h\xC3\xA9llo", "h\xC3\xA9llow"})) << "text updated before the handler";
  EXPECT_EQ(holderSaw, (std::vector<std::string>{"input", "input"})) << "the field's own event stops at the widget";
  type("!");
  EXPECT_EQ(edits.size(), 2u) << "full: nothing typed, nothing sent";

  // A redraw writes back what the user typed.
  input->invalidate();
  Component::drawAll();
  EXPECT_EQ(input->get_textField()->get_text(), "h\xC3\xA9llow");

  // Copy and cut give the clipboard the selected code points.
  ctrlKey(SDLK_a);
  ctrlKey(SDLK_c);
  EXPECT_EQ(Clipboard::getText(), "h\xC3\xA9llow");
  // The selection runs from index 1 up to but not including 3 and is counted in code points. In
  // "héllow" that is "é" and "l", three bytes on the clipboard, and "hlow" stays behind.
  input->get_textField()->setSelection(1, 3);
  ctrlKey(SDLK_x);
  EXPECT_EQ(Clipboard::getText(), "\xC3\xA9l");
  EXPECT_EQ(input->get_text(), "hlow");
}

TEST_F(InputTextTest, PasswordShowsMasksAndCopiesNothing) {
  makeInput();
  input->set_password(true);
  Component::drawAll();
  EXPECT_TRUE(input->get_textField()->get_displayAsPassword());
  type("s3cret");
  EXPECT_EQ(input->get_text(), "s3cret");
  // A known text is put on the clipboard first, so that a copy or cut that wrote anything, even an
  // empty string, would show.
  Clipboard::setText("before");
  ctrlKey(SDLK_a);
  ctrlKey(SDLK_c);
  ctrlKey(SDLK_x);
  EXPECT_EQ(Clipboard::getText(), "before");
  EXPECT_EQ(input->get_text(), "s3cret") << "a cut from a password field takes nothing";
}

TEST_F(InputTextTest, RestrictRefusesTypedAndPastedCharactersOutsideTheSet) {
  struct Case {
    const char* restrict;
    const char* typed;
    const char* pasted;
    const char* kept;
  };
  // The typed and the pasted part are filtered separately and then joined: in the first row "12a-"
  // leaves "12-" and "3.x5e" leaves "3.5". In the escaped row the backslash only introduces "-"
  // and "^" and is not in the set itself, so "B\q" leaves "q".
  const Case cases[] = {
      {"-0123456789.", "12a-", "3.x5e", "12-3.5"},         // the stepper's set: letters refused
      {"0123456789ABCDEFabcdef", "zz", "zz12aF", "12aF"},  // the colour chooser's
      {"0-9A-F", "g1", "Z2F", "12F"},                      // ranges
      {"a-z\\-\\^", "a-^", "B\\q", "a-^q"},                // escaped "-" and "^"
      {"^0-9", "a1", "2 b", "a b"},                        // everything but digits
      {"z-a", "m", "M", "m"},                              // a range written backwards
      {"ab\\", "\\a", "c", "\\a"},                         // a trailing backslash is itself
      {"", "any", " thing", "any thing"},                  // no set: everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restrict);
    // Each case puts a new input at the same place in the same holder. The focus check in
    // makeInput confirms that the press reached the new one and not an input from an earlier case.
    makeInput();
    input->set_restrict(c.restrict);
    EXPECT_EQ(input->get_restrict(), c.restrict);
    type(c.typed);
    paste(c.pasted);
    EXPECT_EQ(input->get_text(), c.kept);
    input->set_text("");
    Component::drawAll();
  }
}

TEST_F(InputTextTest, BadTypedOrPastedTextIsTracedAndDropped) {
  makeInput();
  TraceCapture trace;
  // The literals are split because a hex escape takes in all hex digits that follow: without the
  // break, "b" would be read as part of the escape after "a". The same holds for the "d" in the
  // paste below.
  type("a\xFF" "b\xC3");  // a stray byte and a cut-off sequence
  paste("c\x80\xE2\x82" "d");
  EXPECT_EQ(input->get_text(), "abcd");
  EXPECT_TRUE(trace.contains("invalid UTF-8"));

  // A paste far larger than any field needs is cut to the field's limit, traced.
  trace.clear();
  input->set_text("");
  Component::drawAll();
  paste(std::string(1'000'000, 'x'));
  const auto length = input->get_textField()->get_length();
  EXPECT_EQ(length, platform::text::TextField::kMaxUserLength);
  // The pasted letters are one byte each, so the byte size of the string equals the field's length
  // in characters.
  EXPECT_EQ(input->get_text().size(), static_cast<std::size_t>(length));
  EXPECT_TRUE(trace.contains("paste"));
  paste("more");
  EXPECT_EQ(input->get_textField()->get_length(), length) << "a full field takes no more";
}

TEST_F(InputTextTest, TypedTextIsDrawnInsideTheFieldOverTheFace) {
  auto* renderer = platform::render::Renderer::current();
  ASSERT_NE(renderer, nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  makeInput();
  const auto& tf = input->get_textField();
  // Pixels inside the field's border that are not the face's colour.
  const auto ink = [&] {
    app.stage()->set_focus(nullptr);  // no caret
    Component::drawAll();
    const auto shot = renderer->renderToNewBitmap(*holder, 120, 40, 0xFF000000);
    const std::uint32_t face = 0xFF000000u | static_cast<std::uint32_t>(Style::BUTTON_BACKGROUND);
    int n = 0;
    // The bounds are in the holder's pixels: the widget starts at 10 and the field 2 further in,
    // and one more pixel on each side leaves out the border. Across, that is 13 up to but not
    // including 107.
    for (int y = 10 + static_cast<int>(tf->get_y()) + 1; y < 10 + tf->get_y() + tf->boxHeight() - 1; ++y)
      for (int x = 13; x < 10 + 2 + 96 - 1; ++x) n += shot->getPixel32(x, y) != face;
    return n;
  };
  EXPECT_EQ(ink(), 0);
  // The count above cleared the focus, and typed text goes to the focused field.
  app.stage()->set_focus(tf);
  type("h\xC3\xA9llo");
  const int typed = ink();
  EXPECT_GT(typed, 30);
  input->set_password(true);
  EXPECT_GT(ink(), 10) << "masks in place of the letters";
}

}  // namespace input_text_test
