// The behaviour window's live play on the real program: the application controller switches modes and the
// Escape key goes through its key handler. (The program loads and unloads modules on the way, which is why
// this lives with the other tests that start it.)
#include <gtest/gtest.h>

#include "app/Builder.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/World.hpp"
#include "input/KeyHandler.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "widgets/IconButton.hpp"

namespace behavior_live_test {

// Live play from the Escape key, with the real application controller switching modes.
class BehaviorWindowLiveTest : public shelltest::ShellTest {};

TEST_F(BehaviorWindowLiveTest, EscapeStartsAndStopsLivePlayAndPausingKeepsPlayMode) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  builder->toggleModeFull();
  ASSERT_EQ(Builder::mode, Builder::BUILD_MODE);
  Builder::playOnly = false;  // the editor's road; the packaged fixture alone starts play-only
  auto cls = core::EntityClass::create(9901);
  cls->set_name("Hero");
  cls->behaviors();
  auto window = ui::BehaviorWindow::open(cls);
  ASSERT_TRUE(window && window->playBtn && window->pauseBtn && window->stopBtn);
  const auto escape = [&] {
    platform::events::KeyboardEvent e(platform::events::KeyboardEvent::KEY_DOWN, true, false, 27, 27);
    builder->keyhandler->keyDownHandler(e);
  };

  escape();
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_TRUE(Builder::live);
  EXPECT_TRUE(window->stopBtn->get_enabled());
  EXPECT_FALSE(builder->world->paused);

  window->pauseBtn->set_selected(true);
  window->livePause();
  EXPECT_TRUE(builder->world->paused);
  EXPECT_TRUE(Builder::live);
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  window->pauseBtn->set_selected(false);
  window->livePause();
  EXPECT_FALSE(builder->world->paused);
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);

  escape();
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  EXPECT_FALSE(Builder::live);
  EXPECT_TRUE(window->playBtn->get_enabled());

  // A closed window no longer answers the key.
  window->close();
  escape();
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  EXPECT_FALSE(Builder::live);
}

}  // namespace behavior_live_test
