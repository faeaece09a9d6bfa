// Bitmap font definitions as a label downloads them: any bytes either build a font over a small page, with
// every glyph on that page and no more glyphs than the limit, or raise a runtime_error. The cache is emptied
// after each input.
#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzSupport.hpp"
#include "base/Limits.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/display/BitmapData.hpp"

namespace {

// A definition with more glyphs than the limit does not fit in an input: <chars repeat="n"> over the limit
// copies its first char that often (ids counting up from it), so that the fuzzer reaches the count check from a
// small one. A font of the limit's size takes a few hundred milliseconds under the sanitizers, and every input
// mutated from such a seed keeps the attribute, and often its size too: only one in 65,536 of them, those whose
// bytes hash to 0 in their low 16 bits, is expanded.
bool expands(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return (hash & 0xFFFFu) == 0;
}

void expandRepeats(pugi::xml_document& description, const std::uint8_t* data, std::size_t size) {
  pugi::xml_node chars = description.document_element().child("chars");
  const pugi::xml_node first = chars.child("char");
  const long long repeat = chars.attribute("repeat").as_llong();
  if (!first || repeat <= core::limits::FONT_GLYPHS.max || !expands(data, size)) return;
  const long long count = std::min<long long>(repeat, core::limits::FONT_GLYPHS.max + 16);
  const long long id = first.attribute("id").as_llong();
  for (long long i = 1; i <= count; ++i) {
    pugi::xml_node copy = chars.append_copy(first);
    if (pugi::xml_attribute attribute = copy.attribute("id")) attribute.set_value(std::to_string(id + i).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  pugi::xml_document description;
  if (description.load_buffer(data, size)) {
    expandRepeats(description, data, size);
    // The size of the loader's placeholder for a missing page.
    auto page = std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFFFF0000);
    try {
      auto font = bitmapFont::BitmapFont::fromAngelCode(page, description, "fuzz.xml");
      if (font->glyphs.size() > static_cast<std::size_t>(core::limits::FONT_GLYPHS.max)) std::abort();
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
