/*
 * Checks how the stage routes keys and text to the focused object, how focus moves by code or by
 * mouse presses, and how frame and window events are sent. The tests drive a Stage through its
 * on... methods, and listeners append a string to a log in the order they run. Comparing the whole
 * log with an expected vector pins order and bubbling and rules out extra events in one check.
 * Listeners reach the logs and flags by reference or address, so events must be sent while those
 * locals are alive.
 */
#include <gtest/gtest.h>

#include "platform/display/DisplayTestSupport.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/TextEvent.hpp"

using namespace platform::display;
using platform::events::Event;
using platform::events::FocusEvent;
using platform::events::KeyboardEvent;
using platform::events::TextEvent;
using displaytest::on;
using displaytest::Recorder;

namespace {

// Stands in for a text field: takes the focus when pressed.
struct Field : Sprite {
  bool acceptsMouseFocus() const override { return true; }
};

// The filled 50 by 50 rectangle gives the pointer something to hit. boxed(100, 0) covers x from
// 100 to 150, so it does not overlap a box at the origin.
template <class T>
std::shared_ptr<T> boxed(double x, double y) {
  auto s = std::make_shared<T>();
  s->set_x(x);
  s->set_y(y);
  s->get_graphics().beginFill(0);
  s->get_graphics().drawRect(0, 0, 50, 50);
  return s;
}

}  // namespace

TEST(StageKeyboard, KeysGoToTheFocusAndBubbleToTheStage) {
  auto stage = Stage::create(200, 200);
  auto holder = std::make_shared<Sprite>();
  auto field = boxed<Field>(0, 0);
  holder->addChild(field);
  stage->addChild(holder);

  std::vector<std::string> log;
  // Each entry reads who:type:keyCode:charCode:modifiers, with c, s and a for ctrl, shift and alt.
  // who is captured by value because the listener outlives the call that receives it.
  auto keyLog = [&](const std::string& who) {
    return on([&log, who](Event& e) {
      auto& k = static_cast<KeyboardEvent&>(e);
      log.push_back(who + ":" + e.get_type() + ":" + std::to_string(k.get_keyCode()) + ":" +
                    std::to_string(k.get_charCode()) + ":" + (k.get_ctrlKey() ? "c" : "") + (k.get_shiftKey() ? "s" : "") +
                    (k.get_altKey() ? "a" : ""));
    });
  };
  field->addEventListener("keyDown", keyLog("field"));
  stage->addEventListener("keyDown", keyLog("stage"));
  stage->addEventListener("keyUp", keyLog("stage"));

  stage->onKey(true, 65, 97, 0, false, false, false);  // no focus: the stage
  stage->set_focus(field);
  // One key press gives two entries, field first and then stage, as the event bubbles up through
  // holder. Ctrl and shift are set and alt is not, hence 66:98:cs.
  stage->onKey(true, 66, 98, 0, true, true, false);
  stage->onKey(false, 66, 98, 0, false, false, false);
  stage->set_focus(stage);  // the stage itself may hold the focus
  // With the stage as target there is no separate bubbling step, so its listener logs once.
  stage->onKey(true, 67, 0, 0, false, false, true);
  EXPECT_EQ(log, (std::vector<std::string>{"stage:keyDown:65:97:", "field:keyDown:66:98:cs", "stage:keyDown:66:98:cs",
                                           "stage:keyUp:66:98:", "stage:keyDown:67:0:a"}));
}

