#include "assets/SoundNames.hpp"

#include "platform/system/Trace.hpp"

namespace assets {

std::optional<std::string> SoundNames::getUserPrefix(const std::string& name) {
  const auto slash = name.find('/');
  if (slash == std::string::npos) return std::nullopt;
  if (slash > 0 && name[slash - 1] == 'u') return name.substr(0, slash);
  // A folder of the built-in list: said, since a name that looks like an upload's but is not one is worth a look.
  TRACE("prefix found, but not a valid user:" + name.substr(0, slash));
  return std::nullopt;
}

std::string SoundNames::stripUserPrefix(const std::string& name) {
  // The whole rest after the first "u/": an upload's own name may hold "u/" itself ("12u/menu/click").
  const auto mark = name.find("u/");
  return mark == std::string::npos ? name : name.substr(mark + 2);
}

}  // namespace assets
