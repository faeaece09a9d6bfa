// The frame-rate meter on the headless application's clock: when it measures, what it shows, and when it
// stops.
#include <gtest/gtest.h>

#include <string>

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "widgets/components/FPSMeter.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"

namespace fps_meter_test {

using com::corvix::components::Component;
using com::corvix::components::FPSMeter;
using com::corvix::components::Style;
using platform::app::Application;

// Runs the meter against the headless application's clock, so that elapsed time follows from the
// number of frames and their length and not from the machine's speed.
class FPSMeterTest : public ::testing::Test {
 protected:
  void SetUp() override { Style::setStyle("zembrix"); }

  // `count` frames, each `ms` milliseconds after the one before.
  void frames(int count, double ms) {
    // The frame rate sets how far the clock moves per frame: 40 ms is a rate of 25.
    app.stage()->set_frameRate(1000 / ms);
    app.runFrames(count);
  }
  std::string shown() {
    // Runs the queued draws before the label is read, so that a new meter's first text is in
    // place.
    Component::drawAll();
    return meter->get_label()->get_text();
  }

  // Declared before the meter, so that it is destroyed after it.
  Application app{Application::headlessConfig()};
  std::shared_ptr<FPSMeter> meter;
};

TEST_F(FPSMeterTest, RateIsFramesPerSecondOverPeriodsOfAtLeastASecond) {
  struct Case {
    int firstFrames;
    double firstMs;  // each
    int lastFrames;
    double lastMs;
    int fps;
  };
  // 61 in 1000 ms, 30 in 1500 ms, 45 in 1000 ms.
  for (const Case c : {Case{60, 16, 1, 40, 61}, Case{29, 25, 1, 775, 20}, Case{40, 20, 5, 40, 45}}) {
    SCOPED_TRACE(c.fps);
    meter = FPSMeter::create(app.stage());
    EXPECT_EQ(shown(), "FPS:0");
    frames(c.firstFrames, c.firstMs);
    // Holds back the last frame, leaving the clock at 960, 725 or 960 ms, short of a second.
    frames(c.lastFrames - 1, c.lastMs);
    EXPECT_EQ(meter->get_fps(), 0) << "nothing before a full second";
    frames(1, c.lastMs);
    EXPECT_EQ(meter->get_fps(), c.fps);
    EXPECT_EQ(meter->get_label()->get_text(), "FPS:" + std::to_string(c.fps)) << "shown at once";
    app.stage()->removeChild(meter);
  }
}

TEST_F(FPSMeterTest, PeriodsFollowEachOtherWithoutLosingAFrame) {
  meter = FPSMeter::create(app.stage(), 0, 0, "fps:");
  EXPECT_DOUBLE_EQ(meter->get_width(), 50);
  EXPECT_DOUBLE_EQ(meter->get_height(), 20);
  frames(50, 20);
  EXPECT_EQ(meter->get_fps(), 50);
  // The next period starts at the frame that closed this one: 25 frames of 40 ms.
  meter->set_prefix("FPS ");
  // 24 × 40 = 960 ms, so the period is still open and the old text stays. The 25th frame closes it
  // at 1000 ms.
  frames(24, 40);
  EXPECT_EQ(meter->get_label()->get_text(), "fps:50") << "a new prefix waits for the next rate";
  frames(1, 40);
  EXPECT_EQ(meter->get_label()->get_text(), "FPS 25");
}

TEST_F(FPSMeterTest, MeasuresOnlyWhileStartedOnTheStage) {
  meter = FPSMeter::create(app.stage());
  frames(10, 20);
  app.stage()->removeChild(meter);
  frames(100, 20);
  EXPECT_EQ(meter->get_fps(), 0) << "stopped on leaving the stage";
  app.stage()->addChild(meter);
  frames(100, 20);
  EXPECT_EQ(meter->get_fps(), 0) << "coming back does not restart it";
  meter->start();
  frames(1, 20);
  // The ten frames counted before the removal and the old start time are kept: 11 / 4.22 is about
  // 2.6, rounded to 3.
  EXPECT_EQ(meter->get_fps(), 3) << "11 frames over 4.22 s, the stopped time included";

  auto offStage = FPSMeter::create();
  frames(100, 20);
  EXPECT_EQ(offStage->get_fps(), 0) << "built off the stage: nothing counted";
  offStage->start();
  frames(1, 20);
  // The time before start() counts here too: 1 / 2.02 is just under a half and rounds to 0. That
  // frame closes the period, so the next 50 frames measure a clean second.
  EXPECT_EQ(offStage->get_fps(), 0) << "one frame in 2.02 s";
  frames(50, 20);
  EXPECT_EQ(offStage->get_fps(), 50);
}

}  // namespace fps_meter_test
