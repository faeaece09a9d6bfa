// The sound list: the packaged "assets/soundlist.json" (before the first NUL byte of the input) and the web
// API's list of uploads (after it), then the picker's edits. The file's text is handed over as its read gives
// it; one input in a hundred (by its length) writes it to the package and reads it from there.
#include <memory>

#include "FuzzSupport.hpp"
#include "assets/SoundList.hpp"
#include "server/RESTClientEvent.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  const auto [file, reply] = fuzz::split(fuzz::text(data, size));
  static std::optional<std::string> text{std::in_place};  // one buffer for the process
  std::shared_ptr<assets::SoundList> list;
  if (size % 100 == 0) {
    static fuzz::Package& package = fuzz::packageListing(assets::SoundList::SOUND_LIST_ASSET);
    package.write(assets::SoundList::SOUND_LIST_ASSET, file);
    list = std::make_shared<assets::SoundList>();
  } else {
    text->assign(file);
    list = std::make_shared<assets::SoundList>(text);
  }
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
