// The return window in the shipped game, shown as the host page shows it: a rounded dark body in the middle of
// the stage over the running level, holding the hint, which stays for sixteen frames and then fades away.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "base/RunState.hpp"
#include "game/SampleGameSupport.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "render/RenderTestSupport.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/HUDWindow.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace sample_game_return_window_test {

using namespace shelltest;

int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// Whether `shown` is `over` with `color` laid on it at `alpha`, within a few levels per channel.
bool blended(std::uint32_t shown, std::uint32_t over, std::uint32_t color, double alpha) {
  for (int shift : {16, 8, 0}) {
    const double expected = alpha * channel(color, shift) + (1 - alpha) * channel(over, shift);
    if (std::abs(channel(shown, shift) - expected) > 6) return false;
  }
  return true;
}

class SampleGameReturnWindow : public SampleGameShell {};

TEST_F(SampleGameReturnWindow, ShowsTheHintOverTheLevelThenFadesAndStops) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  ASSERT_TRUE(launchSampleGame());
  ASSERT_TRUE(logicFrames(60));  // the cover over the level has faded
  const auto world = game::World::get_instance();
  const auto window = world->returnWindow;
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->get_visible());  // a desktop run never shows it

  // The theme's font of the (hidden) title came from the package: there is no asset server here.
  ASSERT_TRUE(runUntil([&] { return ui::BitmapLabel::fontCache.count("din_ui-1x") != 0; }, 120));
  EXPECT_EQ(window->get_titleLabel()->get_fontName(), "din_ui-1x");

  const auto stage = app_->stage();
  const auto before = rendertest::renderer()->screenshot(*stage);
  world->showReturnWindow();
  app_->stepFrame();
  const auto shot = rendertest::renderer()->screenshot(*stage);
  ASSERT_TRUE(before && shot);
  EXPECT_DOUBLE_EQ(window->get_alpha(), 0.9);

  // A 200 x 80 face, 20 pixels below the window's origin, centred on the stage.
  const auto& face = window->get_panel()->slicedRect;
  ASSERT_TRUE(face);
  EXPECT_EQ(face->width, 200);
  EXPECT_EQ(face->height, 80);
  EXPECT_EQ(window->get_panel()->get_y(), 20);
  const auto body = face->tilemap->getBounds(stage);
  const auto whole = window->getBounds(stage);
  EXPECT_NEAR(whole.x + whole.width / 2, stage->get_stageWidth() / 2.0, 2 * stage->get_stageWidth() / 512.0);
  EXPECT_NEAR(window->get_y() + window->get_height() / 2, RunState::HEIGHT / 2.0, 1);

  const auto at = [](const platform::display::BitmapData& image, double x, double y) {
    return image.getPixel32(static_cast<int>(x), static_cast<int>(y));
  };
  // Inside, off the text: 0x202020 at 0.9 over the level. The corners are round: the level shows there.
  const double midY = body.y + body.height / 2;
  for (const double x : {body.x + 4, body.x + body.width - 5})
    EXPECT_TRUE(blended(at(*shot, x, midY), at(*before, x, midY), 0x202020, 0.9)) << "x " << x;
  for (const auto& [x, y] : {std::pair{body.x, body.y}, std::pair{body.x + body.width - 1, body.y},
                             std::pair{body.x, body.y + body.height - 1},
                             std::pair{body.x + body.width - 1, body.y + body.height - 1}})
    EXPECT_EQ(at(*shot, x, y), at(*before, x, y)) << "corner " << x << ", " << y;

  // The hint inks its rectangle inside the body.
  const auto hint = world->returnLabel->getBounds(stage);
  EXPECT_TRUE(body.containsRect(hint));
  int inked = 0, area = 0;
  for (int y = static_cast<int>(hint.y); y < static_cast<int>(hint.y + hint.height); ++y)
    for (int x = static_cast<int>(hint.x); x < static_cast<int>(hint.x + hint.width); ++x, ++area)
      if (!blended(at(*shot, x, y), at(*before, x, y), 0x202020, 0.9)) ++inked;
  EXPECT_GT(inked, area / 20) << inked << " of " << area;

  // Sixteen frames at 0.9 (one has run), then a fade of 0.02 a frame until it is hidden.
  for (int i = 1; i < 16; ++i) app_->stepFrame();
  EXPECT_DOUBLE_EQ(window->get_alpha(), 0.9);
  app_->stepFrame();
  EXPECT_NEAR(window->get_alpha(), 0.88, 1e-9);
  int frames = 17;
  ASSERT_TRUE(runUntil([&] { return !window->get_visible() || (++frames, false); }, 60));
  EXPECT_GE(frames, 56);
  EXPECT_LE(frames, 58);
  // The fade's listener is gone: a window shown by other means keeps its alpha.
  window->set_visible(true);
  window->set_alpha(0.5);
  for (int i = 0; i < 3; ++i) app_->stepFrame();
  EXPECT_DOUBLE_EQ(window->get_alpha(), 0.5);
}

}  // namespace sample_game_return_window_test
