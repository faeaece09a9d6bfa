#pragma once
// The loading screen as the editor of the game's splash settings: drag the logo, click it to draw it, click
// the bar or the background to colour them, reset; every change is stored at once through the web API. Made
// for a screen created with the edit flag (game::ILevelEditor::editLoadingScreen); it holds the screen weakly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/edits/Request.hpp"
#include "editor/shell/EditorSession.hpp"
#include "game/LoadingScreen.hpp"
#include "platform/geom/Point.hpp"

namespace platform::display {
class BitmapData;
}
namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events
namespace edits {
class Request;
}
namespace ui::imageeditor::v2 {
class SpriteEdit;
}

namespace ui {

class ColorChoosePopup;
class ColorPickEvent;
class ConfirmWindow;
class IconButton;

class LoadingScreenEditor : public game::LoadingScreenEditing,
                            public std::enable_shared_from_this<LoadingScreenEditor> {
 public:
  static std::shared_ptr<LoadingScreenEditor> create(const std::shared_ptr<game::LoadingScreen>& screen);
  explicit LoadingScreenEditor(const std::shared_ptr<game::LoadingScreen>& screen,
                               std::shared_ptr<EditorSession> session = EditorSession::current());  // use create()
  ~LoadingScreenEditor() override;

  // What the editor has open: the other windows are reached through it.
  const std::shared_ptr<EditorSession> session;

  // --- what the screen tells ---
  void onLoad() override;
  void onBarBuilt() override;
  void onLayout() override;
  void onUnload() override;

  std::shared_ptr<IconButton> resetBtn;
  std::shared_ptr<ColorChoosePopup> colorPop;
  std::shared_ptr<ConfirmWindow> confirmPop;
  std::shared_ptr<imageeditor::v2::SpriteEdit> drawingWindow;
  platform::geom::Point startingPoint;
  std::shared_ptr<edits::Request> stateRestClient;  // the settings save waiting for its reply
  std::shared_ptr<edits::Request> imageRestClient;  // the picture's

  bool get_isDefault() const { return isDefault_; }
  // Whether the splash settings are the defaults; the reset button is enabled exactly when they are not.
  bool set_isDefault(bool flag);

  void addClickHanders();
  void removeClickHandlers();
  void onSplashDown(platform::events::MouseEvent& event);
  void onSplashUp(platform::events::MouseEvent& event);
  void onSplashClick(platform::events::MouseEvent& event);
  void onDrawWindowClosed(platform::events::Event& event);
  void onBarClick(platform::events::MouseEvent& event);
  void onBgClick(platform::events::MouseEvent& event);
  // Closes an open colour pop-up; whether there was one.
  bool closeColorPop();
  void onColorPopCancel(platform::events::Event& event);
  void onPickBarColor(ColorPickEvent& event);
  void onPickBackgroundColor(ColorPickEvent& event);
  void onResetClick(platform::events::Event& event);
  void onConfirmClick(platform::events::Event& event);
  void onDefaultImageLoad(platform::events::Event& event);
  // Stores the settings (or the reset); a change made while one is pending is sent once it is answered.
  void saveState(bool reset = false);
  // Uploads the image as PNG; an image given while one is pending is sent once it is answered.
  void saveSplashImage(const std::shared_ptr<platform::display::BitmapData>& bitmap);
  void onRestOK(platform::events::Event& event);
  // After the failure's alert.
  void onRestFail(platform::events::Event& event);
  // Drops both requests, whose replies then reach nothing, and what waits to be sent.
  void cleanRestHandlers();

 private:
  // What a settings save still has to send once the pending one is answered.
  enum class Queued { None, Settings, Reset, ResetThenSettings };

  void createResetButton();
  std::shared_ptr<ColorChoosePopup> openColorPop(const std::string& title, std::uint32_t color,
                                                 void (LoadingScreenEditor::*onPick)(ColorPickEvent&));
  // Applies a picked colour to `current`; false when it is the colour shown already.
  bool takeColor(ColorPickEvent& event, std::uint32_t current, std::uint32_t& stored,
                 std::optional<std::int32_t>& setting);
  void focusStage();
  // Detaches the answered client and frees its slot; then sends what waited for that slot.
  void releaseClient(platform::events::Event& event);
  edits::ReplyHandler replyTo(void (LoadingScreenEditor::*handler)(platform::events::Event&));

  std::weak_ptr<game::LoadingScreen> screen_;
  bool isDefault_ = true;
  Queued queuedState_ = Queued::None;
  std::shared_ptr<platform::display::BitmapData> queuedImage_;
};

}  // namespace ui
