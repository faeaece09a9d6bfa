// Alpha tints: an opacity and a cell size as a game record may give them (any double, any 32-bit size), and a
// picture rectangle for the one-cell test. Input: the opacity, the picture's width and height as doubles, then
// the cell size as a 32-bit integer; missing bytes read as zero.
#include <cstring>

#include "FuzzSupport.hpp"
#include "assets/AlphaChannel.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/BitmapData.hpp"

namespace {
template <class T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = size < sizeof value ? size : sizeof value;
  if (n == 0) return value;  // an empty input has no bytes to copy, nor a pointer to copy them from
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  // One class and entity for the process: a class made without a picture draws its placeholder, which would
  // cost more than the test itself. Only the class's picture rectangle changes per input.
  static const auto cls = core::EntityClass::create(1);
  static const auto entity = core::Entity::create(cls, 0, 0, nullptr, 0);
  const double alpha = take<double>(data, size);
  const double width = take<double>(data, size);
  const double height = take<double>(data, size);
  const std::int32_t cell = take<std::int32_t>(data, size);
  RunState::setCellSize(cell);

  assets::AlphaChannel channel;
  if (auto tint = channel.getChannel(alpha)) (void)tint->getPixel32(0, 0);
  cls->imageRect = platform::geom::Rectangle(0, 0, width, height);
  (void)channel.canMergeAlpha(*entity);
  RunState::reset();
  quiet.drop();
  return 0;
}
