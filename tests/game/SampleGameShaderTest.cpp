// The shipped game's screen effect: pressing I on the platform's keyboard reaches the player's Keyboard block,
// whose "down" switches on its Shader block ("invert", over the whole level); the rendered frame read back shows
// every opaque pixel of the level turned into its negative.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/SampleGameSupport.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "logic/properties/Shader.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "render/RenderTestSupport.hpp"

namespace sample_game_shader_test {

using namespace shelltest;

class SampleGameShader : public SampleGameShell {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  }
  void press(SDL_Keycode sym, SDL_Scancode scancode) {
    for (const bool down : {true, false}) {
      key(sym, scancode, down);
      ASSERT_TRUE(logicFrames(2));
    }
  }
  std::shared_ptr<platform::display::BitmapData> frame() { return rendertest::renderer()->screenshot(*app_->stage()); }
};

TEST_F(SampleGameShader, PressingIInvertsTheLevelsColours) {
  const auto level = launchSampleGame();
  ASSERT_TRUE(level);
  ASSERT_TRUE(logicFrames(90));  // the level-switch cover fades and the falling entities settle
  ASSERT_TRUE(level->get_filters().empty());

  // Points where nothing moves: the sky's top corners and centre, the soil along the bottom, the heart.
  const int w = app_->stage()->get_stageWidth(), h = app_->stage()->get_stageHeight();
  const std::vector<std::pair<int, int>> points = {{2, 2}, {w - 3, 2}, {w / 2, h / 2}, {2, h - 3}, {w - 3, h - 3},
                                                   {120, 40}};
  const auto before = frame();
  ASSERT_TRUE(before);
  press(SDLK_i, SDL_SCANCODE_I);
  ASSERT_EQ(level->get_filters().size(), 1u);
  const auto after = frame();
  ASSERT_TRUE(after);
  for (const auto& [x, y] : points) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    const std::uint32_t was = before->getPixel32(x, y);
    ASSERT_EQ(was >> 24, 0xFFu);
    EXPECT_TRUE(rendertest::pixelNear(*after, x, y, 0xFF000000u | (~was & 0xFFFFFFu), 6));
  }
  // The sky is the level's background colour, 87ceeb, and turns into 783114.
  EXPECT_TRUE(rendertest::pixelNear(*before, 2, 2, 0xFF87CEEBu, 6));
  EXPECT_TRUE(rendertest::pixelNear(*after, 2, 2, 0xFF783114u, 6));
}

}  // namespace sample_game_shader_test
