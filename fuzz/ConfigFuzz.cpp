// The configuration XML, then looked up by key. The text is handed over as the file read gives it; one input in a
// hundred (by its length) is read through the packaged asset library as at start-up, so that road runs too.
#include <memory>

#include "FuzzSupport.hpp"
#include "base/Config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  // One reader and one text buffer for the process: each load starts the reader over.
  static const auto config = std::make_shared<util::Config>();
  static std::optional<std::string> text{std::in_place};
  if (size % 100 == 0) {
    static fuzz::Package& package = fuzz::packageListing(util::Config::CONFIG_ASSET);
    package.write(util::Config::CONFIG_ASSET, fuzz::text(data, size));
    config->load();
  } else {
    text->assign(fuzz::text(data, size));
    config->loadText(text);
  }
  for (const char* key : {util::Config::SERVICES, util::Config::ASSETS, util::Config::GAME_ID, util::Config::MODE})
    (void)util::Config::getKey(key);
  (void)util::Config::get_isDesktop();
  (void)util::Config::get_isMobile();
  util::Config::reset();
  quiet.drop();
  return 0;
}
