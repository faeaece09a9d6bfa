// The kit's text label: what it stores before the widget base builds it, and when it asks for a redraw.
#include <gtest/gtest.h>

#include "platform/display/Sprite.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"

namespace label_test {

using com::corvix::components::Component;
using com::corvix::components::Label;
using com::corvix::components::Style;
using platform::system::TraceCapture;

// Records what the base's construction steps let addChildren see.
class Peek : public Label {
 public:
  // Passes its arguments straight to Label. The seen members start at 0, false and empty, so
  // values that differ from those show that they were already stored when addChildren ran.
  Peek(std::string text, std::int32_t fontSize, bool autoSize) : Label(std::move(text), fontSize, autoSize) {}
  std::int32_t seenFontSize = 0;
  bool seenAutoSize = false;
  std::string seenText;

 protected:
  // A virtual call made from Label's constructor would not reach this override, so the building
  // steps have to run after the constructor has finished. Label's own addChildren is not called,
  // which is why draw below is emptied as well.
  void addChildren() override {
    seenFontSize = _fontSize;
    seenAutoSize = _autoSize;
    seenText = get_text();
  }
  void draw() override {}
};

TEST(LabelTest, SubclassSeesSizeAndAutoSizeWhileBeingBuilt) {
  // Built through makeWidget because the construction steps run there. Font size 1 and auto-size
  // true are chosen to differ from Peek's initial values.
  auto peek = com::corvix::components::makeWidget<Peek>(nullptr, 3, 4, "hi", 1, true);
  EXPECT_EQ(peek->seenFontSize, 1);
  EXPECT_TRUE(peek->seenAutoSize);
  EXPECT_EQ(peek->seenText, "hi");
  EXPECT_TRUE(peek->isDrawDirty()) << "construction queues the first draw";

  // The callers' form: no font size, no auto-size, a platform text field holding the text.
  auto parent = std::make_shared<platform::display::Sprite>();
  auto plain = Label::create(parent, 0, 0, "plain");
  EXPECT_EQ(plain->get_fontSize(), -1);
  EXPECT_FALSE(plain->get_autoSize());
  EXPECT_EQ(plain->get_parent(), parent);
  ASSERT_TRUE(plain->get_textField());
  EXPECT_EQ(plain->get_textField()->get_text(), "plain");
}

TEST(LabelTest, RedrawsOnlyForAChangedText) {
  auto label = Label::create(nullptr, 0, 0, "same");
  // The first draw clears the flag set by construction. Without it the check after the unchanged
  // text could not tell an old request from a new one.
  Component::drawAll();
  label->set_text("same");
  EXPECT_FALSE(label->isDrawDirty());
  label->set_autoSize(true);
  EXPECT_FALSE(label->isDrawDirty()) << "auto-size is stored for the next draw";
  // An empty text is a change like any other. The next text is set while this redraw is still
  // waiting, and the one draw that follows shows the last text and applies the stored auto-size.
  label->set_text("");
  EXPECT_TRUE(label->isDrawDirty());
  label->set_text("longer text");
  Component::drawAll();
  EXPECT_EQ(label->get_textField()->get_text(), "longer text");
  EXPECT_DOUBLE_EQ(label->get_width(), label->get_textField()->get_width()) << "auto-size applied by that draw";
}

TEST(LabelTest, GivenSizeEndsAutoSize) {
  auto label = Label::create(nullptr, 0, 0, "a long text for a small box", -1, true);
  Component::drawAll();
  ASSERT_TRUE(label->get_autoSize());
  // A size given from outside wins over auto-size. The width of 40 is kept, while the draw sets
  // the height to 18 in place of the 10 asked for.
  label->setSize(40, 10);
  EXPECT_FALSE(label->get_autoSize());
  EXPECT_TRUE(label->isDrawDirty());
  Component::drawAll();
  EXPECT_DOUBLE_EQ(label->get_width(), 40);
  EXPECT_DOUBLE_EQ(label->get_height(), 18) << "without auto-size a label is one line high, whatever it was given";

  // The same size again still ends auto-size, though it queues nothing.
  label->set_autoSize(true);
  // 40 by 18 is the size the last draw left behind, so nothing changes and nothing is queued.
  // Passing 40 by 10 again would not be the same size.
  label->setSize(40, 18);
  EXPECT_FALSE(label->get_autoSize());
  EXPECT_FALSE(label->isDrawDirty());
}

TEST(LabelTest, DefaultLabelIsOneLineOf120PixelsWithTheMouseOff) {
  auto label = Label::create();
  EXPECT_EQ(label->get_text(), "");
  EXPECT_FALSE(label->get_mouseEnabled());
  EXPECT_FALSE(label->get_mouseChildren());
  Component::drawAll();
  EXPECT_DOUBLE_EQ(label->get_width(), 120);
  EXPECT_DOUBLE_EQ(label->get_height(), 18);
  // The bounds are taken in the label's own coordinates, so the label's position plays no part.
  const auto hit = label->get_clickableArea()->getBounds(label.get());
  EXPECT_EQ(hit, platform::geom::Rectangle(0, 0, 120, 18));
  EXPECT_DOUBLE_EQ(label->get_clickableArea()->get_alpha(), 0);
  // Turned on by the owner, the invisible rectangle takes the presses.
  label->set_enabled(true);
  EXPECT_TRUE(label->get_mouseEnabled());
  // The point (60, 9) is the middle of the 120 by 18 area. An alpha of 0 hides the rectangle but
  // does not stop it from being hit.
  EXPECT_TRUE(label->get_clickableArea()->hitTestPoint(60, 9, true));
}

TEST(LabelTest, FirstLabelMakesTheOneSharedFormat) {
  struct Case {
    std::int32_t firstSize;
    double sharedSize;
  };
  // A positive first size is taken over, while -1 and 0 both give 13. The second label asks for 8
  // each time and still gets the shared size.
  for (const Case c : {Case{20, 20}, Case{-1, 13}, Case{0, 13}}) {
    SCOPED_TRACE(c.firstSize);
    // The format is a static shared by the whole process, and a label made by an earlier test may
    // have created it. Unless it is reset, the first label here would not be the one that makes
    // it.
    Label::format.reset();  // a fresh run
    TraceCapture trace;
    auto first = Label::create(nullptr, 0, 0, "a", c.firstSize);
    auto later = Label::create(nullptr, 0, 0, "b", 8);
    ASSERT_TRUE(Label::format);
    EXPECT_EQ(Label::format->size, c.sharedSize);
    EXPECT_EQ(Label::format->color, static_cast<std::uint32_t>(Style::LABEL_TEXT));
    EXPECT_EQ(later->get_textField()->getTextFormat().size, c.sharedSize) << "a later size is not looked at";
    int made = 0;
    // Counts exact matches of the message, so two labels that made a format each would give 2.
    for (const auto& m : trace.messages()) made += m == "Generate new TextFormat";
    EXPECT_EQ(made, 1);
  }
}

TEST(LabelTest, OverrideColourUnlessWhite) {
  // The override is static and would colour the labels of later tests. The checks in the loop are
  // non-fatal, so the line that restores it is reached even when one fails.
  const std::int32_t saved = Style::DEFAULT_LABEL_COLOR;
  for (const std::int32_t override : {0xFFFFFF, 0x123456}) {
    Style::DEFAULT_LABEL_COLOR = override;
    auto label = Label::create(nullptr, 0, 0, "x");
    Component::drawAll();
    // White stands for "no override" and gives the style's colour. Any other value, here 0x123456,
    // is used as it is.
    const std::uint32_t expected = override == 0xFFFFFF ? Style::LABEL_TEXT : override;
    EXPECT_EQ(label->get_textField()->getTextFormat(0, 1).color, expected) << std::hex << override;
  }
  Style::DEFAULT_LABEL_COLOR = saved;
}

TEST(LabelTest, PoolHoldsTenLabelsWithoutParent) {
  Label::initPool();
  ASSERT_TRUE(Label::pool);
  ASSERT_EQ(Label::pool->objects.size(), 10u);
  // Pooled labels wait without a parent and without text, so whoever takes one has to supply both.
  for (const auto& label : Label::pool->objects) {
    EXPECT_FALSE(label->get_parent());
    EXPECT_EQ(label->get_text(), "");
  }
}

}  // namespace label_test
