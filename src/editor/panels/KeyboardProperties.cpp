/*
 * Edits a Keyboard trigger: its key, whether it repeats and with what delay, and whether any key
 * sets it off. The rows are described in a static table, but the key itself is captured: selectKey
 * disables the button and subscribes to the stage's key presses, and the next press goes to
 * setKey, which ends the capture before it stores the code. The key label and the any-key box both
 * show the block's key code, so a write from the box updates the label, and a capture updates
 * both. cleanup drops a capture that is still waiting.
 */
#include "editor/panels/KeyboardProperties.hpp"

#include <limits>
#include <string>

#include "logic/triggers/Keyboard.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::CheckBox;
using com::corvix::components::Component;
using com::corvix::components::NumericStepper;
using com::corvix::components::PushButton;
using logic::triggers::Keyboard;
using platform::events::Event;
using platform::events::KeyboardEvent;
using platform::events::Listener;
using KeyLabel = com::corvix::components::Label;

namespace keyboard_properties {

constexpr const char* kCurrentKey = "Current key:";

// The shown key: the one the block keeps.
forms::CustomRow keyLabelRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel&, com::corvix::components::VBox& column) -> std::shared_ptr<Component> {
    auto label = KeyLabel::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this()));
    label->setSize(200, 32);
    return label;
  };
  row.populate = [](forms::FormPanel& panel, Component& widget) {
    const auto block = std::dynamic_pointer_cast<Keyboard>(panel.node.lock());
    // A block that is gone or of another type counts as code 0. A code of 300 is traced and
    // codeToString gives an empty name for it, but the block's value is not changed here.
    const std::int32_t code = block ? block->get_keyCode() : 0;
    if (block && (code > 255 || code < Keyboard::KEYCODE_ANY))
      TRACE("ERROR: " + block->toString() + " has the key code " + std::to_string(code) +
            ", which no key sends; shown as no key, kept until a key is captured");
    static_cast<KeyLabel&>(widget).set_text(kCurrentKey + KeyboardProperties::codeToString(code));
  };
  row.describe = [](const Component& widget) { return static_cast<const KeyLabel&>(widget).get_text(); };
  return row;
}

// One modifier at most, the first held of Ctrl, Alt and Shift.
std::string modifierPrefix(const KeyboardEvent& key) {
  // The tests return at once, so Ctrl+Shift+A gives "Ctrl + " alone. The prefix goes into the
  // label text only; the block stores the bare key code.
  if (key.get_ctrlKey()) return "Ctrl + ";
  if (key.get_altKey()) return "Alt + ";
  if (key.get_shiftKey()) return "Shift + ";
  return "";
}

// A platform key code beyond what the block keeps cannot come from a keyboard; it is taken as no key.
std::int32_t blockCode(std::uint32_t code) {
  // The comparison is made unsigned, before the cast. Cast directly, 4294967295 would become -1,
  // the one negative code codeToString accepts; here it becomes 0.
  return code > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ? 0 : static_cast<std::int32_t>(code);
}

}  // namespace keyboard_properties

const forms::Table& KeyboardProperties::form() {
  static const forms::Table table = [] {
    auto form = forms::Form<Keyboard>("Keyboard");
    // The casts down to KeyboardProperties in this table are unchecked. They hold because create()
    // hands the table to that class, so do not give it to a panel of another type.
    const auto followRepeats = [](forms::FormPanel& panel, Keyboard&) {
      static_cast<KeyboardProperties&>(panel).enableDelay();
    };
    form.custom("label", keyboard_properties::keyLabelRow())
        .buttons({{"Change Key", "button", 0}}, 100, 20,
                 [](forms::FormPanel& panel, const std::string&) { static_cast<KeyboardProperties&>(panel).selectKey(); })
        // Repeating and the delay are written together, the delay also while it is disabled.
        .check("repeats", "Repeating").member(&Keyboard::repeats).group("repeat").afterRowWrite(followRepeats)
        .stepper("delay", 100, 32, 0).bounds(0, 100, forms::BoundsOrder::beforeValue).lead("Delay:", 48, 32, 6)
        .member(&Keyboard::delay).group("repeat").afterRowWrite(followRepeats)
        .check("anyKey", "Activate on any key")
        .accessors([](const Keyboard& k) { return k.get_keyCode() == Keyboard::KEYCODE_ANY; },
                   [](Keyboard& k, bool any) { k.set_keyCode(any ? Keyboard::KEYCODE_ANY : 0); })
        .afterRowWrite([](forms::FormPanel& panel, Keyboard& k) {
          // Clearing the box writes 0, not the key held before, so the label then names no key
          // until one is captured.
          if (const auto label = panel.widgetAs<KeyLabel>("label"))
            label->set_text(std::string(keyboard_properties::kCurrentKey) + " " +
                            (k.get_keyCode() == Keyboard::KEYCODE_ANY ? "Any" : ""));
        });
    return form.table();
  }();
  return table;
}

