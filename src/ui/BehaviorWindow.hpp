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
  // The entity whose behaviour the window shows live; none: every entity.
  static std::weak_ptr<core::Entity> _watching;
  static bool _watchingSet;

  // Whether live highlighting shows signals of this entity: none is watched, or this one is.
  static bool watching(const std::shared_ptr<core::Entity>& entity);
  static void set_watching(const std::shared_ptr<core::Entity>& entity);
};

}  // namespace ui
