/*
 * Builds the paths and ids under which a bitmap font's files are found, and holds the shared font
 * cache, which a registered reset empties.
 */
#include "ui/BitmapLabel.hpp"

#include "bitmapFont/BitmapFont.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Resets.hpp"
#include "util/Config.hpp"

namespace ui {

std::map<std::string, BitmapLabel::FontPtr> BitmapLabel::fontCache;

namespace {
const platform::system::ResetRegistration resetOfFontCache{"ui::BitmapLabel", [] { BitmapLabel::fontCache.clear(); }};
}  // namespace

std::string BitmapLabel::fontPath(const std::string& name, const std::string& extension) {
  return "/fonts/" + name + "/" + name + "." + extension;
}

// The hash covers the whole URL, so the same font under another assetURL gets another id.
std::string BitmapLabel::packagedDefinitionId(const std::string& url) {
  return "assets/" + platform::system::md5Hex(url) + ".xml";
}

std::string BitmapLabel::definitionUrl(const std::string& name) {
  return util::Config::getKey("assetURL").value_or("") + fontPath(name, "xml");
}

}  // namespace ui
