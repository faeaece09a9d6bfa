#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::text {
class Font;
}

namespace util {

// Static settings shared by interface code.
class Settings {
 public:
  static constexpr std::int32_t POPUP_BG = 0x202123;
  // The sprite editor's drawing-grid cell size; -1 until it has sized its grid.
  static std::int32_t drawGridSize;

  // The fonts the platform offers beyond the packaged ones (each traced "add font:" + name).
  static std::vector<std::shared_ptr<platform::text::Font>> get_availableFonts();
};

}  // namespace util
