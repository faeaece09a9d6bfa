#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"

using platform::app::Application;
using platform::display::Sprite;
using platform::dynamic::PropertyTable;
using platform::system::Clock;
using platform::system::TraceCapture;
using namespace platform::tween;

namespace {

// A plain object whose numeric properties come from its reflection table.
struct Volume {
  double level = 0;
  double get_level() const { return level; }
  void set_level(double v) { level = v; }
  static const PropertyTable<Volume>& properties() {
    static const PropertyTable<Volume> table = [] {
      PropertyTable<Volume> t;
      t.accessor("level", &Volume::get_level, &Volume::set_level);
      return t;
    }();
    return table;
  }
};

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::setManual(true); }
  // One frame `ms` after the last.
  static void frame(double ms) {
    Clock::advance(ms);
    Tween::update();
  }

  std::shared_ptr<Sprite> sprite = std::make_shared<Sprite>();
  std::vector<std::string> log;

 private:
};

}  // namespace

TEST(TweenAppTest, QuadOutFadeReachesKnownValuesOnFramesAndCompletesOnce) {
  Application app(Application::headlessConfig());
  app.stage()->set_frameRate(20);  // 50 ms frames: the 0.5 s fade takes 10
  auto sprite = std::make_shared<Sprite>();
  int completed = 0;
  Tween::to(sprite, 0.5, {{"alpha", 0.0}}).ease(Quad::easeOut).onComplete([&] { ++completed; });
  for (int n = 1; n < 10; ++n) {
    app.stepFrame();
    const double k = n / 10.0;
    EXPECT_NEAR(sprite->get_alpha(), 1 - (-k * (k - 2)), 1e-9) << "frame " << n;
    EXPECT_TRUE(sprite->get_visible());
  }
  EXPECT_EQ(completed, 0);
  app.stepFrame();
  EXPECT_EQ(sprite->get_alpha(), 0);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(sprite->get_visible());  // faded out: hidden
  app.runFrames(5);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tween::activeCount(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsExponentialOutAndStartValuesAreReadAtStart) {
  sprite->set_x(10);
  Tween::to(sprite, 1, {{"x", 110.0}}).delay(0.5);
  frame(300);
  EXPECT_EQ(sprite->get_x(), 10);  // untouched in the delay
  sprite->set_x(20);               // the tween starts from here
  frame(400);                      // 0.2 s into the tween
  EXPECT_NEAR(sprite->get_x(), 20 + 90 * Expo::easeOut(0.2), 1e-9);
  frame(800);
  EXPECT_EQ(sprite->get_x(), 110);
  EXPECT_FALSE(Tween::isTweening(sprite));
}

TEST_F(TweenTest, RepeatAndReflect) {
  struct Case {
    bool reflect;
    int repeat;
    std::vector<std::pair<double, double>> frames;  // (ms after the last frame, x)
    double end;
  };
  const Case cases[] = {
      {false, 2, {{250, 25}, {1000, 25}, {1000, 25}}, 100},  // jumps back to the start each run
      {true, 2, {{250, 25}, {1000, 75}, {1000, 25}}, 100},   // back and forth, ends forward
      {true, 1, {{250, 25}, {1000, 75}}, 0},                 // an even number of runs ends at the start
      {true, 3, {}, 0},                                      // the same when one frame passes every run
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reflect " << c.reflect << " repeat " << c.repeat);
    auto target = std::make_shared<Sprite>();
    int completed = 0;
    Tween::to(target, 1, {{"x", 100.0}}).ease(Linear::easeNone).repeat(c.repeat).reflect(c.reflect).onComplete([&] {
      ++completed;
    });
    for (const auto& [ms, x] : c.frames) {
      frame(ms);
      EXPECT_NEAR(target->get_x(), x, 1e-9);
    }
    EXPECT_EQ(completed, 0);
    frame(5000);
    EXPECT_EQ(target->get_x(), c.end);
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(TweenTest, EndlessRepeatRunsUntilStoppedAndSurvivesLongFrames) {
  int completed = 0;
  auto h = Tween::to(sprite, 0.1, {{"x", 100.0}}).ease(Linear::easeNone).repeat().reflect().onComplete([&] {
    ++completed;
  });
  frame(1e9 + 50);  // ten million runs in one frame, then half way through a forward one
  EXPECT_NEAR(sprite->get_x(), 50, 1e-3);
  EXPECT_TRUE(h.isActive());
  Tween::stop(sprite, {}, true);
  EXPECT_EQ(sprite->get_x(), 100);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, NewTweenOfAPropertyReplacesTheOldOneThere) {
  auto other = std::make_shared<Sprite>();
  Tween::to(sprite, 1, {{"alpha", 0.0}, {"x", 100.0}}).ease(Linear::easeNone).onComplete([&] { log.push_back("A"); });
  Tween::to(sprite, 1, {{"y", 50.0}}).ease(Linear::easeNone).onComplete([&] { log.push_back("Y"); });
  Tween::to(other, 1, {{"alpha", 0.0}}).ease(Linear::easeNone).onComplete([&] { log.push_back("other"); });
  frame(500);
  Tween::to(sprite, 1, {{"alpha", 1.0}}).ease(Linear::easeNone).onComplete([&] { log.push_back("B"); });
  Tween::to(sprite, 2, {{"y", 0.0}});  // takes Y's only property: Y ends without its callback
  frame(250);
  EXPECT_NEAR(sprite->get_alpha(), 0.5 + 0.5 * 0.25, 1e-9);  // the new tween, from where the old one left it
  EXPECT_NEAR(sprite->get_x(), 75, 1e-9);                      // still the first tween's
  EXPECT_NEAR(other->get_alpha(), 0.25, 1e-9);                  // another target is not affected
  frame(250);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "other"}));  // A still had x; completions in creation order
  frame(500);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "other", "B"}));
  EXPECT_EQ(sprite->get_alpha(), 1);
}

