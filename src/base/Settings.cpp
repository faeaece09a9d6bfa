/*
 * Holds the drawing-grid size, which a reset puts back to -1, and lists the fonts that are not
 * packaged by subtracting one font enumeration from another by name.
 */
#include "base/Settings.hpp"

#include <set>
#include <string>

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/Font.hpp"

namespace util {

using platform::text::Font;

std::int32_t Settings::drawGridSize = -1;

namespace {
const platform::system::ResetRegistration resetOfSettings{"util::Settings", [] { Settings::drawGridSize = -1; }};
}  // namespace

std::vector<std::shared_ptr<Font>> Settings::get_availableFonts() {
  auto all = Font::enumerateFonts(true);
  std::set<std::string> packaged;
  // Null entries are skipped in both enumerations, since the name is read through the pointer.
  for (const auto& font : Font::enumerateFonts(false))
    if (font) packaged.insert(font->get_fontName());
  std::vector<std::shared_ptr<Font>> out;
  // The result keeps the order of the full enumeration.
  for (const auto& font : all) {
    if (!font || packaged.count(font->get_fontName()) > 0) continue;
    out.push_back(font);
    TRACE("add font:" + font->get_fontName());
  }
  return out;
}

}  // namespace util
