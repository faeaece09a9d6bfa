// The check box: built size and label place, flips by real clicks on the box or the label (its own listener
// before the caller's), and the two pictures every check box shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"

namespace check_box_test {

using com::corvix::components::CheckBox;
using com::corvix::components::Component;
using com::corvix::components::Style;
using platform::events::Event;
using platform::events::Listener;

// Runs a headless application so that clicks go through real hit testing on its stage. app_ must
// be declared before pointer_, because members are built in declaration order and the pointer is
// built from the application.
class CheckBoxTest : public testsupport::WidgetKitTest {
 protected:
  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
};

TEST_F(CheckBoxTest, BuiltUncheckedAt100By32WithItsLabelBesideTheBox) {
  const auto box = CheckBox::create(nullptr, 0, 0, "REMEMBER");
  Component::drawAll();
  EXPECT_FALSE(box->get_selected());
  EXPECT_FALSE(box->markShown());
  EXPECT_EQ(box->get_width(), 100);
  EXPECT_EQ(box->get_height(), 32);
  const auto& label = box->get_labelWidget();
  EXPECT_EQ(label->get_text(), "REMEMBER");
  // The label starts after the 24-pixel picture and a gap of 8.
  EXPECT_EQ(label->get_x(), 32);
  EXPECT_EQ(label->get_y(), 3);

  // Sized 0 × 0, the next draw takes the label's size: its own width (120), the box and the gap.
  box->setSize(0, 0);
  Component::drawAll();
  EXPECT_EQ(box->get_width(), 152);
  EXPECT_EQ(box->get_height(), 24);
  EXPECT_FALSE(box->isDrawDirty()) << "stored without another draw";
}

TEST_F(CheckBoxTest, ClicksOnBoxOrLabelFlipItBeforeTheCallerHears) {
  std::vector<bool> heard;
  // The handler reads the state during the click. It gets the new value only because the box's own
  // listener flips it first, so the order in which the two are added matters.
  const auto box = CheckBox::create(app_.stage(), 10, 10, "REMEMBER", Listener([&](Event& e) {
                                      heard.push_back(e.currentTargetAs<CheckBox>()->get_selected());
                                      EXPECT_EQ(e.get_target(), e.get_currentTarget()) << "the children take no clicks";
                                    }));
  Component::drawAll();
  struct Case {
    const char* where;
    int x, y;
  };
  // With the box at (10, 10) these are local points (10, 10), (40, 10) and (22, 22): inside the
  // picture, past the label's start at 32, and near the picture's lower right corner.
  const Case cases[] = {{"box", 20, 20}, {"label", 50, 20}, {"box corner", 32, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const bool before = box->get_selected();
    pointer_.click(c.x, c.y);
    EXPECT_NE(box->get_selected(), before);
    EXPECT_EQ(box->markShown(), box->get_selected());
  }
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

  box->set_enabled(false);
  pointer_.click(50, 20);
  EXPECT_EQ(heard.size(), 3u) << "disabled: no clicks";
  box->set_enabled(true);
  // Three flips left it selected and the disabled click changed nothing, so this one turns it off
  // and adds the final false.
  pointer_.click(50, 20);
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false})) << "the label still counts once enabled again";
}

TEST_F(CheckBoxTest, SelectedByCodeSendsNothing) {
  int clicks = 0;
  const auto box = CheckBox::create(nullptr, 0, 0, "", Listener([&](Event&) { ++clicks; }));
  // The setter returns the state now held, and setting the same value twice is harmless. The mark
  // follows at once, without a draw.
  EXPECT_TRUE(box->set_selected(true));
  EXPECT_TRUE(box->set_selected(true));
  EXPECT_TRUE(box->markShown());
  EXPECT_FALSE(box->set_selected(false));
  EXPECT_FALSE(box->markShown());
  EXPECT_EQ(clicks, 0);
}

TEST_F(CheckBoxTest, EveryBoxSharesTwoPicturesMadeOnce) {
  const auto first = CheckBox::create();
  const auto back = CheckBox::buttonBackTex;
  const auto mark = CheckBox::buttonFrontTex;
  ASSERT_TRUE(back && mark);
  // Style colours carry no alpha while getPixel32 returns it in the top byte, so full alpha is
  // added before comparing.
  const auto opaque = [](std::int32_t c) { return 0xFF000000u | static_cast<std::uint32_t>(c); };
  // The box fills the 24 × 24 picture but its rounded corners; the mark sits 2 pixels inside it.
  EXPECT_EQ(back->getPixel32(12, 12), opaque(Style::BUTTON_BACKGROUND));
  EXPECT_EQ(back->getPixel32(0, 12), opaque(Style::BUTTON_BACKGROUND));
  // Shifting by 24 leaves just the alpha, and 0 means the rounded corner is transparent whatever
  // its colour bits are.
  EXPECT_EQ(back->getPixel32(0, 0) >> 24, 0u);
  EXPECT_EQ(mark->getPixel32(12, 12), opaque(Style::RADIO_BUTTON_FACE));
  EXPECT_EQ(mark->getPixel32(1, 12), 0u);
  EXPECT_EQ(mark->getPixel32(2, 12), opaque(Style::RADIO_BUTTON_FACE));

  const std::uint32_t boxColour = back->getPixel32(12, 12);
  Style::setStyle("dracula");  // a later skin does not remake them
  // If the new skin had the same background, the unchanged pixel at the end would prove nothing,
  // so the test stops here in that case.
  ASSERT_NE(opaque(Style::BUTTON_BACKGROUND), boxColour);
  const auto second = CheckBox::create();
  // Comparing the pointers shows that the second box reused the pictures; the pixel check after it
  // shows that they were not repainted in place either.
  EXPECT_EQ(CheckBox::buttonBackTex, back);
  EXPECT_EQ(CheckBox::buttonFrontTex, mark);
  EXPECT_EQ(back->getPixel32(12, 12), boxColour);
}

}  // namespace check_box_test
