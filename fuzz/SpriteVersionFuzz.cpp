// The web API's replies about a sprite's version: any bytes, split at the first NUL, read as JSON, are the
// reply of the version check and the reply of a save. The check tells its listeners once and never changes the
// held version; a save's reply changes it only to a whole number it names.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.hpp"
#include "assets/Image.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Listener.hpp"
#include "server/RESTClientEvent.hpp"

using platform::Dynamic;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  static const auto picture = std::make_shared<platform::display::BitmapData>(2, 2, true, 0);
  const auto [check, save] = fuzz::split(fuzz::text(data, size));

  auto image = assets::Image::create(picture, std::make_shared<assets::Image::AnimationMap>());
  image->entityClassId = 5;
  image->version = 3;
  int told = 0;
  image->addEventListener(events::VersionCheckEvent::VERSION_CHECK_COMPLETE,
                          platform::events::Listener([&told](platform::events::Event&) { ++told; }));
  server::RESTClientEvent checked(server::RESTClientEvent::SUCCESS, false, false,
                                  platform::dynamic::Json::parse(check).value_or(Dynamic()));
  image->onVersionCheck(checked);
  if (told != 1 || image->version != 3) std::abort();

  const Dynamic reply = platform::dynamic::Json::parse(save).value_or(Dynamic());
  server::RESTClientEvent saved(server::RESTClientEvent::SUCCESS, false, false, reply);
  image->saveHandler(saved);
  if (image->version != 3) {
    const Dynamic named = reply.field("version");
    if (!named.isNumber() && !named.isText()) std::abort();
    if (std::trunc(named.toNumber()) != image->version) std::abort();
  }
  quiet.drop();
  return 0;
}
