// The Keyboard panel on real blocks in the real pop-up, shown on a headless application's stage with the key
// router the editor starts: the key shown, a key captured from a press of the platform keyboard (which the
// editor's own keys never see), any key with the links it drops, repeating and its delay, and the history.
#include <SDL.h>

#include <memory>
#include <string>

#include "base/RunState.hpp"
#include "editor/panels/KeyboardProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "input/KeyHandler.hpp"
#include "logic/Link.hpp"
#include "logic/triggers/Keyboard.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/Listener.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/Label.hpp"

namespace keyboard_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::NumericStepper;
using com::corvix::components::PushButton;
using logic::triggers::Keyboard;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using KeyLabel = com::corvix::components::Label;

// Presses keys as SDL events and checks what reaches the block, the panel and the editor's own
// keys. Each event goes through the application to its stage, where the editor's key handler and a
// counting listener are registered before any panel opens. A capture started in the panel must
// therefore get ahead of listeners older than itself. The two counters and the trace show whether
// a press got through to the editor. Panels have to be closed while the stage still exists, and
// TearDown sees to that for a test that leaves one open.
class KeyboardPanels : public panel_fixture::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    app = std::make_unique<platform::app::Application>(platform::app::Application::headlessConfig());
    // The overlay belongs to RunState and outlives this application, so TearDown takes it off the
    // stage again.
    app->stage()->addChild(RunState::overlay);
    // The editor's keys, as start-up installs them: they listen on the stage before any panel opens.
    keys = ui::KeyHandler::create(app->stage());
    // The listeners write to members of the fixture through this, so the handler and the
    // application must go before the fixture does, as they do in TearDown.
    keys->addEventListener(ui::KeyHandler::MODE_CHANGE, Listener([this](Event&) { ++modeChanges; }));
    app->stage()->addEventListener(platform::events::KeyboardEvent::KEY_DOWN, Listener([this](Event&) { ++editorKeys; }));
  }
  // Order matters: an open panel is closed first, with its stage still there, then the overlay
  // leaves the stage, the key handler is released, and the application it was created on goes
  // last.
  void TearDown() override {
    if (ui::Workbench::state().nodeProps) ok();
    app->stage()->removeChild(RunState::overlay);
    keys.reset();
    app.reset();
  }
  // The x sets blocks apart when a test makes several. The result is null if the block is of
  // another type.
  std::shared_ptr<Keyboard> keyboard(Dynamic record = Dynamic(), double x = 0) {
    return std::dynamic_pointer_cast<Keyboard>(block("logic.triggers.Keyboard", std::move(record), x));
  }
  // A press and release of the platform keyboard, through the application as the window delivers it.
  void press(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    // The key goes down and then up, so no key stays held for the next press. Each event starts
    // zeroed, leaving the fields not set here at 0.
    for (const bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = sym;
      e.key.keysym.scancode = scancode;
      e.key.keysym.mod = mod;
      app->handleEvent(e);
    }
  }
  // Looks the row up anew on each call, so it reads the panel that is open now and not one from an
  // earlier opening.
  std::string shown() const { return row<KeyLabel>("label")->get_text(); }
  void changeKey() { click(row<PushButton>("button")); }

  std::unique_ptr<platform::app::Application> app;
  std::shared_ptr<ui::KeyHandler> keys;
  int modeChanges = 0;
  int editorKeys = 0;
};

// A code with a name is shown by it, and -1 is shown as Any with the box ticked. Unset, 0 and
// codes outside the keyboard's leave the name blank. In no case does opening and closing correct
// the saved value, not even for 1e12, which does not fit 32 bits, or for a text.
TEST_F(KeyboardPanels, OpensOnTheBlocksKeyByNameAndClosedUntouchedWritesNothing) {
  struct Case {
    Dynamic keyCode;
    const char* label;
    bool anyKey;
  };
  const Case cases[] = {
      {Dynamic(), "Current key:", false},       {Dynamic(0), "Current key:", false},
      {Dynamic(-1), "Current key:Any", true},   {Dynamic(65), "Current key:A", false},
      {Dynamic(112), "Current key:p", false},   {Dynamic(27), "Current key:Esc", false},
      {Dynamic(220), "Current key:\\", false},
      // Codes no keyboard sends.
      {Dynamic(300), "Current key:", false},    {Dynamic(-7), "Current key:", false},
      {Dynamic(1e12), "Current key:", false},   {Dynamic("x"), "Current key:", false},
  };
  double x = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyCode.toText());
    // A null code gives a block with no record at all, which is a different case from a record
    // holding 0. Each pass moves on by 120, so the blocks do not share a place.
    const auto b = keyboard(c.keyCode.isNull() ? Dynamic() : Dynamic::record({{"keyCode", c.keyCode}}), x += 120);
    ASSERT_TRUE(b);
    const std::string before = text(b);
    open(b);
    const auto p = expectPanel({std::string("row: kind:custom field:label value:") + c.label,
                                "row: kind:button field:button value:enabled",
                                "row: kind:check field:repeats value:false", "row: kind:stepper field:delay value:0",
                                std::string("row: kind:check field:anyKey value:") + (c.anyKey ? "true" : "false")},
                               "Keyboard");
    ASSERT_TRUE(p);
    EXPECT_TRUE(row<PushButton>("button")->get_enabled());
    EXPECT_FALSE(row<NumericStepper>("delay")->get_enabled()) << "not repeating";
    ok();
    EXPECT_EQ(text(b), before);
  }
  EXPECT_TRUE(records().empty());
}

