#include "assets/AlphaChannel.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace assets {

namespace num = platform::system::num;

AlphaChannel::AlphaChannel() = default;

bool AlphaChannel::canMergeAlpha(const core::Entity& entity) const {
  if (!entity.entityClass) return false;
  const double g = RunState::cellSize;
  const auto& r = entity.entityClass->imageRect;
  if (r.width > g) return false;
  if (r.height > g) return false;
  return true;
}

std::shared_ptr<platform::display::BitmapData> AlphaChannel::getChannel(double alpha) {
  // Truncated in doubles: a huge opacity must be refused, not wrapped round into 0 ... 9.
  const double a = std::trunc(alpha * 10) / 10.0;
  const double i = std::trunc(a * 10);
  if (!(i >= 0 && i <= 9)) {
    TRACE("ERROR: invalid alpha channel requested:" + num::numberToString(i));
    return nullptr;
  }
  auto& entry = channels[static_cast<std::size_t>(i)];
  if (!entry) {
    const std::int32_t side = num::mul(RunState::cellSize, 2);
    if (side <= 0 || side > kMaxSide) {
      TRACE("ERROR: no alpha channel for a cell size of " + std::to_string(RunState::cellSize));
      return nullptr;
    }
    platform::geom::ColorTransform tint;
    tint.alphaMultiplier = a;
    // Every pixel takes the one tinted red: the square is filled with it rather than tinted pixel by pixel.
    entry = std::make_shared<platform::display::BitmapData>(side, side, true, tint.apply(0xFFFF0000));
    entry->markChanged();  // as the tint marks the filled square
  }
  return entry;
}

}  // namespace assets

REGISTER_CLASS(platform::display::DisplayObject, "assets.AlphaChannel", assets::AlphaChannel);
