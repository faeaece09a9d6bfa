// The shipped game started, played a little and restarted as it is shipped: nothing in it is an error, so the
// trace reports none (an "ERROR" line in a clean run hides the real ones).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Level.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/system/Trace.hpp"

namespace sample_game_clean_run_test {

using namespace shelltest;

class SampleGameCleanRun : public SampleGameShell {};

TEST_F(SampleGameCleanRun, TracesNoError) {
  platform::system::TraceCapture trace;
  const auto level = launchSampleGame();
  ASSERT_TRUE(level);
  ASSERT_TRUE(logicFrames(60));
  key(SDLK_UP, SDL_SCANCODE_UP, true);
  ASSERT_TRUE(logicFrames(3));
  key(SDLK_UP, SDL_SCANCODE_UP, false);
  ASSERT_TRUE(logicFrames(30));
  // The level again, as a restart loads it: every entity is reset with its class's triggers.
  level->nextLevel = level;
  ASSERT_TRUE(runUntil([&] { return !level->nextLevel && level->get_loaded(); }, 300));
  ASSERT_TRUE(logicFrames(30));
  EXPECT_TRUE(trace.contains("nextLevel found"));

  std::vector<std::string> errors;
  for (const auto& message : trace.messages())
    if (message.find("ERROR") != std::string::npos) errors.push_back(message);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace sample_game_clean_run_test
