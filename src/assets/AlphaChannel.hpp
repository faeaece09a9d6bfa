#pragma once
// A cache of translucent red tints, one per tenth of opacity, each two grid cells square, for a
// renderer that wants per-cell alpha masks; and the test whether an entity fits in one cell. Draws
// nothing itself.
#include <array>
#include <memory>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class BitmapData;
}
namespace core {
class Entity;
}

namespace assets {

class AlphaChannel : public platform::display::Sprite {
 public:
  AlphaChannel();

  // Whether the entity's class picture fits in one grid cell.
  bool canMergeAlpha(const core::Entity& entity) const;
  // A record's cell size can be anything: larger tints (cells over 512 px) are refused, not made.
  static constexpr std::int32_t kMaxSide = 1024;

  // The tint for the tenth of alpha (0 <= alpha < 1); none, traced, outside that range or when the cell size
  // is not positive or its tint would be wider than kMaxSide.
  std::shared_ptr<platform::display::BitmapData> getChannel(double alpha);

  // Entry i: 2g x 2g red at opacity i / 10, made on first request and kept.
  std::array<std::shared_ptr<platform::display::BitmapData>, 10> channels;
};

}  // namespace assets
