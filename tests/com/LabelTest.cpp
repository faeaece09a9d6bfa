// The kit's text label: what it stores before the widget base builds it, and when it asks for a redraw.
#include <gtest/gtest.h>

#include "com/corvix/components/Label.hpp"
#include "platform/text/TextField.hpp"

namespace label_test {

using com::corvix::components::Component;
using com::corvix::components::Label;

// Records what the base's construction steps let addChildren see.
class Peek : public Label {
 public:
  Peek(std::string text, std::int32_t fontSize, bool autoSize) : Label(std::move(text), fontSize, autoSize) {}
  std::int32_t seenFontSize = 0;
  bool seenAutoSize = false;
  std::string seenText;

 protected:
  void addChildren() override {
    seenFontSize = _fontSize;
    seenAutoSize = _autoSize;
    seenText = get_text();
  }
  void draw() override {}
};

TEST(LabelTest, SubclassSeesSizeAndAutoSizeWhileBeingBuilt) {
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
  Component::drawAll();
  label->set_text("same");
  EXPECT_FALSE(label->isDrawDirty());
  label->set_autoSize(true);
  EXPECT_FALSE(label->isDrawDirty()) << "auto-size is stored for the next draw";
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
  label->setSize(40, 10);
  EXPECT_FALSE(label->get_autoSize());
  EXPECT_TRUE(label->isDrawDirty());
  Component::drawAll();
  EXPECT_DOUBLE_EQ(label->get_width(), 40);
  EXPECT_DOUBLE_EQ(label->get_height(), 10);

  // The same size again still ends auto-size, though it queues nothing.
  label->set_autoSize(true);
  label->setSize(40, 10);
  EXPECT_FALSE(label->get_autoSize());
  EXPECT_FALSE(label->isDrawDirty());
}

}  // namespace label_test
