#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/DisplayObjectContainer.hpp"

namespace platform::events {
class MouseEvent;
}

namespace platform::display {

class Sprite;

enum class MouseButton { Left, Middle, Right };
enum class StageDisplayState { Normal, FullScreen, FullScreenInteractive };
enum class StageScaleMode { ShowAll, ExactFit, NoBorder, NoScale };
enum class StageAlign { None /* centre */, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };
enum class StageQuality { Low, Medium, High, Best };

// Texts "normal", "fullScreen", "fullScreenInteractive"; unknown texts give Normal.
std::string displayStateName(StageDisplayState s);
StageDisplayState displayStateFromName(const std::string& s);
// Texts "showAll", "exactFit", "noBorder", "noScale"; unknown texts give ShowAll.
std::string scaleModeName(StageScaleMode m);
StageScaleMode scaleModeFromName(const std::string& s);

// The root of the display list. The application feeds it input (already in stage pixels) and frame
// ticks; it finds the objects under the pointer and sends them the pointer events, sends keys to the
// focused object, and broadcasts the frame events.
class Stage : public DisplayObjectContainer {
 public:
  static std::shared_ptr<Stage> create(int width, int height);
  Stage(int width, int height);  // use create()
  ~Stage() override;

  int get_stageWidth() const { return width_; }
  int get_stageHeight() const { return height_; }
  double get_frameRate() const { return frameRate_; }
  void set_frameRate(double fps);
  StageAlign get_align() const { return align_; }
  void set_align(StageAlign a) { align_ = a; }
  StageScaleMode get_scaleMode() const { return scaleMode_; }
  void set_scaleMode(StageScaleMode m) { scaleMode_ = m; }
  StageDisplayState get_displayState() const { return displayState_; }
  // Asks the application (displayStateHandler) for the change; onDisplayStateChanged confirms it.
  void set_displayState(StageDisplayState s);
  double get_contentsScaleFactor() const { return contentsScaleFactor_; }
  StageQuality get_quality() const { return quality_; }
  void set_quality(StageQuality q) { quality_ = q; }
  std::uint32_t get_color() const { return color_; }
  void set_color(std::uint32_t rgb) { color_ = rgb & 0xFFFFFF; }
  bool get_stageFocusRect() const { return stageFocusRect_; }
  void set_stageFocusRect(bool v) { stageFocusRect_ = v; }

  // The object that takes keys and typed text; null means the stage takes them. Changing it sends
  // "focusOut" to the old object and "focusIn" to the new one (each with the other as relatedObject).
  std::shared_ptr<InteractiveObject> get_focus() const;
  void set_focus(const std::shared_ptr<InteractiveObject>& object);

  double get_mouseX() const { return mouseX_; }
  double get_mouseY() const { return mouseY_; }
  bool isMouseButtonDown() const { return buttonDown_[0]; }

  // The topmost interactive object under a stage point, after mouseEnabled/mouseChildren; the stage
  // when there is none.
  std::shared_ptr<InteractiveObject> hitTarget(double x, double y);

  // --- fed by the application layer ---
  void onMouseMove(double x, double y);
  void onMouseButton(double x, double y, MouseButton button, bool down);
  void onMouseWheel(double x, double y, int delta);  // delta > 0 is up
  void onMouseLeave();
  void onKey(bool down, std::uint32_t keyCode, std::uint32_t charCode, std::uint32_t keyLocation, bool ctrl,
             bool shift, bool alt);
  void onTextInput(const std::string& utf8);
  void onResize(int width, int height);
  void onDisplayStateChanged(StageDisplayState state);
  void onFocusChanged(bool windowHasFocus);
  // One drop of files on the window, the paths in drop order: "filesDropped" on the stage. An empty drop
  // sends nothing.
  void onFilesDropped(std::vector<std::string> paths);
  void onEnterFrame();
  void onExitFrame();
  void setContentsScaleFactor(double f);

  std::function<void(StageDisplayState)> displayStateHandler;

  // --- dragging (Sprite::startDrag / stopDrag) ---
  void startDrag(const std::shared_ptr<Sprite>& sprite, bool lockCenter, const std::optional<geom::Rectangle>& bounds);
  void stopDrag(const Sprite* sprite);
  std::shared_ptr<Sprite> draggedSprite() const { return drag_.sprite.lock(); }

  double set_x(double v) override { return v; }
  double set_y(double v) override { return v; }
  double set_width(double v) override { return v; }
  double set_height(double v) override { return v; }

 private:
  struct DragState {
    std::weak_ptr<Sprite> sprite;
    bool lockCenter = false;
    std::optional<geom::Rectangle> bounds;
    geom::Point offset;  // sprite position minus pointer, in the parent's space
  };

  std::shared_ptr<Stage> self();
  void updateDrag();
  // Moves the hover to the object under the pointer, sending out/over and roll events.
  void updateHover(const std::shared_ptr<InteractiveObject>& target);
  void dispatchMouse(const std::shared_ptr<InteractiveObject>& target, const std::string& type, bool bubbles,
                     int delta = 0, const std::shared_ptr<InteractiveObject>& related = nullptr);

  int width_;
  int height_;
  double frameRate_ = 60;
  StageAlign align_ = StageAlign::None;
  StageScaleMode scaleMode_ = StageScaleMode::ShowAll;
  StageDisplayState displayState_ = StageDisplayState::Normal;
  double contentsScaleFactor_ = 1;
  StageQuality quality_ = StageQuality::High;
  std::uint32_t color_ = 0xFFFFFF;
  bool stageFocusRect_ = true;

  std::weak_ptr<InteractiveObject> focus_;
  double mouseX_ = 0;
  double mouseY_ = 0;
  bool mouseInside_ = false;
  bool buttonDown_[3] = {false, false, false};
  bool ctrl_ = false, shift_ = false, alt_ = false;
  std::weak_ptr<InteractiveObject> pressed_[3];
  std::vector<std::weak_ptr<InteractiveObject>> hoverChain_;  // target first, up to the stage
  // Reused by updateHover, so the per-frame hover check allocates nothing.
  std::vector<std::shared_ptr<InteractiveObject>> hoverOld_, hoverNew_;
  // The pointer's events, one per nesting level of dispatchMouse: a listener holds the event only while it
  // runs, so the same objects serve every dispatch.
  std::vector<std::shared_ptr<events::MouseEvent>> mouseEvents_;
  std::size_t mouseDepth_ = 0;
  std::weak_ptr<InteractiveObject> lastClick_;
  double lastClickTime_ = -1e18;
  DragState drag_;
};

using StagePtr = std::shared_ptr<Stage>;

}  // namespace platform::display