// Modifiers held during a capture are for display. Ctrl, Shift and A store plain 65, the label
// reads "Ctrl + A", and after reopening it reads "A" alone.
TEST_F(KeyboardPanels, TheCapturedKeyIsStoredWithOneModifierShownUntilTheNextOpening) {
  const auto b = keyboard(Dynamic::record({{"keyCode", -1}, {"repeats", true}, {"delay", 7}}));
  const std::string before = graphText();
  open(b);
  changeKey();
  EXPECT_EQ(shown(), "Press any key...");
  EXPECT_FALSE(row<PushButton>("button")->get_enabled()) << "one capture at a time";
  press(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_EQ(b->get_keyCode(), 65);
  EXPECT_EQ(shown(), "Current key:Ctrl + A") << "Ctrl wins over Shift";
  EXPECT_TRUE(row<PushButton>("button")->get_enabled());
  // The block started on any key, so a captured key also has to clear the tick. Repeating and its
  // delay must come through unchanged.
  EXPECT_FALSE(row<CheckBox>("anyKey")->get_selected());
  EXPECT_TRUE(b->repeats);
  EXPECT_EQ(b->delay, 7);
  EXPECT_EQ(b->get_status(), std::optional<std::string>("A"));
  // One capture, one key: the next press is nobody's business of the panel.
  press(SDLK_b, SDL_SCANCODE_B);
  EXPECT_EQ(b->get_keyCode(), 65);

  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    std::int32_t code;
    const char* label;
  };
  // Alt, too, is named in preference to Shift when both are held, and Shift appears when it is the
  // sole modifier.
  const Case more[] = {{SDLK_d, SDL_SCANCODE_D, KMOD_NONE, 68, "Current key:D"},
                       {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LALT | KMOD_LSHIFT, 39, "Current key:Alt + Right"},
                       {SDLK_1, SDL_SCANCODE_1, KMOD_RSHIFT, 49, "Current key:Shift + 1"}};
  for (const auto& c : more) {
    SCOPED_TRACE(c.label);
    changeKey();
    press(c.sym, c.scancode, c.mod);
    EXPECT_EQ(b->get_keyCode(), c.code);
    EXPECT_EQ(shown(), c.label);
  }
  // The last capture ends on Ctrl + A again, so that there is a modifier in the label for the
  // reopened panel to have dropped. All five captures of this opening make one record.
  changeKey();
  press(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LSHIFT);
  ok();
  ASSERT_EQ(records().size(), 1u);
  const std::string after = graphText();
  open(b);
  EXPECT_EQ(shown(), "Current key:A");
  ok();
  expectUndoneByteForByte(before, after);
}

// Uses three keys that the editor would act on. For each, the code must land in the block while
// the mode counter, the key counter and the trace stay as they were cleared.
TEST_F(KeyboardPanels, ThePressThatEndsACaptureNeverReachesTheEditorsKeys) {
  struct Case {
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    std::int32_t code;
  };
  const Case cases[] = {{"Escape would start live play", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, 27},
                        {"Backspace would delete the grid's selection", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, 8},
                        {"Ctrl+Z would undo under the panel", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL, 90}};
  const auto b = keyboard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(b);
    // A widget of the panel may hold the focus: the press still comes to the capture first.
    app->stage()->set_focus(row<NumericStepper>("delay")->get_valueText()->get_textField());
    changeKey();
    // Cleared right before the press, so that what is found afterwards comes from this press and
    // not from opening the panel.
    trace.clear();
    modeChanges = editorKeys = 0;
    press(c.sym, c.scancode, c.mod);
    EXPECT_EQ(b->get_keyCode(), c.code);
    EXPECT_EQ(modeChanges, 0);
    EXPECT_EQ(editorKeys, 0);
    EXPECT_FALSE(trace.contains("escape key pressed"));
    EXPECT_FALSE(trace.contains("delete key pressed"));
    ok();
    // The focused field belongs to the panel just closed. The next pass opens another and focuses
    // its own.
    app->stage()->set_focus(nullptr);
  }
  // Without a capture the editor's keys are there as before.
  trace.clear();
  press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(trace.contains("escape key pressed"));
  // Shows that the handler and its listener do work, without which the zeros in the loop would
  // prove nothing.
  EXPECT_EQ(modeChanges, 1);
}

