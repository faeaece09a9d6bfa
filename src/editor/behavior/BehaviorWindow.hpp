#pragma once
// The behaviour window of an entity class: the block palette and tool buttons in a 160-wide left column, the
// class's workbench on its backdrop to the right, the drag layer that carries lifted blocks, undo and redo,
// live play and the save on closing. `instance` is the open one, if any.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/behavior/BehaviorPalette.hpp"
#include "editor/shell/EditorSession.hpp"
#include "platform/display/Sprite.hpp"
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
}
namespace com::corvix::components {
class Accordion;
class HBox;
class ScrollPane;
class VBox;
class WheelMenu;
}  // namespace com::corvix::components

namespace ui {

class BitmapLabel;
class ClearPanel;
class ConflictAlert;
class CustomButton;
class IconButton;
class KeyHandler;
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
  static constexpr double UNDO_MSG_TIMEOUT = 1000;

  // The session's open window (one-line accessor onto it).
  static std::shared_ptr<BehaviorWindow>& instance();
  // The status label: the watched entity during live play, an undo or redo message for a second.
  static std::shared_ptr<BitmapLabel> _runningEntityLabel;

  // ===== window, keys, undo wiring, closing, live play, saving (BehaviorWindow.cpp) =====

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

  void onKeyDown(platform::events::Event& event);

  // --- undo and redo ---
  void addUndoListeners();
  void removeUndoListeners();
  void onHistory();
  void undoHandler();
  void redoHandler();
  void revertUndoMsg();

  // --- live play ---
  void onToggleMode(platform::events::Event& event);
  void livePlay();
  void livePause();
  void liveStop();

  // --- version checks and saving ---
  void onLoadVersionCheckComplete(platform::events::Event& event);
  void onBehaviorReload(platform::events::Event& event);
  void onSaveVersionCheckComplete(platform::events::Event& event);
  void onConflictOverwrite(platform::events::Event& event);
  void onConflictRevert(platform::events::Event& event);
  // The component could not tell its stored version (no answer, or no number).
  void onLoadVersionCheckFailed(platform::events::Event& event);
  void onSaveVersionCheckFailed(platform::events::Event& event);

  // ===== the window's content =====

  // The status label's text during live play: the watched object, or every object of the class.
  static std::string runningTextFor(const std::string& className, const core::Entity* watched);

  // Builds the window's content once: palette, tool rows, OK, backdrop, status label, Undo and Redo.
  void buildUI();
  // Moves every block of the class's graph into the bundle it belongs to.
  void groupDisplay();
  // The placed object the window was opened for (the status label names it); set before buildUI.
  std::weak_ptr<core::Entity> watchedEntity;
  // The class's "addBehaviors", for a graph that arrives after the window is built.
  platform::events::Subscription addBehaviorsSub;

  // ===== fields =====
  // What the editor has open: the grid, the tool bar and the levels shown are reached through it.
  const std::shared_ptr<EditorSession> session;
  // The block palette and the bundle buttons in the left column.
  BehaviorPalette palette{*this};
  std::weak_ptr<core::EntityClass> entityClass;
  // The backdrop behind the workbench.
  std::shared_ptr<WorkbenchPanel> panel;
  std::weak_ptr<platform::display::DisplayObjectContainer> container;
  std::shared_ptr<IconButton> zoomInBtn, zoomOutBtn, selectBtn;
  std::shared_ptr<IconButton> playBtn, pauseBtn, stopBtn;
  std::shared_ptr<IconButton> undo, redo;
  std::shared_ptr<CustomButton> okBtn;
  // Above everything: lifted blocks travel on it and the links of lifted blocks are drawn on its graphics.
  std::shared_ptr<platform::display::Sprite> dragArea;
  // Pending redraw of the hit map after a zoom (0: none).
  std::uint32_t renderClickmapTimer = 0;
  std::uint32_t undoMsgTimer = 0;
  std::shared_ptr<ConflictAlert> conflictAlert;
  std::string runningEntityText;

  // The body over the whole stage; its content carries the left column's fill and everything buildUI adds.
  std::shared_ptr<ClearPanel> body;
  bool built = false;
  bool closed = false;

  // ----- window section: frame parts made but not shown, and what closing must undo -----
  std::shared_ptr<TitleLabel> titleLabel;
  // The key handler the mode-change listener went on.
  std::weak_ptr<KeyHandler> modeKeyHandler;
  // Set when the window closes without saving (its opening check failed).
  bool skipSave = false;

 private:
  void listenToStage();
  // Saves now, or after the team check; the window outlives its closing while an answer is due.
  void saveOnClose();
  void followVersionCheck(bool saving, bool follow);
  void keepUntilAnswered(bool keep);
  void showUndoMessage(const std::string& message);
  std::weak_ptr<platform::display::Stage> wheelStage_;
};

}  // namespace ui
