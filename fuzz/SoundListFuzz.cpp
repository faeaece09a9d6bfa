// The sound list: the packaged "assets/soundlist.json" (before the first NUL byte of the input) and the web
// API's list of uploads (after it), then the picker's edits.
#include <memory>

#include "FuzzSupport.hpp"
#include "assets/SoundList.hpp"
#include "server/RESTClientEvent.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  static fuzz::Package& package = fuzz::packageListing(assets::SoundList::SOUND_LIST_ASSET);
  const auto [file, reply] = fuzz::split(fuzz::text(data, size));
  package.write(assets::SoundList::SOUND_LIST_ASSET, file);

  auto list = std::make_shared<assets::SoundList>();
  std::optional<platform::Dynamic> response = platform::dynamic::Json::parse(reply);
  server::RESTClientEvent event(server::RESTClientEvent::SUCCESS, false, false, response.value_or(platform::Dynamic()));
  list->onList(event);
  const platform::Dynamic first = list->soundsJson.at(0);
  (void)list->uploadedCount();
  list->dumpUploadedSounds();
  list->deleteUploaded(first.toText());
  list->deleteUploaded(list->soundsJson.at(list->soundsJson.length() - 1).field("uploaded").at(0).toText());
  quiet.drop();
  return 0;
}
