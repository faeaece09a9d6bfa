#pragma once
// Every frame of one entity-class image. Joined: all frames packed cell by cell into one atlas bitmap
// (what a running game draws from and what is uploaded). Split: one bitmap per frame, kept by
// animation name, for editing.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Point.hpp"

namespace platform::display {
class BitmapData;
class Sprite;
}  // namespace platform::display
namespace math {
class Size;
}

namespace assets {

class Animation;
class Image;

class SpriteSheet {
 public:
  using BitmapPtr = std::shared_ptr<platform::display::BitmapData>;
  using FrameList = std::vector<BitmapPtr>;

  static constexpr std::int32_t MAX_TEXTURE_SIZE = 1024;

  // A joined sheet whose default frame is a copy of the image's bitmap; the atlas has the frame's
  // size unless atlasSize is given.
  explicit SpriteSheet(const Image& image, std::optional<platform::geom::Point> atlasSize = std::nullopt);
  // A joined sheet over a downloaded atlas.
  static std::shared_ptr<SpriteSheet> fromLoadedData(const Image& image, const BitmapPtr& loaded);

  void join(const Image& image);
  void split(const Image& image);
  void resize(const math::Size& size);
  BitmapPtr generateFrame(std::uint32_t color = 0xFF00FF00) const;
  void readFrameFromAtlas(const BitmapPtr& target, std::int32_t index, const Animation* animation) const;
  BitmapPtr currentFrame(const Animation* animation) const;
  BitmapPtr getFrame(const Animation* animation, std::int32_t index) const;
  void addFrame(const Animation& animation);
  void setFrames(const Animation& animation, FrameList frames);
  void deleteFrame(const Animation& animation);
  void moveFrame(const std::string& name, std::int32_t from, std::int32_t to);
  void deleteAnimation(const Animation& animation);
  void writeToCurrentFrame(const BitmapPtr& source, const Animation* animation);
  void readFromCurrentFrame(const BitmapPtr& target, const Animation* animation) const;
  void readFromDefaultFrame(const BitmapPtr& target) const;
  void updateDefaultFrame(const BitmapPtr& source);
  // Drops the frame lists; the frame `current` shows stays alive for whoever displays it.
  void cleanup(const Animation* current);
  void debugDisplay(const Image&) {}

  const BitmapPtr& get_bitmapData() const { return _bitmapData; }
  // Disposes the atlas it replaces.
  const BitmapPtr& set_bitmapData(const BitmapPtr& bitmapData);

  BitmapPtr _bitmapData;
  platform::geom::Point frameSize;
  BitmapPtr defaultFrame;
  bool joined = true;
  std::map<std::string, FrameList> animationFrames;
  std::shared_ptr<platform::display::Sprite> debug;

 private:
  // The frame at the animation's current index, or none.
  BitmapPtr frameAt(const Animation& animation, std::int32_t index) const;
};

using SpriteSheetPtr = std::shared_ptr<SpriteSheet>;

}  // namespace assets