TEST_F(TweenTest, StopLeavesValuesOrCompletes) {
  struct Case {
    std::vector<std::string> props;
    bool complete;
    bool sendEvent;
    double x, y;
    int completedAtStop;
  };
  const Case cases[] = {
      {{}, false, true, 50, 25, 0},       // stopped where it stands, silently
      {{}, true, true, 100, 50, 1},       // jumps to the end and completes
      {{}, true, false, 100, 50, 0},      // jumps to the end without the callback
      {{"x"}, false, true, 50, 25, 0},    // only x stops; y goes on
      {{"x"}, true, true, 100, 25, 0},    // x at its end; the tween still has y, so it has not completed
      {{"bogus"}, true, true, 50, 25, 0}, // a property the target is not tweening changes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "props " << c.props.size() << " complete " << c.complete << " send "
                                    << c.sendEvent);
    auto target = std::make_shared<Sprite>();
    int completed = 0;
    Tween::to(target, 1, {{"x", 100.0}, {"y", 50.0}}).ease(Linear::easeNone).onComplete([&] { ++completed; });
    frame(500);
    Tween::stop(target, c.props, c.complete, c.sendEvent);
    EXPECT_NEAR(target->get_x(), c.x, 1e-9);
    EXPECT_NEAR(target->get_y(), c.y, 1e-9);
    EXPECT_EQ(completed, c.completedAtStop);
    const bool yRuns = c.props.size() == 1;
    EXPECT_EQ(Tween::isTweening(target, "y"), yRuns);
    frame(1000);
    EXPECT_EQ(completed, c.completedAtStop + (yRuns ? 1 : 0));
    if (yRuns) {
      EXPECT_EQ(target->get_y(), 50);
    }
    if (c.props.size() == 1 && c.props[0] == "x") {
      EXPECT_NEAR(target->get_x(), c.x, 1e-9);  // x stays stopped
    }
  }
}

TEST_F(TweenTest, StopWithCompletionInTheDelayStartsThenEnds) {
  sprite->set_visible(false);
  sprite->set_alpha(0);
  int completed = 0;
  Tween::to(sprite, 1, {{"alpha", 1.0}}).delay(2).repeat(1).reflect().onComplete([&] { ++completed; });
  Tween::stop(sprite, {}, true);
  EXPECT_EQ(sprite->get_alpha(), 0);  // two runs, the second backwards: ends where it started
  EXPECT_FALSE(sprite->get_visible());
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, AutoVisible) {
  // Fading in a hidden object shows it at the start.
  sprite->set_visible(false);
  sprite->set_alpha(0);
  Tween::to(sprite, 1, {{"alpha", 1.0}});
  frame(10);
  EXPECT_TRUE(sprite->get_visible());

  // Fading out an invisible object leaves it invisible; it stays hidden at the end.
  auto cover = std::make_shared<Sprite>();
  cover->set_visible(false);
  Tween::to(cover, 0.5, {{"alpha", 0.0}});
  frame(10);
  EXPECT_FALSE(cover->get_visible());
  frame(1000);
  EXPECT_FALSE(cover->get_visible());
  EXPECT_EQ(cover->get_alpha(), 0);

  // Switched off: visibility is left alone both ways.
  auto plain = std::make_shared<Sprite>();
  Tween::to(plain, 0.5, {{"alpha", 0.0}}).autoVisible(false);
  frame(1000);
  EXPECT_TRUE(plain->get_visible());
  plain->set_visible(false);
  Tween::to(plain, 0.5, {{"alpha", 1.0}}).autoVisible(false);
  frame(1000);
  EXPECT_FALSE(plain->get_visible());
}

TEST_F(TweenTest, HiddenBackgroundShowsDuringARepeatedFlashUntilTheCallbackHidesIt) {
  sprite->set_visible(false);
  bool hiddenAgain = false;
  Tween::to(sprite, 0.1, {{"alpha", 0.7}}).repeat(3).onComplete([&] {
    sprite->set_visible(false);
    hiddenAgain = true;
  });
  for (int i = 0; i < 7; ++i) {
    frame(50);
    EXPECT_TRUE(sprite->get_visible()) << "frame " << i;
  }
  EXPECT_FALSE(hiddenAgain);  // four runs of 0.1 s
  frame(50);
  EXPECT_TRUE(hiddenAgain);
  EXPECT_FALSE(sprite->get_visible());
  EXPECT_DOUBLE_EQ(sprite->get_alpha(), 0.7);
}

