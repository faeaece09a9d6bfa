#pragma once
// The connection-error window: a title, the caller's message and a fixed hint, over the stage, with
// an "OK" button that closes it.
#include <memory>
#include <string>

#include "platform/display/Sprite.hpp"

namespace platform::text {
class TextField;
}

namespace ui {

class ConnectionAlert : public platform::display::Sprite {
 public:
  static constexpr const char* TITLE = "Connection Error.";
  static constexpr const char* HINT = "Please check your connection and reload the page.";
  static constexpr double WIDTH = 300;
  static constexpr double HEIGHT = 150;

  // Builds the window and shows it on the running application's stage (traced when there is none).
  static std::shared_ptr<ConnectionAlert> create(const std::string& message);
  explicit ConnectionAlert(std::string message);  // use create()

  const std::string& get_message() const { return message_; }
  std::shared_ptr<platform::text::TextField> title;
  std::shared_ptr<platform::text::TextField> body;
  std::shared_ptr<platform::display::Sprite> okButton;

  void close();

 private:
  void build();
  std::string message_;
};

}  // namespace ui
