#pragma once
// The name rules of sounds: an uploaded sound's name starts with its owner's prefix, the text before the
// first "/" ending in "u" (e.g. "42u/boing.mp3"); built-in sounds have none. The Sound Effect block tells
// the two kinds apart by them, and the editor's sound picker shows names with them.
#include <optional>
#include <string>

namespace assets {

class SoundNames {
 public:
  // The owner prefix of an uploaded sound's name ("42u"), or none for a built-in sound.
  static std::optional<std::string> getUserPrefix(const std::string& name);
  // The name after the first "u/", or the name unchanged when it has none.
  static std::string stripUserPrefix(const std::string& name);

  SoundNames() = delete;
};

}  // namespace assets
