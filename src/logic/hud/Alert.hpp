#pragma once
// The Alert block: a small pop-up over the running game with a title, a message and one button. "show" opens
// it for the signal's entity (ignored while it is open), the button or "hide" closes it, and "click" fires for
// the entity the pop-up answered with that signal's number. The pop-up is a HUD window, one per block of a
// class, always centred in the game view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/hud/UINode.hpp"

namespace com::corvix::components {
class Label;
class VBox;
}  // namespace com::corvix::components
namespace ui::hud {
class HUDButton;
class HUDWindow;
}  // namespace ui::hud

namespace logic::hud {

class Alert : public UINode {
 public:
  static constexpr std::int32_t W_PAD = 20;
  static constexpr std::int32_t HEIGHT = 110;

  static constexpr bool resetOnToggleMode = true;
  Alert(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void createComponent() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Hides the pop-up and fires "click" for the entity it answered; none (or one gone since): traced, no click.
  void close(platform::events::Event* event = nullptr) override;
  // Closed, and the button takes presses in play as in editing.
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  // Sizes the window to its widest part (at most the view width less 80) and centres everything.
  void align();
  std::shared_ptr<ui::hud::HUDWindow> window() const;
  // Waiting for its button: a "show" has opened it.
  bool isOpen() const { return open_; }

  const std::optional<std::string>& get_header() const { return headerText; }
  std::optional<std::string> set_header(const std::optional<std::string>& value);
  const std::optional<std::string>& get_message() const { return messageText; }
  std::optional<std::string> set_message(const std::optional<std::string>& value);
  const std::optional<std::string>& get_buttonLabel() const { return okText; }
  std::optional<std::string> set_buttonLabel(const std::optional<std::string>& value);
  std::int32_t get_bgColor() const { return _bgColor; }
  std::int32_t set_bgColor(std::int32_t value);
  std::int32_t get_btnColor() const { return _btnColor; }
  std::int32_t set_btnColor(std::int32_t value);
  std::int32_t get_textColor() const { return _textColor; }
  std::int32_t set_textColor(std::int32_t value);

  std::optional<std::string> headerText = std::string("Title Message");
  std::optional<std::string> messageText = std::string("Body Message");
  std::optional<std::string> okText = std::string("Button Message");
  // The entity whose signal opened (or closed) the pop-up, held weakly, and that signal's number.
  std::weak_ptr<core::Entity> triggerEntity;
  double triggerValue = 0;
  // The widgets of the last pop-up built.
  std::shared_ptr<com::corvix::components::Label> _header;
  std::shared_ptr<com::corvix::components::Label> _message;
  std::shared_ptr<ui::hud::HUDButton> ok;

 private:
  void onOkClick(platform::events::Event& event);
  void applyTextColor();

  std::int32_t _bgColor = 0x202020;
  std::int32_t _btnColor = 0x666666;
  std::int32_t _textColor = 0xCCCCCC;
  bool open_ = false;
};

}  // namespace logic::hud
