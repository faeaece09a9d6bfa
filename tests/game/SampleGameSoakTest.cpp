// The shipped game played for a long time on the manual clock: a jump every 2 s, colour negative every 30 s, a
// save every minute, the level switched or restarted every minute. Resident memory is read once a simulated
// minute; after the first minute it must stay level. The hour-long run is disabled here: scripts/soak runs it
// (MOBRA_SOAK_MINUTES sets its length) and prints the curve.
#include <epoxy/gl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/TagRegistry.hpp"
#include "game/Level.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/system/Clock.hpp"
#include "render/RenderTestSupport.hpp"

namespace sample_game_soak_test {

using namespace shelltest;

double heapMB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double residentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class SampleGameSoak : public SampleGameShell {
 protected:
  struct Minute {
    double residentMB;
    double heapMB;  // bytes in use on the heap (the GL driver's too), not what the allocator keeps for reuse
    long frames;
  };

  // One frame, drawn as a window would draw it (headless frames draw nothing by themselves) every
  // `drawEvery_` frames.
  void frame() {
    app_->stepFrame();
    auto* renderer = rendertest::renderer();
    if (renderer && frames_ % drawEvery_ == 0) {
      renderer->renderStage(*app_->stage(), 512, 288);
      glFinish();  // as a swap would: the driver's queue must not be what grows
    }
    ++frames_;
  }
  // A key held for a few frames, so that a logic frame sees it down.
  void tap(SDL_Keycode code, SDL_Scancode scan) {
    key(code, scan, true);
    for (int i = 0; i < 4; ++i) frame();
    key(code, scan, false);
  }

  // Plays `minutes` simulated minutes; one entry per minute, the first taken after the first minute. `print`
  // writes each minute's line as it comes.
  std::vector<Minute> play(int minutes, bool print) {
    // Traces are taken and dropped frame by frame: kept, they would be the growth.
    platform::system::TraceCapture quiet;
    std::vector<Minute> curve;
    if (!launchSampleGame()) return curve;
    auto world = game::World::get_instance();
    const double start = platform::system::Clock::now();
    double nextJump = 2000, nextInvert = 30000, nextMinute = 60000;
    int minute = 0;
    while (minute < minutes) {
      quiet.clear();
      const double t = platform::system::Clock::now() - start;
      if (t >= nextJump) {
        tap(SDLK_UP, SDL_SCANCODE_UP);
        nextJump += 2000;
      } else if (t >= nextInvert) {
        tap(SDLK_i, SDL_SCANCODE_I);
        nextInvert += 30000;
      } else if (t >= nextMinute) {
        tap(SDLK_s, SDL_SCANCODE_S);
        // The level switches to the other one every other minute and restarts in the minutes between.
        if (auto level = world->get_level(); level && !level->nextLevel && world->levels.size() > 1) {
          std::shared_ptr<game::Level> target = level;
          if (minute % 2 == 0)
            for (const auto& each : world->levels)
              if (each != level) target = each;
          level->nextLevel = target;
        }
        nextMinute += 60000;
        ++minute;
        curve.push_back({residentMB(), heapMB(), frames_});
        if (print) printMinute(minute, *world);
      } else {
        frame();
      }
    }
    return curve;
  }

  // One line of the curve, with what helps to tell where memory goes: the heap the program itself holds (the
  // GL driver's allocations count there too), the last frame's drawing, and what a game could pile up.
  void printMinute(int minute, const game::World& world) const {
    const auto& tags = *util::TagRegistry::get_instance();
    std::printf("minute %3d: %8.2f MB resident, %7.2f MB heap in use, %7ld frames (%d logic), ", minute, residentMB(),
                heapMB(), frames_, game::World::frame);
    if (auto* renderer = rendertest::renderer()) {
      const auto& stats = renderer->lastStats();
      std::printf("%d draw calls, %d uploads, ", stats.drawCalls, stats.textureUploads);
    }
    std::printf("%zu timers, %zu class names, level %s\n", platform::app::TimerQueue::instance().size(),
                tags.eClasses.size(), world.get_level() ? world.get_level()->get_name().c_str() : "-");
    std::fflush(stdout);
  }

  long frames_ = 0;
  long drawEvery_ = 1;
};

// A few minutes, as the suite can afford: the game runs them with no crash and memory does not climb steadily
// once both levels have been played (it did by about a megabyte a minute while each switch of the colour negative
// left its shader program behind). The first minute has seen one level only: the second one's pictures and
// drawings come on top of it at the first switch, and stay.
TEST_F(SampleGameSoak, SomeMinutesOfPlayKeepMemoryLevel) {
  drawEvery_ = 4;
  const auto curve = play(4, false);
  ASSERT_EQ(curve.size(), 4u);
  EXPECT_GE(frames_, 10000);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back in its quarantine: the figures say nothing about the program.
  GTEST_SKIP() << "memory figures are meaningless under AddressSanitizer";
#endif
  EXPECT_LT(curve.back().residentMB - curve[1].residentMB, 3.0);
  EXPECT_LT(curve.back().heapMB - curve[1].heapMB, 1.5);
}

// Run by scripts/soak.
TEST_F(SampleGameSoak, DISABLED_AnHourOfPlay) {
  const char* text = std::getenv("MOBRA_SOAK_MINUTES");
  const int minutes = text ? std::max(2, std::atoi(text)) : 60;
  const auto curve = play(minutes, true);
  ASSERT_EQ(curve.size(), static_cast<std::size_t>(minutes));
  std::printf("%ld frames; resident after the first minute %.2f MB, at the end %.2f MB\n", frames_,
              curve.front().residentMB, curve.back().residentMB);
  if (minutes >= 60) {
    EXPECT_GE(frames_, 100000);
  }
  EXPECT_LE(curve.back().residentMB - curve.front().residentMB, 5.0);
}

}  // namespace sample_game_soak_test
