// Bitmap font definitions as a label downloads them: any bytes either build a font over a small page, with
// every glyph on that page, or raise a runtime_error. The cache is emptied after each input.
#include <pugixml.hpp>

#include <memory>
#include <stdexcept>

#include "FuzzSupport.hpp"
#include "bitmapFont/BitmapFont.hpp"
#include "platform/display/BitmapData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  pugi::xml_document description;
  if (description.load_buffer(data, size)) {
    // The size of the loader's placeholder for a missing page.
    auto page = std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFFFF0000);
    try {
      auto font = bitmapFont::BitmapFont::fromAngelCode(page, description);
      for (const auto& [code, frame] : font->glyphs) {
        const auto image = frame->get_bitmap();
        if (!image || image->get_width() > 32 || image->get_height() > 32) std::abort();
      }
    } catch (const std::runtime_error&) {
    }
  }
  bitmapFont::BitmapFont::clearFonts();
  quiet.drop();
  return 0;
}
