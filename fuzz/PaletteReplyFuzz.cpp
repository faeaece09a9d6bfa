// The sprite editor's palette list as the web API may answer it: any bytes, read as JSON, go through the
// column's reader. What it keeps must hold the bounds it promises: opaque colours, names and counts within
// their limits.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "editor/edits/PaletteEdits.hpp"
#include "platform/system/Utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  const platform::Dynamic reply = platform::dynamic::Json::parse(fuzz::text(data, size)).value_or(platform::Dynamic());
  if (const auto palettes = edits::paletteList(reply)) {
    if (palettes->size() > edits::kMaxPalettes) std::abort();
    for (const auto& palette : *palettes) {
      if (platform::system::Utf8::length(palette.name) > edits::kMaxPaletteNameChars) std::abort();
      if (palette.colors.size() > edits::kMaxPaletteColors) std::abort();
      for (const auto color : palette.colors)
        if ((color >> 24) != 0xFF) std::abort();
    }
  }
  quiet.drop();
  return 0;
}
