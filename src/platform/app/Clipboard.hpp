#pragma once
#include <string>

namespace platform::app {

// The system clipboard's text. With a window it is the desktop's clipboard (through SDL); headless,
// or before SDL's video is up, an in-process clipboard stands in, so copy and paste still work.
class Clipboard {
 public:
  static std::string getText();
  static void setText(const std::string& utf8);
  static bool hasText();
  // Empties the in-process clipboard (tests).
  static void reset();
};

}  // namespace platform::app
