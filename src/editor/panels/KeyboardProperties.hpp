#pragma once
// The Keyboard trigger's settings panel: the key shown and captured from the next press, repeating with its
// delay, and any key. The key names are the run-time's table (ui::KeyNames): the block's status shows them too.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/forms/FormPanel.hpp"
#include "input/KeyNames.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::events {
class KeyboardEvent;
}

namespace ui::nodeproperties {

class KeyboardProperties : public forms::FormPanel {
 public:
  // Codes above 255, and negative ones but any key's, name no key.
  static std::string codeToString(std::int32_t code) {
    return code > 255 || code < -1 ? std::string() : KeyNames::codeToString(code);
  }

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  void cleanup() override;

  // "Change Key": the next press anywhere in the window becomes the key.
  void selectKey();
  // The press that ends a capture; the editor's own keys never see it.
  void setKey(platform::events::KeyboardEvent& event);
  bool capturing() const { return keyDown_.active() || keyDownAtStage_.active(); }
  // The delay follows "Repeating".
  void enableDelay();

 private:
  void endCapture();

  // The stage's press comes to the panel before anything else: in the capture phase while a widget has the
  // focus, first at the stage itself otherwise.
  platform::events::Subscription keyDown_;
  platform::events::Subscription keyDownAtStage_;
};

}  // namespace ui::nodeproperties
