#pragma once
// What the platform shows while it reads the packaged asset libraries: nothing. It makes the stage
// background transparent and does not hold back the start.
#include <memory>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class Stage;
}
namespace platform::events {
class Event;
}

class Preloader : public platform::display::Sprite {
 public:
  static std::shared_ptr<Preloader> create(const std::shared_ptr<platform::display::Stage>& stage);
  Preloader() = default;  // use create()

  // The loaded fraction, worked out and dropped: nothing is drawn.
  void this_onProgress(platform::events::Event& event);
  void this_onComplete(platform::events::Event& event);
};
