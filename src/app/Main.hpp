#pragma once
// The root sprite "mainApp": the application controller, and above it the overlay for tool tips.
#include <memory>

#include "base/RunState.hpp"
#include "platform/display/Sprite.hpp"

namespace platform::display {
class Stage;
}

class Main : public platform::display::Sprite {
 public:
  // "overlay", made by the first Main and kept above the controller; held in the run state, so that the
  // layers below reach it without Main.
  inline static std::shared_ptr<platform::display::Sprite>& overlay = RunState::overlay;

  // The platform's start of the document class: the preloader runs over the packaged libraries (read
  // already), then Main goes on the stage and only then is constructed, so the controller reaches the
  // stage inside Main's addChild and start-up runs before the overlay is added.
  static std::shared_ptr<Main> launch(const std::shared_ptr<platform::display::Stage>& stage);

  Main() = default;
  // The body of Main's constructor: names it, makes the overlay, adds the controller, then the overlay.
  void construct();
};
