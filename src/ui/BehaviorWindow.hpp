#pragma once
// The behaviour window of an entity class; `instance` is the open one, if any.
#include <memory>

#include "platform/display/Sprite.hpp"

namespace ui {

class BehaviorWindow : public platform::display::Sprite {
 public:
  static std::shared_ptr<BehaviorWindow> instance;
};

}  // namespace ui
