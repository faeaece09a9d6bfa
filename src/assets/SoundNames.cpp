#include "assets/SoundNames.hpp"

namespace assets {

std::optional<std::string> SoundNames::getUserPrefix(const std::string& name) {
  const auto slash = name.find('/');
  if (slash == std::string::npos || slash == 0 || name[slash - 1] != 'u') return std::nullopt;
  return name.substr(0, slash);
}

std::string SoundNames::stripUserPrefix(const std::string& name) {
  const auto mark = name.find("u/");
  return mark == std::string::npos ? name : name.substr(mark + 2);
}

}  // namespace assets
