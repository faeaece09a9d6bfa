#pragma once
// One named animation of an entity-class image: frames as atlas cells, a step delay and the playback
// state of one player. The frame data lives in AnimationData, shared by an animation and its clones,
// so every entity of a class plays from one frame list.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Point.hpp"

namespace platform::display {
class Tileset;
}

namespace assets {

class AnimationData {
 public:
  AnimationData() = default;

  // Frame-clock ticks between two steps.
  std::int32_t delay = 0;
  // Tile-set rectangle id of each frame, written by Animation::updateGeometry.
  std::vector<std::int32_t> geometryBuffer;
  // Atlas cell of each frame, in frames: x the column, y the row.
  std::vector<platform::geom::Point> frameOffsets;
};

class Animation {
 public:
  static constexpr std::int32_t STATE_NONE = 0;
  static constexpr std::int32_t STATE_PENDING = 1;
  static constexpr std::int32_t STATE_IDLE = 2;
  static constexpr std::int32_t STATE_REVERT = 3;
  // The last id handed out; each new animation takes the next one.
  static std::int32_t ids;

  explicit Animation(std::string name, std::int32_t delay = 5);

  const std::string& get_name() const { return _name; }
  std::int32_t get_currentFrame() const { return _currentFrame; }
  // Number of frames - 1.
  std::int32_t lastFrame() const;

  void addFrame();
  void deleteFrame();
  std::int32_t step(std::int32_t n = 1);
  // 1-based frame number; clamped to the frames. The jump stays pending until reset.
  void goTo(std::int32_t frame);
  void reset();
  // A fresh player over the same frame data.
  std::shared_ptr<Animation> clone() const;
  std::optional<platform::geom::Point> currentFrameOffset() const;
  std::int32_t get_currentRectIndex() const;
  void reinsertFrame(std::int32_t from, std::int32_t to);
  // Fills geometryBuffer with the tile-set rectangle of each frame (w x h pixels per frame).
  void updateGeometry(platform::display::Tileset& tileset, std::int32_t w, std::int32_t h);

  std::int32_t _currentFrame = -1;
  std::string _name;
  bool loop = false;
  std::int32_t priority = 0;
  bool running = false;
  std::int32_t goToState = STATE_NONE;
  std::function<void(std::int32_t)> stepCallBack;
  std::int32_t loops = 0;
  std::int32_t id = 0;
  bool done = false;
  std::shared_ptr<AnimationData> data;
  std::function<void()> completeCallback;
  bool revert = false;

 private:
  std::int32_t frameCount() const;
};

using AnimationPtr = std::shared_ptr<Animation>;

}  // namespace assets