// Closing the panel during a capture has to take its listener away. Otherwise the next press would
// change a block whose panel is gone, and would be kept from the editor.
TEST_F(KeyboardPanels, ACaptureStillWaitingEndsWithThePanel) {
  const auto b = keyboard(Dynamic::record({{"keyCode", 65}}));
  open(b);
  changeKey();
  ok();
  trace.clear();
  press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(b->get_keyCode(), 65) << "a closed panel captures nothing";
  EXPECT_TRUE(trace.contains("escape key pressed"));
  EXPECT_TRUE(records().empty());
}

// With a single key the output fits the repeater's number input. With any key it carries text, so
// the link has to be dropped in the same step, and one undo must restore both key and link.
TEST_F(KeyboardPanels, AnyKeyRetypesTheOutputsAtOnceAndUntickedStoresNoKey) {
  const auto b = keyboard(Dynamic::record({{"keyCode", 68}}));
  const auto sink = block("logic.logic.Repeater", Dynamic(), 300);
  ASSERT_TRUE(logic::Link::connect(b->outputs.at(0), sink->inputs.at(0)));
  const std::string before = graphText();
  open(b);
  click(row<CheckBox>("anyKey"));
  EXPECT_EQ(b->get_keyCode(), Keyboard::KEYCODE_ANY) << "at once";
  // Ticking and unticking write a space after the colon, where opening the panel writes none.
  EXPECT_EQ(shown(), "Current key: Any");
  EXPECT_EQ(linkCount(b), 0u) << "text cannot feed the repeater's number input";
  ok();
  const std::string anyKey = graphText();
  expectUndoneByteForByte(before, anyKey);
  // The check before this leaves the edit applied, so this undo goes back to the state with the
  // link. The redo below returns to any key, which the second half starts from.
  cls->behaviors()->undo();
  EXPECT_EQ(linkCount(b), 1u) << "the link comes back with the key";
  cls->behaviors()->redo();

  open(b);
  EXPECT_TRUE(row<CheckBox>("anyKey")->get_selected());
  click(row<CheckBox>("anyKey"));
  // Unticking leaves 0 and does not bring back the 68 the block had before.
  EXPECT_EQ(b->get_keyCode(), 0);
  EXPECT_EQ(shown(), "Current key: ");
  ok();
  expectUndoneByteForByte(anyKey, graphText());
}

// A click on repeats or a step of the delay writes both settings. A saved delay above 100 is
// therefore kept until the first such edit and then replaced by what the stepper shows.
TEST_F(KeyboardPanels, RepeatingAndTheDelayAreWrittenTogetherAndTheDelayFollowsRepeating) {
  const auto b = keyboard(Dynamic::record({{"keyCode", 32}, {"delay", 500}}));
  const std::string before = graphText();
  open(b);
  const auto delay = row<NumericStepper>("delay");
  // The stepper falls back to 0 and is not brought down to its limit of 100.
  EXPECT_EQ(delay->get_value(), 0) << "beyond the stepper's 100";
  EXPECT_FALSE(delay->get_enabled());
  ok();
  EXPECT_EQ(b->delay, 500) << "kept while nothing changed";

  open(b);
  click(row<CheckBox>("repeats"));
  EXPECT_TRUE(b->repeats);
  EXPECT_EQ(b->delay, 0) << "the stepper's value goes with the tick";
  EXPECT_TRUE(row<NumericStepper>("delay")->get_enabled());
  // The fraction is dropped: 12.9 is stored as 12. A refused entry such as 250 leaves the block at
  // 12.
  typeNumber(row<NumericStepper>("delay"), "12.9");
  EXPECT_EQ(b->delay, 12);
  typeNumber(row<NumericStepper>("delay"), "250");
  EXPECT_EQ(b->delay, 12) << "the stepper refuses more than 100";
  click(row<CheckBox>("repeats"));
  EXPECT_FALSE(b->repeats);
  EXPECT_FALSE(row<NumericStepper>("delay")->get_enabled());
  EXPECT_EQ(b->delay, 12) << "written with the tick, disabled or not";
  ok();
  // Repeating is off again as at the start, but the delay went from 500 to 12, so there is still a
  // change to undo.
  expectUndoneByteForByte(before, graphText());
}

}  // namespace keyboard_panels_test
