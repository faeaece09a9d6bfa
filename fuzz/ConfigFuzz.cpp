// The configuration XML, read through the packaged asset library as at start-up, then looked up by key.
#include <memory>

#include "FuzzSupport.hpp"
#include "util/Config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  static fuzz::Package& package = fuzz::packageListing(util::Config::CONFIG_ASSET);
  package.write(util::Config::CONFIG_ASSET, fuzz::text(data, size));
  auto config = std::make_shared<util::Config>();
  config->load();
  for (const char* key : {util::Config::SERVICES, util::Config::ASSETS, util::Config::GAME_ID, util::Config::MODE})
    (void)util::Config::getKey(key);
  (void)util::Config::get_isDesktop();
  (void)util::Config::get_isMobile();
  util::Config::reset();
  quiet.drop();
  return 0;
}