TEST(StageKeyboard, FocusEventsAndTextInput) {
  auto stage = Stage::create(200, 200);
  auto a = boxed<Field>(0, 0), b = boxed<Field>(100, 0);
  stage->addChild(a);
  stage->addChild(b);
  std::vector<std::string> log;
  auto focusLog = [&](const std::string& who) {
    return on([&log, who](Event& e) {
      auto related = static_cast<FocusEvent&>(e).get_relatedObject();
      log.push_back(who + ":" + e.get_type() + ":" + (related ? related->get_name() : "-"));
    });
  };
  // The names must be set before the focus moves, since focusLog reads the related object's name
  // when the event arrives.
  a->set_name("a");
  b->set_name("b");
  for (auto* t : {"focusIn", "focusOut"}) {
    a->addEventListener(t, focusLog("a"));
    b->addEventListener(t, focusLog("b"));
  }
  stage->set_focus(a);
  stage->set_focus(a);  // unchanged: no events
  // The old holder hears focusOut before the new one hears focusIn, and each event names the other
  // side: a:focusOut:b, then b:focusIn:a.
  stage->set_focus(b);
  stage->set_focus(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:focusIn:-", "a:focusOut:b", "b:focusIn:a", "b:focusOut:-"}));

  stage->set_focus(a);
  std::string typed;
  a->addEventListener("textInput", on([&](Event& e) { typed += static_cast<TextEvent&>(e).get_text(); }));
  // The two bytes C3 A9 are one character in UTF-8, so this checks that multibyte text arrives
  // intact.
  stage->onTextInput("h\xC3\xA9");
  EXPECT_EQ(typed, "h\xC3\xA9");

  // Removing the focused object from the stage drops the focus.
  stage->removeChild(a);
  EXPECT_EQ(stage->get_focus(), nullptr);
}

TEST(StageKeyboard, PressingMovesOrClearsTheFocus) {
  auto stage = Stage::create(200, 200);
  auto field = boxed<Field>(0, 0);
  auto world = boxed<Sprite>(100, 0);
  // Shares world's place and is its child, so a press at (110, 10) lands on inWorld rather than on
  // world itself.
  auto inWorld = boxed<Sprite>(0, 0);
  world->addChild(inWorld);
  stage->addChild(field);
  stage->addChild(world);

  auto press = [&](double x, double y) {
    stage->onMouseButton(x, y, MouseButton::Left, true);
    stage->onMouseButton(x, y, MouseButton::Left, false);
  };
  press(10, 10);
  EXPECT_EQ(stage->get_focus(), field);  // a field takes the focus when pressed
  press(110, 10);
  EXPECT_EQ(stage->get_focus(), nullptr);  // a sprite does not; pressing elsewhere clears it

  stage->set_focus(world);
  press(110, 10);
  EXPECT_EQ(stage->get_focus(), world);  // pressing inside the focused object keeps it
  press(190, 190);
  EXPECT_EQ(stage->get_focus(), nullptr);

  // A field already focused stays focused without new events.
  press(10, 10);
  int focusIns = 0;
  // Added after the press that gave the field its focus, so that first focusIn is not counted.
  field->addEventListener("focusIn", on([&](Event&) { ++focusIns; }));
  press(20, 20);
  EXPECT_EQ(focusIns, 0);
}

TEST(StageFrame, EnterFrameBroadcastOrderAndChanges) {
  auto stage = Stage::create(10, 10);
  auto onStage = std::make_shared<Sprite>(), offStage = std::make_shared<Sprite>(),
       late = std::make_shared<Sprite>(), doomed = std::make_shared<Sprite>();
  stage->addChild(onStage);
  std::vector<std::string> log;
  // Kept in a variable because removeEventListener needs the same listener that was added.
  auto lateListener = on([&](Event&) { log.push_back("late"); });
  offStage->addEventListener(Event::ENTER_FRAME, on([&](Event&) {
    log.push_back("off");
    late->addEventListener(Event::ENTER_FRAME, lateListener);  // waits for the next frame
  }));
  auto onStageListener = on([&](Event&) { log.push_back("on"); });
  // Registered after offStage's listener, so the expected "off", "on" follows registration order,
  // although only onStage is in the display list.
  onStage->addEventListener(Event::ENTER_FRAME, onStageListener);
  bool doomedCalled = false;
  {
    auto doomedListener = on([&](Event&) { doomedCalled = true; });
    doomed->addEventListener(Event::ENTER_FRAME, doomedListener);
    // No parent holds doomed, so this drops the test's only reference, and the broadcast must get
    // past an object that is gone.
    doomed.reset();  // dies with its listener registered
  }
  stage->onEnterFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"off", "on"}));
  log.clear();
  onStage->removeEventListener(Event::ENTER_FRAME, onStageListener);
  stage->onEnterFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"off", "late"}));
  EXPECT_FALSE(doomedCalled);

  // Removing another object's listener during the broadcast keeps it from being called.
  log.clear();
  auto remover = std::make_shared<Sprite>();
  remover->addEventListener(Event::EXIT_FRAME, on([&](Event&) {
    log.push_back("remover");
    late->removeEventListener(Event::EXIT_FRAME, lateListener);
  }));
  // Registered after remover's listener on purpose: late's turn has not yet come when remover
  // takes it out.
  late->addEventListener(Event::EXIT_FRAME, lateListener);
  stage->onExitFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"remover"}));
}

TEST(StageFrame, WindowEvents) {
  auto stage = Stage::create(512, 288);
  Recorder rec;
  rec.watch(stage, "stage", {Event::RESIZE, Event::FULLSCREEN});
  auto child = std::make_shared<Sprite>();
  // The child is never added to the stage, yet it hears activate and deactivate, so these are
  // broadcast too.
  rec.watch(child, "child", {Event::ACTIVATE, Event::DEACTIVATE});
  stage->onResize(800, 600);
  EXPECT_EQ(stage->get_stageWidth(), 800);
  EXPECT_EQ(stage->get_stageHeight(), 600);

  // Without a handler (headless) the change applies at once; with one, only when confirmed.
  stage->set_displayState(StageDisplayState::FullScreen);
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::FullScreen);
  StageDisplayState asked = StageDisplayState::Normal;
  stage->displayStateHandler = [&](StageDisplayState s) { asked = s; };
  // The handler only receives the request: the state stays FullScreen and the log gains no entry.
  stage->set_displayState(StageDisplayState::FullScreenInteractive);
  EXPECT_EQ(asked, StageDisplayState::FullScreenInteractive);
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::FullScreen);
  stage->onFocusChanged(false);
  stage->onFocusChanged(true);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"stage:resize", "stage:fullScreen", "stage:resize",
                                               "child:deactivate", "child:activate"}));
  EXPECT_EQ(displayStateName(StageDisplayState::FullScreenInteractive), "fullScreenInteractive");
  EXPECT_EQ(scaleModeFromName("noScale"), StageScaleMode::NoScale);
  // An unknown name falls back to ShowAll.
  EXPECT_EQ(scaleModeFromName("bogus"), StageScaleMode::ShowAll);
}
