/*
 * Runs the application without a real window, feeding it hand-made SDL events and stepping frames
 * by hand. Listeners append what they hear to a log, and the tests compare that log with the
 * expected order. Time comes from a manual clock that advances with the frames, so no test has to
 * wait. Since one application may exist at a time, tests that build their own stand outside the
 * fixture, which already holds one. The window tests check that a failed start throws and leaves
 * neither a current application nor SDL's video system behind.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/TextEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "support/ScopedEnv.hpp"

namespace {

using platform::events::Listener;
using platform::app::Application;
using platform::display::Sprite;
using platform::display::StageDisplayState;
using platform::events::Event;
using platform::events::MouseEvent;
using platform::events::TextEvent;
using platform::system::Clock;
using platform::system::TraceCapture;

// Value-initialising the event zeroes the whole union, so fields that a test does not set hold no
// stray data; the other builders here do the same.
SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = kind;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event button(bool down, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = which;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL marks reversed scrolling in the direction field and leaves the sign of y to the receiver, so
// a flipped 1 has to come out as -1.
SDL_Event wheel(int y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

SDL_Event simple(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

class ApplicationTest : public ::testing::Test {
 protected:
  Application app{Application::headlessConfig()};
  std::vector<std::string> log;

  // Adds one listener per type, each writing a line such as "stage resize". The name is copied
  // into the closure because the listener outlives this call.
  void logEvents(const std::shared_ptr<platform::events::EventDispatcher>& target, const std::string& name,
                 std::initializer_list<const char*> types) {
    for (const char* type : types)
      target->addEventListener(type, Listener([this, name](Event& e) { log.push_back(name + " " + e.get_type()); }));
  }
};

// At 60 frames per second one frame adds 1000 / 60, about 16.67 ms. After the change to 50, three
// frames add 3 × 20 = 60 ms, so the rate must be read anew and not cached at the start.
TEST_F(ApplicationTest, FramesAdvanceTheClockAtTheStageFrameRate) {
  ASSERT_TRUE(Clock::isManual());
  EXPECT_EQ(Application::current(), &app);
  double start = Clock::now();
  app.stepFrame();
  EXPECT_NEAR(Clock::now() - start, 1000.0 / 60, 1e-9);
  app.stage()->set_frameRate(50);  // read each frame
  start = Clock::now();
  app.runFrames(3);
  EXPECT_NEAR(Clock::now() - start, 60.0, 1e-9);
}

TEST_F(ApplicationTest, FrameEventsReachListenersInOrderEveryFrame) {
  logEvents(app.stage(), "stage", {Event::ENTER_FRAME, Event::EXIT_FRAME});
  auto sprite = std::make_shared<Sprite>();
  logEvents(sprite, "sprite", {Event::ENTER_FRAME});  // off the display list, it still gets the frames
  // The deferred call runs once, ahead of the first frame's enterFrame, and does not come back in
  // the second frame; hence a single "later" at the head of the expected log.
  app.callLater([this] { log.push_back("later"); });
  app.runFrames(2);
  const std::vector<std::string> frame = {"stage enterFrame", "sprite enterFrame", "stage exitFrame"};
  std::vector<std::string> expected = {"later"};
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(log, expected);
}

TEST_F(ApplicationTest, RunEndsWithTheExitCodeOrOnQuit) {
  int frames = 0;
  app.stage()->addEventListener(Event::ENTER_FRAME, Listener([&](Event&) {
    // Exiting in the third frame must end the loop there: a fourth enterFrame would raise the
    // count above 3.
    if (++frames == 3) app.exit(7);
  }));
  EXPECT_EQ(app.run(), 7);
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(app.lastError().empty());
}

TEST(ApplicationQuitTest, WindowCloseEndsRunWithZero) {
  Application app(Application::headlessConfig());
  int frames = 0;
  app.stage()->addEventListener(Event::ENTER_FRAME, Listener([&](Event&) {
    if (++frames == 2) app.handleEvent(simple(SDL_QUIT));
  }));
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(frames, 2);
}

TEST_F(ApplicationTest, UncaughtErrorEndsRunWithMinusOneAndTracesIt) {
  // The capture has to exist before run, because the error is traced while run is ending.
  TraceCapture cap;
  int frames = 0;
  app.stage()->addEventListener(Event::ENTER_FRAME, Listener([&](Event&) {
    if (++frames == 2) throw std::runtime_error("Invalid index position 5");
  }));
  EXPECT_EQ(app.run(), -1);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(app.lastError(), "Invalid index position 5");
  EXPECT_TRUE(cap.contains("Invalid index position 5"));
}

// The inner block ends the first application's life before the last part. The refused second one
// must not disturb the slot: it reads null after the block and then accepts a new application.
TEST(ApplicationSingleTest, OnlyOneApplicationAtATime) {
  {
    Application app(Application::headlessConfig());
    EXPECT_THROW(Application{Application::headlessConfig()}, std::logic_error);
  }
  EXPECT_EQ(Application::current(), nullptr);
  Application again(Application::headlessConfig());
  EXPECT_EQ(Application::current(), &again);
}

TEST(ApplicationWindowTest, WindowWithoutOpenGLFailsCleanly) {
  // SDL's dummy driver has windows but no OpenGL.
  const testsupport::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  // The constructor is expected to throw, so the checks after the block look at what it cleaned up
  // by itself; no destructor runs for an object that was not fully built.
  try {
    Application app;
    FAIL() << "a window without OpenGL was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("OpenGL"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Application::current(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(ApplicationWindowTest, NoDisplayIsAnErrorNotAnInvisibleWindow) {
  // SDL would go on with its off-screen driver, which opens a window nobody sees.
  const testsupport::ScopedEnv driver("SDL_VIDEODRIVER", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  const testsupport::ScopedEnv display("DISPLAY", ":65001");  // no server there
  std::string error, chosen;
  try {
    Application app;
    // Reached only if a window opened after all. The driver's name tells the cases apart below,
    // and the null check is needed because SDL returns null when no driver is active.
    chosen = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  // Comes before the skip on purpose: the off-screen driver is the failure being tested, while
  // another real display just means that the case cannot be set up on this machine.
  ASSERT_NE(chosen, "offscreen") << "a window nobody sees was opened";
  if (!chosen.empty()) GTEST_SKIP() << "a display of another kind answered (" << chosen << ")";
  EXPECT_EQ(error, "no display answered to open the window on (DISPLAY is :65001, WAYLAND_DISPLAY is not set)");
  EXPECT_EQ(Application::current(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(ApplicationTest, StartsInFullScreenAndSwitchesThroughTheStage) {
  auto stage = app.stage();
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::FullScreenInteractive);
  EXPECT_EQ(stage->get_stageWidth(), 512);
  EXPECT_EQ(stage->get_stageHeight(), 288);
  EXPECT_DOUBLE_EQ(stage->get_contentsScaleFactor(), 1.0);
  EXPECT_DOUBLE_EQ(app.screenDPI(), 72.0);
  logEvents(stage, "stage", {Event::FULLSCREEN, Event::RESIZE});

  app.stepFrame();  // the first frame tells the listeners of the start state
  EXPECT_EQ(log, (std::vector<std::string>{"stage fullScreen", "stage resize"}));

  log.clear();
  stage->set_displayState(StageDisplayState::Normal);
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::Normal);
  // The switch reports both events at once, without another frame, unlike the start state, which
  // waits for the first one.
  EXPECT_EQ(log, (std::vector<std::string>{"stage fullScreen", "stage resize"}));
}

TEST_F(ApplicationTest, WindowResizeResizesTheStageOncePerSize) {
  // Lets the start state's own resize event go out before the listener is added, so that the log
  // holds just the resize under test.
  app.stepFrame();
  auto stage = app.stage();
  logEvents(stage, "stage", {Event::RESIZE});
  // SDL reports one change twice (resized, then size changed).
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_RESIZED, 800, 600));
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
  EXPECT_EQ(stage->get_stageWidth(), 800);
  EXPECT_EQ(stage->get_stageHeight(), 600);
  EXPECT_EQ(app.windowWidth(), 800);
  EXPECT_EQ(log, (std::vector<std::string>{"stage resize"}));
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0));  // nonsense size: ignored
  EXPECT_EQ(stage->get_stageWidth(), 800);
  EXPECT_EQ(log.size(), 1u);
}

// A 100 x 100 target at (50, 50) and a stage listener, for the pointer rules.
class PointerTest : public ApplicationTest {
 protected:
  // The target covers x and y from 50 to 150. The stage's content scale is 1 here, so window
  // coordinates in the events are also stage coordinates. The frame at the end takes care of the
  // start events before a test begins.
  void SetUp() override {
    target = std::make_shared<Sprite>();
    target->get_graphics().beginFill(0xFF0000);
    target->get_graphics().drawRect(0, 0, 100, 100);
    target->set_x(50);
    target->set_y(50);
    app.stage()->addChild(target);
    logEvents(target, "target", {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK});
    logEvents(app.stage(), "stage", {MouseEvent::MOUSE_UP, Event::MOUSE_LEAVE});
    app.stepFrame();
  }
  bool clicked() const { return std::find(log.begin(), log.end(), "target click") != log.end(); }
  std::shared_ptr<Sprite> target;
};

TEST_F(PointerTest, StageHearsMouseUpBeforeTheTargetGetsClick) {
  // The pointer is moved onto the target first, as a real mouse would be, before the button goes
  // down.
  app.handleEvent(motion(100, 100));
  app.handleEvent(button(true, 100, 100));
  app.handleEvent(button(false, 100, 100));
  // mouseUp bubbles from the target to the stage; click follows it.
  EXPECT_EQ(log, (std::vector<std::string>{"target mouseDown", "target mouseUp", "stage mouseUp", "target click"}));
  EXPECT_DOUBLE_EQ(app.stage()->get_mouseX(), 100);
}

// Leaving the window must not forget which object was pressed: the release at (110, 110) is still
// on the same target and completes the click.
TEST_F(PointerTest, PressLeaveReenterReleaseStillClicks) {
  app.handleEvent(motion(100, 100));
  app.handleEvent(button(true, 100, 100));
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_LEAVE));
  EXPECT_NE(std::find(log.begin(), log.end(), "stage mouseLeave"), log.end());
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_ENTER));
  app.handleEvent(motion(110, 110));
  app.handleEvent(button(false, 110, 110));
  EXPECT_TRUE(clicked());
}

TEST_F(PointerTest, ReleaseElsewhereGivesNoClick) {
  app.handleEvent(motion(100, 100));
  app.handleEvent(button(true, 100, 100));
  // (300, 250) lies outside the target but on the 512 by 288 stage, so the release goes to the
  // stage alone and no click follows.
  app.handleEvent(motion(300, 250));
  app.handleEvent(button(false, 300, 250));
  EXPECT_FALSE(clicked());
  EXPECT_EQ(log.back(), "stage mouseUp");
}

TEST_F(PointerTest, WheelTextAndFocusReachTheStage) {
  std::vector<int> deltas;
  target->addEventListener(MouseEvent::MOUSE_WHEEL,
                           Listener([&](Event& e) { deltas.push_back(dynamic_cast<MouseEvent&>(e).get_delta()); }));
  std::string typed;
  app.stage()->addEventListener(TextEvent::TEXT_INPUT,
                                Listener([&](Event& e) { typed += dynamic_cast<TextEvent&>(e).get_text(); }));
  logEvents(app.stage(), "stage", {Event::ACTIVATE, Event::DEACTIVATE});

  // Puts the pointer over the target, which is where the wheel events are then heard.
  app.handleEvent(motion(60, 60));
  app.handleEvent(wheel(1));
  app.handleEvent(wheel(-2));
  app.handleEvent(wheel(1, true));  // "natural" scrolling reports the other way round
  app.handleEvent(wheel(0));        // horizontal only: nothing
  EXPECT_EQ(deltas, (std::vector<int>{1, -2, -1}));

  SDL_Event text = simple(SDL_TEXTINPUT);
  // The event holds its text in a fixed array, so the copy is bounded by the array's size; SDL's
  // UTF-8 version does not cut a character in half. These five bytes are three characters and must
  // arrive unchanged.
  SDL_utf8strlcpy(text.text.text, "\xC3\xA9t\xC3\xA9", sizeof(text.text.text));
  app.handleEvent(text);
  EXPECT_EQ(typed, "\xC3\xA9t\xC3\xA9");

  log.clear();
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(log, (std::vector<std::string>{"stage deactivate", "stage activate"}));
}

}  // namespace
