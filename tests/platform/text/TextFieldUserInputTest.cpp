// What a text field takes from the user's typing and pasting when the input is malformed or too large.
#include <gtest/gtest.h>

#include <string>

#include "platform/app/Clipboard.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"

namespace {

using platform::system::TraceCapture;
using platform::text::TextField;

struct TextFieldUserInput : ::testing::Test {
  std::shared_ptr<platform::display::Stage> stage = platform::display::Stage::create(400, 300);
  std::shared_ptr<TextField> tf = std::make_shared<TextField>();

  void SetUp() override {
    tf->set_type(platform::text::TextFieldType::INPUT);
    stage->addChild(tf);
    stage->set_focus(tf);
  }
  void paste(const std::string& text) {
    platform::app::Clipboard::setText(text);
    stage->onKey(true, 86, 0, 0, true, false, false);
    stage->onKey(false, 86, 0, 0, true, false, false);
  }
};

TEST_F(TextFieldUserInput, InvalidUtf8IsDroppedAndTracedButARealReplacementCharacterStays) {
  struct Case {
    const char* name;
    std::string input;
    std::string kept;
    bool traced;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80" "b", "ab", true},
      {"cut-off sequence", "c\xE2\x82", "c", true},
      {"overlong slash", "\xC0\xAF" "d", "d", true},
      {"surrogate", "\xED\xA0\x80" "e", "e", true},
      {"U+FFFD itself", "\xEF\xBF\xBD", "\xEF\xBF\xBD", false},
      {"valid", "\xC3\xA9\xF0\x9F\x99\x82", "\xC3\xA9\xF0\x9F\x99\x82", false},
  };
  for (const Case& c : cases) {
    for (const bool pasted : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pasted ? " pasted" : " typed"));
      tf->set_text("");
      TraceCapture trace;
      if (pasted)
        paste(c.input);
      else
        stage->onTextInput(c.input);
      EXPECT_EQ(tf->get_text(), c.kept);
      EXPECT_EQ(trace.contains("invalid UTF-8"), c.traced);
    }
  }
}

TEST_F(TextFieldUserInput, UserTextStopsAtTheFieldLimitAfterTheRestrictFilter) {
  constexpr int kMax = TextField::kMaxUserLength;
  tf->set_text(std::string(kMax - 3, 'a'));  // code may set what it likes
  tf->setSelection(kMax, kMax);
  tf->set_restrict(std::string("a-z"));
  TraceCapture trace;
  paste("1b2c3d4e");  // filtered first: four letters for three places
  EXPECT_EQ(tf->get_length(), kMax);
  EXPECT_EQ(tf->get_text().substr(kMax - 4), "abcd");
  EXPECT_TRUE(trace.contains("limit"));

  // A selection makes room as the user replaces it; a field set longer by code takes nothing more.
  tf->setSelection(0, 2);
  paste("xyz");
  EXPECT_EQ(tf->get_length(), kMax);
  EXPECT_EQ(tf->get_text().substr(0, 3), "xya");
  tf->set_text(std::string(kMax + 10, 'a'));
  tf->setSelection(0, 0);
  stage->onTextInput("q");
  EXPECT_EQ(tf->get_length(), kMax + 10);
}

}  // namespace