std::shared_ptr<PropertyLayout> KeyboardProperties::create(const logic::NodePtr& node) {
  return make<KeyboardProperties>(node, form());
}

void KeyboardProperties::populate() {
  FormPanel::populate();
  // Reads the "Repeating" box, so it has to follow the base populate, which gives the box the
  // block's value.
  enableDelay();
}

void KeyboardProperties::enableDelay() {
  const auto repeats = widgetAs<CheckBox>("repeats");
  // A missing "Repeating" box counts as off, which leaves the delay disabled.
  if (const auto delay = widgetAs<NumericStepper>("delay")) delay->set_enabled(repeats && repeats->get_selected());
}

void KeyboardProperties::selectKey() {
  const auto stage = get_stage();
  // Tested before the button is disabled: with no capture to end, nothing would enable it again.
  if (!stage) {
    TRACE("the Keyboard panel is on no stage: no key can be captured");
    return;
  }
  // Disabled until setKey enables it, so a second click cannot start another capture meanwhile.
  if (const auto button = widgetAs<PushButton>("button")) button->set_enabled(false);
  if (const auto label = widgetAs<KeyLabel>("label")) label->set_text("Press any key...");
  // Held weakly, so a waiting subscription does not keep a closed panel alive. The listener also
  // asks capturing(), because both subscriptions share it: once one has ended the capture, the
  // other must not take a press.
  const std::weak_ptr<KeyboardProperties> weak = std::static_pointer_cast<KeyboardProperties>(shared_from_this());
  const Listener onKey([weak](Event& e) {
    auto* key = dynamic_cast<KeyboardEvent*>(&e);
    const auto self = weak.lock();
    if (key && self && self->capturing()) self->setKey(*key);
  });
  // Above every other listener of the stage: the key router's editor keys (Escape, Ctrl+Z, Backspace ...).
  constexpr int kFirst = std::numeric_limits<int>::max();
  keyDown_ = stage->subscribe(KeyboardEvent::KEY_DOWN, onKey, true, kFirst);
  keyDownAtStage_ = stage->subscribe(KeyboardEvent::KEY_DOWN, onKey, false, kFirst);
  TRACE("Keyboard: waiting for a key");
}

void KeyboardProperties::endCapture() {
  keyDown_.cancel();
  keyDownAtStage_.cancel();
}

void KeyboardProperties::setKey(KeyboardEvent& event) {
  // Comes first, so the capture is over on the early return below as well.
  endCapture();
  // The press is the panel's: neither the focused widget nor the editor's keys act on it.
  event.stopImmediatePropagation();
  event.preventDefault();
  // Done before the block is tested, so the button comes back even when the block is gone or
  // cleaned.
  if (const auto button = widgetAs<PushButton>("button")) button->set_enabled(true);
  const auto block = std::dynamic_pointer_cast<Keyboard>(node.lock());
  if (!block || block->get_cleaned()) return;
  const std::int32_t code = keyboard_properties::blockCode(event.get_keyCode());
  const std::string prefix = keyboard_properties::modifierPrefix(event);
  block->set_keyCode(code);
  if (const auto label = widgetAs<KeyLabel>("label"))
    label->set_text(keyboard_properties::kCurrentKey + prefix + codeToString(code));
  // The captured code has replaced the any-key one in the block, so the box is cleared to match.
  if (const auto anyKey = widgetAs<CheckBox>("anyKey")) anyKey->set_selected(false);
}

void KeyboardProperties::cleanup() {
  // A capture still waiting ends with the panel: a later press acts on nothing closed.
  endCapture();
  FormPanel::cleanup();
}

}  // namespace ui::nodeproperties
