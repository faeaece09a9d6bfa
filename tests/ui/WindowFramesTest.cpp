// The window frames on the window widget: HUD windows (a flat rounded body under a hidden title bar), the
// banner built on one, and the pop-up's themed body.
#include <gtest/gtest.h>

#include "com/corvix/components/NineSlice.hpp"
#include "com/corvix/components/Panel.hpp"
#include "com/corvix/components/SlicedRect.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/display/Tilemap.hpp"
#include "support/WidgetKitTest.hpp"
#include "ui/ConfirmWindow.hpp"
#include "ui/Growl.hpp"
#include "ui/PopUpPanel.hpp"
#include "ui/hud/HUDWindow.hpp"

namespace window_frames_test {

using com::corvix::components::Component;
using com::corvix::components::Style;

using WindowFramesTest = testsupport::WidgetKitTest;

TEST_F(WindowFramesTest, HudWindowShowsAFlatRoundedBodyBelowAHiddenTitleBar) {
  const auto window = ui::hud::HUDWindow::create(nullptr, 0, 0, "TITLE");
  EXPECT_EQ(window->get_color(), 0x202020);
  EXPECT_EQ(window->get_nineSlice()->color, 0x202020);
  EXPECT_EQ(window->get_nineSlice()->size, 8);
  EXPECT_EQ(window->get_nineSlice()->radius, 8);
  ASSERT_TRUE(window->get_titleBar());
  EXPECT_FALSE(window->get_titleBar()->get_visible());

  window->setSize(160, 90);
  Component::drawAll();
  const auto& body = window->get_panel();
  EXPECT_EQ(body->get_y(), 20);
  EXPECT_EQ(body->slicedRect->width, 160);
  EXPECT_EQ(body->slicedRect->height, 70);
  EXPECT_EQ(body->slicedRect->get_slices(), window->get_nineSlice());

  // A new colour is a new slice set rendered in it, not a tint of the old one.
  const auto old = window->get_nineSlice();
  window->set_bgColor(0x3366AA);
  EXPECT_NE(window->get_nineSlice(), old);
  EXPECT_EQ(window->get_nineSlice()->color, 0x3366AA);
  EXPECT_EQ(body->slicedRect->get_slices(), window->get_nineSlice());
  EXPECT_EQ(window->get_color(), 0x3366AA);
}

TEST_F(WindowFramesTest, BannerFaceShowsOnlyWhileFlashing) {
  const auto growl = ui::Growl::create();
  EXPECT_EQ(growl->get_width(), 120);
  EXPECT_EQ(growl->get_height(), 50);
  EXPECT_EQ(growl->get_nineSlice()->color, ui::Growl::COLOR);
  ASSERT_TRUE(growl->body());
  EXPECT_FALSE(growl->body()->get_visible());
  growl->set_msg("");
  EXPECT_FALSE(growl->get_visible());
  growl->set_msg("saving is locked");
  EXPECT_TRUE(growl->get_visible());
  EXPECT_EQ(growl->label->get_parent(), growl->get_content());
  EXPECT_EQ(growl->label->get_x(), 22);
}

TEST_F(WindowFramesTest, PopUpBodiesTakeTheThemesDarkSlicesWithoutShadow) {
  for (const bool dark : {false, true}) {
    const auto panel = ui::PopUpPanel::create(nullptr, 0, 0, 50, 40, dark);
    EXPECT_EQ(panel->nineSlices, dark ? Style::veryDarkSlices : Style::darkSlices) << dark;
    EXPECT_FALSE(panel->get_shadow());
  }
  // A pop-up's body sits below the 20-pixel header and takes the children.
  const auto confirm = ui::ConfirmWindow::create(nullptr, 0, 0);
  Component::drawAll();
  const auto& body = confirm->get_panel();
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::PopUpPanel>(body));
  EXPECT_EQ(body->get_y(), 20);
  EXPECT_EQ(body->get_height(), confirm->get_height() - 20);
  EXPECT_GT(confirm->get_content()->get_numChildren(), 1);
  EXPECT_FALSE(confirm->get_titleBar()->get_parent()) << "the header is never shown";
}

}  // namespace window_frames_test
