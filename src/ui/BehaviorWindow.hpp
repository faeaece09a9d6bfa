#pragma once
// The behaviour window of an entity class: the workbench of the class on its backdrop, the drag layer that
// carries lifted blocks, and the entry points the workbench calls. `instance` is the open one, if any.
#include <memory>

#include "platform/display/Sprite.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core

namespace ui {

class WorkbenchPanel;

class BehaviorWindow : public platform::display::Sprite {
 public:
  static std::shared_ptr<BehaviorWindow> instance;

  // Opens the window on a class's graph (closing an open one first); null without a class.
  static std::shared_ptr<BehaviorWindow> open(const std::shared_ptr<core::EntityClass>& entityClass);
  BehaviorWindow();  // use open()
  // Takes the window down: the workbench stack, the settings panel and live highlighting go with it.
  void close();

  // Whether live highlighting shows signals of this entity (live mode decides: none is watched, or this one).
  static bool watching(const std::shared_ptr<core::Entity>& entity);
  // The entity whose behaviour the window shows live; null: every entity.
  static void set_watching(const std::shared_ptr<core::Entity>& entity);

  // --- what the workbench calls ---
  void syncZoomState(double scale);
  void resetNodeGroupButtons();
  void onSelectComplete();
  // Zooms the workbench in focus by a factor (negative: out).
  void zoom(double factor);
  void groupDisplay();
  void setWorkbenchAlpha(double alpha);

  std::weak_ptr<core::EntityClass> entityClass;
  // Above the canvas: lifted blocks travel on it and the links of lifted blocks are drawn on its graphics.
  std::shared_ptr<platform::display::Sprite> dragArea;
  std::shared_ptr<WorkbenchPanel> panel;
};

}  // namespace ui