TEST_F(TweenTest, DelayedCallsAndTimers) {
  Tween::delayedCall(0.2, [&] { log.push_back("call"); });
  auto cancelled = Tween::timer(0.3).onComplete([&] { log.push_back("cancelled"); });
  auto forced = Tween::timer(5).onComplete([&] { log.push_back("forced"); });
  frame(150);
  EXPECT_TRUE(log.empty());
  cancelled.stop();
  forced.stop(true);
  EXPECT_EQ(log, (std::vector<std::string>{"forced"}));
  frame(50);
  frame(1000);
  EXPECT_EQ(log, (std::vector<std::string>{"forced", "call"}));
  EXPECT_EQ(Tween::activeCount(), 0u);
}

TEST_F(TweenTest, DeadOrMissingTargetsEndSilently) {
  int completed = 0;
  Tween::to(sprite, 1, {{"x", 100.0}}).onComplete([&] { ++completed; });
  sprite.reset();
  frame(2000);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(Tween::activeCount(), 0u);

  std::shared_ptr<Sprite> none;
  auto h = Tween::to(none, 1, {{"alpha", 1.0}}).ease(Quad::easeOut).onComplete([&] { ++completed; });
  EXPECT_FALSE(h.isActive());
  Tween::stop(none);
  frame(2000);
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, CallbacksMayStartAndStopTweensOfTheSameTarget) {
  // A fade out that chains a fade in from its completion: the new tween starts on the next frame.
  Tween::to(sprite, 0.1, {{"alpha", 0.0}}).ease(Linear::easeNone).onComplete([&] {
    log.push_back("out");
    Tween::to(sprite, 0.1, {{"alpha", 1.0}}).ease(Linear::easeNone).onComplete([&] { log.push_back("in"); });
  });
  frame(100);
  EXPECT_EQ(sprite->get_alpha(), 0);
  EXPECT_TRUE(Tween::isTweening(sprite, "alpha"));
  frame(50);
  EXPECT_NEAR(sprite->get_alpha(), 0.5, 1e-9);
  frame(50);
  EXPECT_EQ(log, (std::vector<std::string>{"out", "in"}));

  // An update callback that stops its own target ends the tween without completion; one that resets
  // everything takes the other tweens of the frame with it.
  auto other = std::make_shared<Sprite>();
  int updates = 0;
  Tween::to(sprite, 1, {{"x", 10.0}}).onUpdate([&] {
    ++updates;
    Tween::stop(sprite);
  }).onComplete([&] { log.push_back("never"); });
  Tween::to(other, 0.01, {{"x", 10.0}}).onComplete([&] { Tween::reset(); });
  Tween::to(other, 0.01, {{"y", 10.0}}).onComplete([&] { log.push_back("dropped"); });
  frame(100);
  frame(100);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(Tween::activeCount(), 0u);
}

// A setter that stops its own tween: the frame still sets the tween's other properties (it walks
// the list it started with), and nothing moves after it.
class StopsWhenMoved : public Sprite {
 public:
  double set_x(double v) override {
    Sprite::set_x(v);
    Tween::stop(std::static_pointer_cast<Sprite>(shared_from_this()));
    return v;
  }
};

TEST_F(TweenTest, ASetterThatStopsItsTweenFinishesTheFrame) {
  auto s = std::make_shared<StopsWhenMoved>();
  Tween::to(s, 1, {{"x", 10.0}, {"y", 20.0}}).ease(Linear::easeNone).onComplete([&] { log.push_back("never"); });
  frame(500);
  EXPECT_DOUBLE_EQ(s->get_x(), 5);
  EXPECT_DOUBLE_EQ(s->get_y(), 10);
  EXPECT_FALSE(Tween::isTweening(s));
  frame(500);
  EXPECT_DOUBLE_EQ(s->get_y(), 10);
  EXPECT_TRUE(log.empty());
}

TEST_F(TweenTest, ReflectedPropertiesCustomSettersAndSnapping) {
  auto volume = std::make_shared<Volume>();
  TraceCapture cap;
  Tween::to(volume, 1, {{"level", 10.0}, {"bogus", 1.0}}).ease(Linear::easeNone);
  EXPECT_TRUE(cap.contains("ERROR: no numeric property bogus to tween"));
  frame(500);
  EXPECT_NEAR(volume->level, 5, 1e-9);
  Tween::apply(volume, {{"level", 3.0}});  // set at once; the tween of it ends
  frame(100);
  EXPECT_EQ(volume->level, 3);
  EXPECT_FALSE(Tween::isTweening(volume));

  std::vector<double> seen;
  Tween::custom(volume, 1, 0, 3, [&](Volume&, double v) { seen.push_back(v); })
      .ease(Linear::easeNone)
      .snapping();
  for (int i = 0; i < 4; ++i) frame(250);
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 2, 3}));  // 0.75, 1.5 (halves up), 2.25, 3
}
