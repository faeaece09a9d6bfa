#pragma once
// The sound picker's name rules: an uploaded sound's name starts with its owner's prefix, the text before
// the first "/" ending in "u" (e.g. "42u/boing.mp3"); built-in sounds have none.
#include <optional>
#include <string>

namespace ui {

class SoundSelect {
 public:
  // The owner prefix of an uploaded sound's name ("42u"), or none for a built-in sound.
  static std::optional<std::string> getUserPrefix(const std::string& name);
  // The name after the first "u/", or the name unchanged when it has none.
  static std::string stripUserPrefix(const std::string& name);
};

}  // namespace ui
