// The window frames on the window widget: HUD windows (a flat rounded body under a hidden title bar), the
// banner built on one, and the pop-up's themed body.
#include <gtest/gtest.h>

#include "platform/app/TimerQueue.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/net/Loader.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Clock.hpp"
#include "platform/text/TextField.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/ClearPanel.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/Growl.hpp"
#include "widgets/HUDWindow.hpp"
#include "widgets/PopUpPanel.hpp"
#include "widgets/TitleLabel.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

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

  // Setting the size only queues the layout, so the body has its new measures after drawAll. The
  // hidden title bar still takes its 20 pixels: the body starts at y 20 and is 90 - 20 = 70 high.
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
  // No drawAll runs between the colour change and this check: the body must take the new slices at
  // once.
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
  // An empty message hides the whole banner, and a text brings it back. The body behind the text
  // has its own visibility and stays hidden in both cases.
  growl->set_msg("");
  EXPECT_FALSE(growl->get_visible());
  growl->set_msg("saving is locked");
  EXPECT_TRUE(growl->get_visible());
  EXPECT_EQ(growl->label->get_parent(), growl->get_content());
  EXPECT_EQ(growl->label->get_x(), 22);
  // This centres the label in the space under the 20-pixel title bar. For a label 18 high, 25 - 9
  // - 10 = 6, the same as the middle of the remaining 30 pixels, 15, less half the label.
  EXPECT_EQ(growl->label->get_y(), 50 / 2 - growl->label->get_height() / 2 - 10);
  EXPECT_FALSE(growl->body()->get_visible()) << "the text shows on no background";
  // The lock icon sits left of the text, a little faded.
  ASSERT_TRUE(growl->icon);
  EXPECT_EQ(growl->icon->get_parent(), growl->get_content());
  EXPECT_EQ(growl->icon->get_x(), 7);
  EXPECT_EQ(growl->icon->get_y(), 9);
  EXPECT_DOUBLE_EQ(growl->icon->get_alpha(), 0.8);
}

TEST_F(WindowFramesTest, BannerExplainsItselfOnRollOverAndPlaysTheAlertWhenFlashing) {
  const auto growl = ui::Growl::create();
  // The tip box is shared by all objects, so it must be hidden before the roll-over for the later
  // checks to mean anything.
  const auto& tip = ui::ToolTip::get_tip();
  EXPECT_FALSE(tip->get_visible());
  growl->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::ROLL_OVER));
  EXPECT_FALSE(tip->get_visible()) << "the pointer must rest on it first";
  EXPECT_EQ(ui::ToolTip::positionOf(*growl), ui::TipPos::Top);
  // The manual clock passes the half-second rest without a real wait, and runDue then fires the
  // tip's timer. The mode is a static setting that would carry over to other code, so it is
  // switched back as soon as the timer has run.
  platform::system::Clock::setManual(true);
  platform::system::Clock::advance(500);
  platform::app::TimerQueue::instance().runDue();
  platform::system::Clock::setManual(false);
  EXPECT_TRUE(tip->get_visible());
  EXPECT_EQ(ui::ToolTip::get_field()->get_text(), "Don't worry, this game just has public updates disabled");
  growl->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::ROLL_OUT));
  EXPECT_FALSE(tip->get_visible());

  std::vector<std::string> played;
  // The hook receives the sound's address, so the test can record what would be played. The
  // comparison with a one-element list also shows that a flash asks for it exactly once.
  growl->previewSound = [&played](const std::string& url) { played.push_back(url); };
  growl->flash();
  EXPECT_EQ(played, std::vector<std::string>{"/effects/alert/alert.ogg.mp3"});
}

