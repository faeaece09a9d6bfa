/*
 * Splits sound names by plain text search and keeps no state.
 */
#include "ui/SoundSelect.hpp"

namespace ui {

std::optional<std::string> SoundSelect::getUserPrefix(const std::string& name) {
  const auto slash = name.find('/');
  // Testing for slash 0 first keeps slash - 1 from wrapping around.
  if (slash == std::string::npos || slash == 0 || name[slash - 1] != 'u') return std::nullopt;
  return name.substr(0, slash);
}

std::string SoundSelect::stripUserPrefix(const std::string& name) {
  const auto mark = name.find("u/");
  return mark == std::string::npos ? name : name.substr(mark + 2);
}

}  // namespace ui
