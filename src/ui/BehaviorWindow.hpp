#pragma once
// The behaviour window of an entity class; `instance` is the open one, if any.
#include <memory>

#include "platform/display/Sprite.hpp"

namespace core {
class Entity;
}

namespace ui {

class BehaviorWindow : public platform::display::Sprite {
 public:
  static std::shared_ptr<BehaviorWindow> instance;

  // Whether live highlighting shows signals of this entity (live mode decides: none is watched, or this one).
  static bool watching(const std::shared_ptr<core::Entity>& entity);
  // The entity whose behaviour the window shows live; null: every entity.
  static void set_watching(const std::shared_ptr<core::Entity>& entity);
};

}  // namespace ui
