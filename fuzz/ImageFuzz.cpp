// PNG and JPEG bytes into BitmapData, as packaged images and downloaded pictures arrive.
#include "FuzzSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/Rectangle.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  if (auto bitmap = platform::display::BitmapData::fromBytes(data, size)) {
    const int w = bitmap->get_width(), h = bitmap->get_height();
    (void)bitmap->getPixel32(w - 1, h - 1);
    if (static_cast<std::int64_t>(w) * h <= 64 * 64)
      (void)bitmap->encode(platform::geom::Rectangle(0, 0, w, h), {});  // a decoded image encodes again
  }
  quiet.drop();
  return 0;
}
