#pragma once
// The error box of failed web calls: a HUD window 360 × 180 on the overlay, centred on the logical stage
// once when built, saying "Connection Error." in large type, the caller's message and a fixed request to
// reload. Every failure adds its own alert on top of the earlier ones; "OK" removes only its own, and
// nothing is retried or told.
#include <memory>
#include <string>

#include "widgets/HUDWindow.hpp"

namespace com::corvix::components {
class Label;
class PushButton;
class VBox;
}  // namespace com::corvix::components

namespace ui {

class ConnectionAlert : public hud::HUDWindow {
 public:
  static constexpr const char* TITLE = "Connection Error.";
  static constexpr const char* HINT = "Please check your connection and reload the page.";
  static constexpr double WIDTH = 360;
  static constexpr double HEIGHT = 180;

  // Builds the alert and shows it at once on the overlay (traced when there is none).
  static std::shared_ptr<ConnectionAlert> create(const std::string& message);
  ConnectionAlert();  // use create()

  // The OK button's handler.
  void onCancel();
  // Leaves the parent; sends nothing.
  void close();

  std::shared_ptr<com::corvix::components::VBox> box;
  std::shared_ptr<com::corvix::components::Label> title;
  std::shared_ptr<com::corvix::components::Label> message;
  std::shared_ptr<com::corvix::components::Label> hint;
  std::shared_ptr<com::corvix::components::PushButton> okButton;

 private:
  void build(const std::string& text);
};

}  // namespace ui
