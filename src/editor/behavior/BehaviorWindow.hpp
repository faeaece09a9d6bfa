#pragma once
// The behaviour window of an entity class: the block palette and tool buttons in a 160-wide left column, the
// class's workbench on its backdrop to the right, the drag layer that carries lifted blocks, zoom and the
// pointer on the canvas. Its parts: the content it builds, undo and redo, live play and the saving on
// closing. `instance` is the open one, if any.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/behavior/BehaviorLive.hpp"
#include "editor/behavior/BehaviorPalette.hpp"
#include "editor/behavior/BehaviorSaving.hpp"
#include "editor/behavior/BehaviorUndo.hpp"
#include "editor/shell/EditorSession.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace platform::display {
class Stage;
}
namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events

namespace ui {

class BitmapLabel;
class ClearPanel;
class ConflictAlert;
class CustomButton;
class IconButton;
class TitleLabel;
class WorkbenchPanel;

class BehaviorWindow : public com::corvix::components::WindowComponent {
 public:
  static constexpr std::int32_t LEFT_PANE_W = 160;
  static constexpr double GROUP_DELETE_DELAY = 1500;
  // From a zoom to the redraw of the link hit map: wheel turns come in bursts.
  static constexpr double ZOOM_CLICKMAP_DELAY = 2000;
  static constexpr std::int32_t BTN_H = 26;
  static constexpr double MIN_ZOOM = 0.1;
  static constexpr double MAX_ZOOM = 1.0;

  // The session's open window (one-line accessor onto it).
  static std::shared_ptr<BehaviorWindow>& instance();

  // Opens the window on a class's graph (closing an open one first); null without a class. `entity`: the
  // placed object it was opened for (its signals alone are shown live), none for the class. `parent`: where
  // the window goes; the application's overlay when none is given.
  static std::shared_ptr<BehaviorWindow> open(
      const std::shared_ptr<core::EntityClass>& entityClass, const std::shared_ptr<core::Entity>& entity = nullptr,
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
      const std::shared_ptr<EditorSession>& session = EditorSession::current());
  explicit BehaviorWindow(std::shared_ptr<EditorSession> session = EditorSession::current());  // use open()
  ~BehaviorWindow() override;

  // Closes with saving: the OK button, the launcher and the class window call it. A second call does nothing.
  void close();
  void onClose(platform::events::Event* event);
  void onClose(platform::events::Event& event) override;
  // Only the content panel is shown: no title bar, grips or buttons, no shadow.
  void addChildren() override;
  // The palette's scroll panes follow the open section's height.
  void draw() override;
  void onMouseGoDown(platform::events::MouseEvent& event) override;

  // Whether live highlighting shows signals of this entity (none is watched, or this one).
  static bool watching(const std::shared_ptr<core::Entity>& entity);
  static void set_watching(const std::shared_ptr<core::Entity>& entity);

  void zoomIn();
  void zoomOut();
  // Zooms the workbench in focus by a factor (negative: out), about the view's centre.
  void zoom(double factor);
  void syncZoomState(double scale);
  void onClickmapTimeout();
  void selectMode();
  void onSelectComplete();
  void setWorkbenchAlpha(double alpha);
  // The backdrop's alpha once its running fade ends.
  double workbenchAlpha() const;

  // --- pointer: forwarded to the workbench in focus ---
  void onMouseDown(platform::events::Event& event);
  void onMouseUp(platform::events::Event& event);
  void onMouseMove(platform::events::Event& event);
  void onMouseOut(platform::events::Event& event);
  void onMouseOver(platform::events::Event& event);
  void onMouseWheel(platform::events::Event& event);
  // The backdrop's five pointer listeners, added or removed together.
  void followPanelPointer(bool follow);
  // The wheel is heard on the stage the window is shown on.
  void listenToStage();

  // Undo and redo keys.
  void onKeyDown(platform::events::Event& event) { undoRedo.onKeyDown(event); }
  // Live play, as the tool buttons and the launcher drive it.
  void livePlay() { live.play(); }
  void livePause() { live.pause(); }
  void liveStop() { live.stop(); }

  // The status label's text during live play: the watched object, or every object of the class.
  static std::string runningTextFor(const std::string& className, const core::Entity* watched);
  // Builds the window's content once: palette, tool rows, OK, backdrop, status label, Undo and Redo.
  void buildUI();
  // Moves every block of the class's graph into the bundle it belongs to.
  void groupDisplay();

  // ===== fields =====
  // What the editor has open: the grid, the tool bar and the levels shown are reached through it.
  const std::shared_ptr<EditorSession> session;
  std::weak_ptr<core::EntityClass> entityClass;
  // The placed object the window was opened for (the status label names it); set before buildUI.
  std::weak_ptr<core::Entity> watchedEntity;
  std::weak_ptr<platform::display::DisplayObjectContainer> container;
  // The backdrop behind the workbench.
  std::shared_ptr<WorkbenchPanel> panel;
  std::shared_ptr<IconButton> zoomInBtn, zoomOutBtn, selectBtn;
  std::shared_ptr<IconButton> playBtn, pauseBtn, stopBtn;
  std::shared_ptr<IconButton> undo, redo;
  std::shared_ptr<CustomButton> okBtn;
  // Above everything: lifted blocks travel on it and the links of lifted blocks are drawn on its graphics.
  std::shared_ptr<platform::display::Sprite> dragArea;
  // Pending redraw of the hit map after a zoom (0: none).
  std::uint32_t renderClickmapTimer = 0;
  // The dialog of a version conflict found on closing.
  std::shared_ptr<ConflictAlert> conflictAlert;
  std::string runningEntityText;
  // The body over the whole stage; its content carries the left column's fill and everything buildUI adds.
  std::shared_ptr<ClearPanel> body;
  bool built = false;
  bool closed = false;
  // Set when the window closes without saving (its opening check failed, or the editor closes it).
  bool skipSave = false;
  // Made for the base's sake, never shown.
  std::shared_ptr<TitleLabel> titleLabel;

  // ----- parts; each keeps a reference to the window and dies with it -----
  // The block palette and the bundle buttons in the left column.
  BehaviorPalette palette{*this};
  BehaviorUndo undoRedo{*this};
  BehaviorLive live{*this};
  BehaviorSaving saving{*this};
  // The class's "addBehaviors", for a graph that arrives after the window is built.
  platform::events::Subscription addBehaviorsSub;

 private:
  std::weak_ptr<platform::display::Stage> wheelStage_;
};

}  // namespace ui
