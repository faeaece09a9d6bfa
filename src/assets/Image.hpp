#pragma once
// The picture of an entity class and of each of its entities: a bitmap showing one frame, the class's
// named animations, its sprite sheet with a tile set over the atlas, the opaque bounds, mirror flags
// and the frame clock of the current animation. Entities hold clones that share the bitmap, the sheet
// and the frame data but keep their own playback.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class BitmapData;
class Sprite;
class Tileset;
}  // namespace platform::display
namespace core {
class Entity;
}
namespace server {
class RESTClient;
class RESTClientEvent;
}  // namespace server
namespace platform::events {
class Event;
}

namespace assets {

class Animation;
class SpriteSheet;

class Image : public platform::display::Bitmap {
 public:
  using BitmapPtr = std::shared_ptr<platform::display::BitmapData>;
  using AnimationMap = std::map<std::string, std::shared_ptr<Animation>>;
  using AnimationMapPtr = std::shared_ptr<AnimationMap>;

  // generateSpriteSheet shows the debug view while this is set.
  static bool debugEnabled;
  // The bitmap of the last placeholder made.
  static BitmapPtr _defaultImageData;

  static std::shared_ptr<Image> create(const BitmapPtr& bitmapData, AnimationMapPtr animations);
  Image(const BitmapPtr& bitmapData, AnimationMapPtr animations);  // use create()

  void flip(bool value);
  void setPos(std::int32_t x, std::int32_t y);
  // Scales the picture and centres it on (x, y), shifted for classes wider or taller than one cell.
  void setScale(double scaleX, double scaleY, std::int32_t x, std::int32_t y);
  // Recomputes bounds, centre and radius from the opaque pixels; always sends "bitmapBoundsChanged".
  void cacheBounds();
  void updateAnimationGeometry();
  std::shared_ptr<Image> clone();

  const std::shared_ptr<SpriteSheet>& get_spriteSheet() const { return _spriteSheet; }
  const std::shared_ptr<SpriteSheet>& set_spriteSheet(const std::shared_ptr<SpriteSheet>& sheet);
  // Sorted by character codes (capitals first).
  std::vector<std::string> get_animationNames() const;
  bool get_animating() const;
  std::shared_ptr<Animation> animationByName(const std::string& name) const;
  // One tick of the frame clock: the new frame after a step, the held frame of a pending jump, else 0.
  std::int32_t stepAnimation();
  void revert();
  // Makes the named animation current (none: no animation). Does not start it.
  bool selectAnimation(const std::optional<std::string>& name, std::int32_t priority, bool loop,
                       std::function<void()> completeCallback, bool revert = true);
  void reset();
  void insertAnimation(const std::shared_ptr<Animation>& animation);
  std::shared_ptr<Animation> addAnimation(const std::shared_ptr<Animation>& animation);
  void deleteCurrentAnimation();
  void addFrame();
  void deleteFrame();
  void generateSpriteSheet();
  void debugView();
  void cleanup();

  // Asks the web API for the sprite's version; a VersionCheckEvent follows on this image.
  void checkVersion();
  void onVersionCheck(server::RESTClientEvent& event);
  // Sends the animation records and the atlas PNG; the replies are re-sent on this image. Records of a
  // class without an id stay dirty until a later save can store them.
  void save();
  void saveHandler(server::RESTClientEvent& event);
  void saveFailure(server::RESTClientEvent& event);
  // The animation-records text: {"animations":[{"delay":..,"offsets":[{"x":..,"y":..}],"name":..}]}.
  std::string animationRecords() const;

  // A new placeholder picture of one grid cell in a random colour.
  static std::shared_ptr<Image> get_defaultImage();
  static std::int32_t randomColor();
  static std::uint32_t randomColorUint();

  std::shared_ptr<SpriteSheet> _spriteSheet;
  std::int32_t entityClassId = 0;
  std::shared_ptr<Animation> currentAnimation;
  std::int32_t version = 0;
  platform::geom::Rectangle bounds{0, 0, 32, 32};
  platform::geom::Point boundCenter{0, 0};
  std::int32_t boundRadius = 0;
  AnimationMapPtr animations;
  bool reversed = false;
  bool verticalFlip = false;
  bool dirty = false;
  std::int32_t skipped = 0;
  bool animDeleted = false;
  bool physicsDirty = false;
  std::shared_ptr<platform::display::Tileset> tileset;
  std::shared_ptr<platform::display::Sprite> debugContainer;
  std::shared_ptr<platform::display::Sprite> debug;
  // The owning entity; none on a class's image. Weak: the entity owns its image.
  std::weak_ptr<core::Entity> entity;
  std::shared_ptr<server::RESTClient> versionRestClient;
  // The version the last check was answered with (none before one, or when the answer was no version): what a
  // reload of the class's picture after a stale check brings, so the reloader may hold it.
  std::optional<std::int32_t> checkedVersion;

 private:
  std::shared_ptr<Image> self();
  std::shared_ptr<server::RESTClient> saveClient();
  // Save requests stay alive until their replies are in; each knows the save it belongs to (counted from 1).
  struct PendingSave {
    std::shared_ptr<server::RESTClient> client;
    std::uint32_t save = 0;
  };
  std::vector<PendingSave> pendingSaves_;
  std::uint32_t saves_ = 0;        // saves started
  std::uint32_t versionSave_ = 0;  // the save whose reply gave `version`
  std::uint32_t saveOf(const platform::events::Event& event) const;
  void dropPendingSave(const platform::events::Event& event);
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace assets