TEST_F(WindowFramesTest, ClearPanelShowsNoFaceAndClipsItsContentToItsSize) {
  const auto holder = std::make_shared<platform::display::Sprite>();
  const auto panel = ui::ClearPanel::create(holder, 10, 10, 0.2);
  EXPECT_DOUBLE_EQ(panel->a, 0.2);
  EXPECT_FALSE(panel->get_shadow());
  // The bitmap is far larger than the panel's 50 x 40, so any red outside that area would mean the
  // content is not clipped.
  auto red = std::make_shared<platform::display::BitmapData>(200, 200, false, 0xFFFF0000);
  panel->addChild(std::make_shared<platform::display::Bitmap>(red));
  panel->setSize(50, 40);
  Component::drawAll();
  EXPECT_FALSE(panel->slicedRect->tilemap->get_visible());
  // Called directly rather than through the queue, so the draw surely runs a second time even
  // though nothing has changed.
  panel->draw();  // a redraw brings no face back
  EXPECT_FALSE(panel->slicedRect->tilemap->get_visible());

  auto* renderer = platform::render::Renderer::current();
  // The skip comes after the checks that need no renderer, so those still count on a machine
  // without OpenGL.
  if (!renderer) GTEST_SKIP() << "no headless OpenGL on this machine";
  // The holder is rendered rather than the panel, so the panel's offset of 10 shows in the
  // picture. The 120 x 100 area leaves a black margin on every side where spilled content would be
  // seen.
  const auto bd = renderer->renderToNewBitmap(*holder, 120, 100, 0xFF000000);
  ASSERT_TRUE(bd);
  int shown = 0;
  // Each comparison adds 0 or 1. Only pure opaque red counts, so a blended edge would make the
  // total fall short of 2000.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x) shown += bd->getPixel32(x, y) == 0xFFFF0000u;
  EXPECT_EQ(shown, 50 * 40);
  // The corners pin down the position, which the count alone would not: from 10, a width of 50
  // ends at x 59 and a height of 40 at y 49, so x 60 is already background.
  EXPECT_EQ(bd->getPixel32(10, 10), 0xFFFF0000u);
  EXPECT_EQ(bd->getPixel32(59, 49), 0xFFFF0000u);
  EXPECT_EQ(bd->getPixel32(60, 49), 0xFF000000u);
}

TEST_F(WindowFramesTest, TitleLabelIsAPlainLabel) {
  const auto title = ui::TitleLabel::create(nullptr, 5, 1, "Behaviors");
  // Draws at once, without going through the queue, so no drawAll is needed before the text field
  // is read.
  title->drawNow();
  EXPECT_EQ(title->get_text(), "Behaviors");
  ASSERT_TRUE(title->get_textField());
  EXPECT_EQ(title->get_textField()->get_text(), "Behaviors");
}

TEST_F(WindowFramesTest, PopUpBodiesTakeTheThemesDarkSlicesWithoutShadow) {
  for (const bool dark : {false, true}) {
    const auto panel = ui::PopUpPanel::create(nullptr, 0, 0, 50, 40, dark);
    // The slices are compared with the sets held by Style, so the panel must use the theme's own
    // and not a set of its own making.
    EXPECT_EQ(panel->nineSlices, dark ? Style::veryDarkSlices : Style::darkSlices) << dark;
    EXPECT_FALSE(panel->get_shadow());
  }
  // A pop-up's body sits below the 20-pixel header and takes the children.
  const auto confirm = ui::ConfirmWindow::create(nullptr, 0, 0);
  // The body's position and height are set by the layout, which waits in the queue until this
  // pass.
  Component::drawAll();
  const auto& body = confirm->get_panel();
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::PopUpPanel>(body));
  EXPECT_EQ(body->get_y(), 20);
  EXPECT_EQ(body->get_height(), confirm->get_height() - 20);
  EXPECT_GT(confirm->get_content()->get_numChildren(), 1);
  // The title bar object still exists but has no parent. This differs from a HUD window, whose
  // title bar is hidden through its visibility.
  EXPECT_FALSE(confirm->get_titleBar()->get_parent()) << "the header is never shown";
}

}  // namespace window_frames_test
