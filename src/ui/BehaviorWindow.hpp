#pragma once
// The behaviour window of an entity class: the workbench of the class on its backdrop, the drag layer that
// carries lifted blocks, and the entry points the workbench calls. `instance` is the open one, if any.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/Sprite.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace platform::display {
class Stage;
}
namespace platform::events {
class Event;
}

namespace ui {

class ClearPanel;
class WorkbenchPanel;

class BehaviorWindow : public platform::display::Sprite {
 public:
  static constexpr std::int32_t LEFT_PANE_W = 160;
  static constexpr double MIN_ZOOM = 0.1;
  static constexpr double MAX_ZOOM = 1.0;
  // From a zoom to the redraw of the link hit map: wheel turns come in bursts.
  static constexpr double ZOOM_CLICKMAP_DELAY = 2000;

  static std::shared_ptr<BehaviorWindow> instance;

  // Opens the window on a class's graph (closing an open one first); null without a class. `entity`: the
  // placed object it was opened for (its signals alone are shown live), none for the class. The window goes
  // on the application's overlay when there is one.
  static std::shared_ptr<BehaviorWindow> open(const std::shared_ptr<core::EntityClass>& entityClass,
                                              const std::shared_ptr<core::Entity>& entity = nullptr);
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

  // --- pointer: forwarded to the workbench in focus ---
  void onMouseDown(platform::events::Event& event);
  void onMouseUp(platform::events::Event& event);
  void onMouseMove(platform::events::Event& event);
  void onMouseOut(platform::events::Event& event);
  void onMouseOver(platform::events::Event& event);
  void onMouseWheel(platform::events::Event& event);
  void onClickmapTimeout();

  std::weak_ptr<core::EntityClass> entityClass;
  // Above the canvas: lifted blocks travel on it and the links of lifted blocks are drawn on its graphics.
  std::shared_ptr<platform::display::Sprite> dragArea;
  std::shared_ptr<WorkbenchPanel> panel;

  // --- the window's own parts ---
  // The body over the whole stage; its content carries the left column's fill and the backdrop.
  std::shared_ptr<ClearPanel> body;
  // What the zoom buttons would show; the buttons themselves come with the palette.
  bool zoomInEnabled = false;
  bool zoomOutEnabled = true;
  bool selectActive = false;
  // Pending redraw of the hit map after a zoom (0: none).
  std::uint32_t renderClickmapTimer = 0;
  bool closed = false;

 private:
  void buildUI();
  void listenToStage();
  std::weak_ptr<platform::display::Stage> wheelStage_;
};

}  // namespace ui
