// The packaged asset manifest "manifest/default.json": read at start, then every listed id looked up. One
// file exists ("assets/a.txt", empty), so reads past the manifest run too. The text is handed over as the file
// read gives it; one input in a hundred (by its length) is written to the package and read from there.
#include "FuzzSupport.hpp"

using platform::assets::Assets;
using platform::assets::AssetType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  static fuzz::Package& package = fuzz::packageListing("assets/a.txt");
  static std::optional<std::string> text{std::in_place};  // one buffer for the process
  bool read = false;
  if (size % 100 == 0) {
    package.writeManifest(fuzz::text(data, size));
    read = Assets::init(package.root());
  } else {
    text->assign(fuzz::text(data, size));
    read = Assets::initWithManifest(package.root(), text);
  }
  if (read) {
    for (const std::string& id : Assets::list()) {
      (void)Assets::getType(id);
      (void)Assets::exists(id, AssetType::TEXT);
      (void)Assets::getPath(id);
      if (id == "assets/a.txt") (void)Assets::getText(id);
    }
    (void)Assets::list(AssetType::SOUND);
  }
  Assets::reset();
  quiet.drop();
  return 0;
}
