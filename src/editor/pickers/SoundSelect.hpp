#pragma once
// The sound picker. Its name rules are the run-time's (assets::SoundNames): an uploaded sound's name starts
// with its owner's prefix, built-in sounds have none.
#include <optional>
#include <string>

#include "assets/SoundNames.hpp"

namespace ui {

class SoundSelect {
 public:
  static std::optional<std::string> getUserPrefix(const std::string& name) {
    return assets::SoundNames::getUserPrefix(name);
  }
  static std::string stripUserPrefix(const std::string& name) { return assets::SoundNames::stripUserPrefix(name); }
};

}  // namespace ui
