// The loading screen as the editor of the game's splash settings, and their saving.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Grid.hpp"
#include "app/Main.hpp"
#include "app/RunState.hpp"
#include "assets/Image.hpp"
#include "core/EntityClass.hpp"
#include "game/LoadingScreen.hpp"
#include "game/World.hpp"
#include "math/Vector2D.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "ui/ColorChooserEnhanced.hpp"
#include "ui/ColorChoosePopup.hpp"
#include "ui/ConfirmWindow.hpp"
#include "ui/ConnectionAlert.hpp"
#include "ui/IconButton.hpp"
#include "ui/imageeditor/v2/SpriteEdit.hpp"

namespace game {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using server::RESTClientEvent;

namespace {
std::int32_t idOfWorld() { return World::_instance ? World::_instance->id : 0; }
double editViewWidth() { return World::_instance ? World::_instance->get_viewWidth() : 0; }
double editViewHeight() { return World::_instance ? World::_instance->get_viewHeight() : 0; }
}  // namespace

// The button takes the opposite of the flag: a screen at its defaults has nothing to reset.
// Without a button only the flag is stored.
bool LoadingScreen::set_isDefault(bool flag) {
  isDefault_ = flag;
  if (resetBtn) {
    TRACE(std::string("reset button enabled:") + (flag ? "false" : "true"));
    resetBtn->set_enabled(!flag);
  }
  return flag;
}

// The click callback holds a weak pointer, so the button doesn't keep the screen alive and a click
// after the screen is gone does nothing. The screen must be owned by a shared_ptr, as create()
// makes it, for shared_from_this to work.
void LoadingScreen::createResetButton() {
  auto weak = std::weak_ptr<LoadingScreen>(std::static_pointer_cast<LoadingScreen>(shared_from_this()));
  resetBtn = ui::IconButton::create(Main::overlay, RESET_ICON, editViewWidth(), editViewHeight(), "Reset",
                                    [weak](Event& event) {
                                      if (auto self = weak.lock()) self->onResetClick(event);
                                    },
                                    false, 0, 8, 48, 48);
  resetBtn->set_labelAlign(ui::IconButtonAlign::LabelRight);
  resetBtn->labelOffset = 9;
  resetBtn->set_enabled(isDefault_);
}

void LoadingScreen::addClickHanders() {
  // The logo and the bar exist only once the image has been shown, hence the null checks.
  for (const auto& target : {splashHolder, loadingBar, bgLayer})
    if (target) target->set_buttonMode(true);
  if (splashHolder) {
    splashHolder->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &LoadingScreen::onSplashDown));
    splashHolder->addEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreen::onSplashClick));
  }
  if (loadingBar) loadingBar->addEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreen::onBarClick));
  if (bgLayer) bgLayer->addEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreen::onBgClick));
}

// Takes off what addClickHanders put on, with the same object and method pairs. The stage's
// mouse-up listener is added by onSplashDown, so it has to be removed here as well in case a press
// is still open.
void LoadingScreen::removeClickHandlers() {
  if (splashHolder) {
    splashHolder->removeEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &LoadingScreen::onSplashDown));
    splashHolder->removeEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreen::onSplashClick));
    // A drag still in progress ends here too.
    splashHolder->stopDrag();
  }
  if (loadingBar) loadingBar->removeEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreen::onBarClick));
  if (bgLayer) bgLayer->removeEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreen::onBgClick));
  if (auto stage = findStage())
    stage->removeEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &LoadingScreen::onSplashUp));
}

void LoadingScreen::onSplashDown(MouseEvent& event) {
  // Kept before the drag moves the logo, so that onSplashUp can tell a click from a drag.
  startingPoint = {splashHolder->get_x(), splashHolder->get_y()};
  splashHolder->startDrag();
  // The release is heard on the stage because the pointer may no longer be over the logo by then.
  if (auto stage = findStage())
    stage->addEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &LoadingScreen::onSplashUp));
  event.stopPropagation();
}

// Ends a press on the logo: a short move opens the sprite editor, a longer one saves the new
// position.
void LoadingScreen::onSplashUp(MouseEvent& event) {
  splashHolder->stopDrag();
  if (auto stage = findStage())
    stage->removeEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &LoadingScreen::onSplashUp));
  // Measured before snapping, so the snap itself doesn't count as movement. It is the larger of
  // the two axis distances: 3 across and 3 down gives 3, still under DRAG_DELTA and so a click.
  const double moved = std::max(std::abs(splashHolder->get_x() - startingPoint.x),
                                std::abs(splashHolder->get_y() - startingPoint.y));
  const platform::geom::Point centre = centredSplash();
  // Both axes must be within SNAP_DIST. With the centre at x 120 and the height matching, a logo
  // dragged from x 60 to x 130 is 10 off, so it snaps to 120, and 120 is what gets saved.
  if (std::abs(splashHolder->get_x() - centre.x) < SNAP_DIST && std::abs(splashHolder->get_y() - centre.y) < SNAP_DIST) {
    splashHolder->set_x(centre.x);
    splashHolder->set_y(centre.y);
  }
  if (moved < DRAG_DELTA) {
    TRACE("only moved " + platform::system::num::numberToString(moved) + "px - count as a click");
    // The game's own splash is opened for changing; while the default logo shows, drawing starts
    // on an empty transparent bitmap.
    auto bitmap = hasSplash ? splashImage->get_bitmapData()
                            : std::make_shared<platform::display::BitmapData>(128, 128, true, 0);
    auto cls = core::EntityClass::create(0, bitmap, Level::MAP_FG);
    cls->set_id(-1);
    drawingWindow = ui::imageeditor::v2::SpriteEdit::create(Main::overlay, cls);
    drawingWindow->addEventListener(ui::PopUp::CLOSE, Listener::method(this, &LoadingScreen::onDrawWindowClosed));
  } else {
    // Read after the snap. A logo dropped at the centre is therefore stored as a fixed position
    // and no longer centred on later layouts.
    manualPos = std::make_shared<math::Vector2D>(splashHolder->get_x(), splashHolder->get_y());
    RunState::splashLogoX = platform::system::num::toInt(manualPos->x);
    RunState::splashLogoY = platform::system::num::toInt(manualPos->y);
    TRACE("new splash logo pos:" + manualPos->toString());
    saveState();
  }
  event.stopPropagation();
}

// Without this the click would bubble to the background layer and open its colour popup on top of
// what onSplashUp did.
void LoadingScreen::onSplashClick(MouseEvent& event) { event.stopPropagation(); }

void LoadingScreen::onDrawWindowClosed(Event&) {
  auto window = drawingWindow;
  if (!window) return;
  window->removeEventListener(ui::PopUp::CLOSE, Listener::method(this, &LoadingScreen::onDrawWindowClosed));
  // Set before positionSplash, which scales only while hasSplash is false; the drawn image keeps
  // its own size.
  hasSplash = true;
  RunState::splashLogo = true;
  const auto& cls = window->get_entityClass();
  if (splashImage && cls && cls->get_image()) splashImage->set_bitmapData(cls->get_image()->get_bitmapData());
  // The earlier position belonged to the old image, so the new one is centred. The bitmap has to
  // be swapped before positionSplash, which measures it.
  manualPos = nullptr;
  RunState::splashLogoX = RunState::splashLogoY = std::nullopt;
  positionSplash();
  drawingWindow = nullptr;
  set_isDefault(false);
  if (Grid::instance) Grid::instance->editLevel(false);
  // Settings and picture go through separate clients, so neither save waits for the other.
  saveState();
  if (splashImage) saveSplashImage(splashImage->get_bitmapData());
}

// Shared by the bar and the background, which differ in the handler passed as onPick. The popup is
// kept in colorPop for closeColorPop and returned so that the caller can set what it points at.
std::shared_ptr<ui::ColorChoosePopup> LoadingScreen::openColorPop(const std::string& title, std::uint32_t color,
                                                                  void (LoadingScreen::*onPick)(ui::ColorPickEvent&)) {
  auto weak = std::weak_ptr<LoadingScreen>(std::static_pointer_cast<LoadingScreen>(shared_from_this()));
  auto popup = ui::ColorChoosePopup::create(
      Main::overlay, title, color,
      [weak, onPick](ui::ColorPickEvent& event) {
        if (auto self = weak.lock()) ((*self).*onPick)(event);
      },
      0);
  popup->addEventListener(ui::ColorChoosePopup::CANCEL, Listener::method(this, &LoadingScreen::onColorPopCancel));
  colorPop = popup;
  return popup;
}

void LoadingScreen::onBarClick(MouseEvent& event) {
  // If the click went on to the background layer, onBgClick would find the popup just opened here
  // and close it at once.
  event.stopPropagation();
  // With a popup open, a click only closes it; another click opens a new one.
  if (closeColorPop()) return;
  openColorPop("progress bar", barColor, &LoadingScreen::onPickBarColor)->set_targetObject(loadingBar);
}

void LoadingScreen::onBgClick(MouseEvent& event) {
  if (closeColorPop()) return;
  // The event's position is local to whatever was clicked, so it goes through global coordinates
  // into those of the overlay, where the popup lives. The popup then points at a 1 by 1 rectangle
  // there.
  platform::geom::Point at(event.get_localX(), event.get_localY());
  if (auto clicked = std::dynamic_pointer_cast<platform::display::DisplayObject>(event.get_target()))
    at = clicked->localToGlobal(at);
  if (Main::overlay) at = Main::overlay->globalToLocal(at);
  openColorPop("background", static_cast<std::uint32_t>(bgColor), &LoadingScreen::onPickBackgroundColor)
      ->set_targetRect(platform::geom::Rectangle(at.x, at.y, 1, 1));
}

// Returns true if a popup was open. The member is emptied before close() runs, so a handler called
// from there finds no popup to close again.
bool LoadingScreen::closeColorPop() {
  if (!colorPop) return false;
  auto popup = std::move(colorPop);
  colorPop = nullptr;
  popup->close();
  focusStage();
  return true;
}

void LoadingScreen::onColorPopCancel(Event& event) {
  if (auto popup = event.targetAs<ui::ColorChoosePopup>())
    popup->removeEventListener(ui::ColorChoosePopup::CANCEL, Listener::method(this, &LoadingScreen::onColorPopCancel));
  colorPop = nullptr;
}

// Returns false and writes nothing if the colour is unchanged: 0x0047AFF8 and 0xFF47AFF8 both
// become 0xFF47AFF8 for the test. Since current is passed by value, callers may give the same
// variable as current and stored.
bool LoadingScreen::takeColor(ui::ColorPickEvent& event, std::uint32_t current, std::uint32_t& stored,
                              std::optional<std::int32_t>& setting) {
  const std::int32_t c = platform::system::num::toInt(event.color);
  const auto picked = static_cast<std::uint32_t>(c);
  // Colours differing only in alpha count as the same.
  if ((current | 0xFF000000u) == (picked | 0xFF000000u)) return false;
  stored = picked;
  setting = c;
  return true;
}

void LoadingScreen::onPickBarColor(ui::ColorPickEvent& event) {
  // Picking the colour already in use ends here: nothing is saved and the popup stays open.
  if (!takeColor(event, barColor, barColor, RunState::splashBar)) return;
  if (loadingBar) drawBar();
  set_isDefault(false);
  closeColorPop();
  ui::ColorChooserEnhanced::lastColor = barColor | 0xFF000000u;
  saveState();
}

void LoadingScreen::onPickBackgroundColor(ui::ColorPickEvent& event) {
  // bgColor is signed while takeColor works on unsigned values, so a local copy is compared and
  // changed, then written back before buildBG lays the screen out.
  auto color = static_cast<std::uint32_t>(bgColor);
  if (!takeColor(event, color, color, RunState::splashBg)) return;
  bgColor = static_cast<std::int32_t>(color);
  buildBG();
  set_isDefault(false);
  closeColorPop();
  ui::ColorChooserEnhanced::lastColor = color | 0xFF000000u;
  saveState();
}

// Changes no settings yet; that waits for the confirmation. An earlier confirmation window is
// closed first, so they don't pile up.
void LoadingScreen::onResetClick(Event&) {
  if (confirmPop) confirmPop->close();
  confirmPop = ui::ConfirmWindow::create(Main::overlay, 0, 0, "Reset screen back to default?", "Reset");
  confirmPop->addEventListener(ui::ConfirmWindow::CONFIRM, Listener::method(this, &LoadingScreen::onConfirmClick));
  confirmPop->set_targetObject(resetBtn);
}

void LoadingScreen::onConfirmClick(Event&) {
  barColor = DEFAULT_BAR_COLOR;
  bgColor = static_cast<std::int32_t>(DEFAULT_BG_COLOR);
  RunState::splashBar = static_cast<std::int32_t>(DEFAULT_BAR_COLOR);
  RunState::splashBg = static_cast<std::int32_t>(DEFAULT_BG_COLOR);
  manualPos = nullptr;
  RunState::splashLogoX = RunState::splashLogoY = std::nullopt;
  buildBG();
  set_isDefault(true);
  // Must be false before loadLogo: a packaged image can complete inside that call, and
  // positionSplash then needs the flag to fit the default logo to the view.
  hasSplash = false;
  RunState::splashLogo = false;
  focusStage();
  loadLogo(std::string(LOGO_FOLDER) + DEFAULT_LOGO, false, &LoadingScreen::onDefaultImageLoad);
  // Sends only the reset flag, not the default values set above.
  saveState(true);
}

// Swaps the bitmap in the existing display object, so its listeners and the bar stay in place. The
// new logo has another size, hence the fresh positioning.
void LoadingScreen::onDefaultImageLoad(Event&) {
  splashData = takeLoadedSplash(&LoadingScreen::onDefaultImageLoad);
  if (splashImage) splashImage->set_bitmapData(splashData);
  positionSplash();
}

void LoadingScreen::focusStage() {
  if (auto stage = findStage()) stage->set_focus(stage);
}

// Lets one settings request run at a time. Later calls only note what is due, and the values are
// read when the request is sent, so several quick changes end in one save with the latest values.
// For example, while a request is pending, a colour change queues Settings, a reset turns that
// into Reset, and another change makes it ResetThenSettings.
void LoadingScreen::saveState(bool reset) {
  if (stateRestClient) {
    TRACE("wait for pending request...");
    // Sent once the pending request is answered; a reset overrides the changes before it.
    if (reset)
      queuedState_ = Queued::Reset;
    else if (queuedState_ == Queued::Reset || queuedState_ == Queued::ResetThenSettings)
      queuedState_ = Queued::ResetThenSettings;
    else
      queuedState_ = Queued::Settings;
    return;
  }
  auto client = std::make_shared<server::RESTClient>("game", idOfWorld());
  client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &LoadingScreen::onRestOK));
  client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &LoadingScreen::onRestFail));
  // Stored before invoke, because an answer arriving inside it is matched against this member in
  // releaseClient.
  stateRestClient = client;
  Dynamic params;
  if (reset) {
    params = Dynamic::record({{"reset", true}});
  } else {
    // A chosen position is sent as whole pixels; a centred one is sent as displayed and may have a
    // fraction, such as 160.5.
    const auto coordinate = [](const std::shared_ptr<math::Vector2D>& pos, double manual, double shown) -> Dynamic {
      if (pos) return Dynamic(platform::system::num::toInt(manual));
      return Dynamic(shown);
    };
    params = Dynamic::record(
        {{"splash_bg", bgColor},
         {"splash_bar", static_cast<std::int32_t>(barColor)},
         {"splash_logo", hasSplash},
         {"splash_logo_x", coordinate(manualPos, manualPos ? manualPos->x : 0, splashHolder ? splashHolder->get_x() : 0)},
         {"splash_logo_y", coordinate(manualPos, manualPos ? manualPos->y : 0, splashHolder ? splashHolder->get_y() : 0)}});
  }
  // A packaged answer arrives inside invoke and frees the slot: the local copy keeps the client alive.
  client->invoke("update_splash", params);
}

// One upload runs at a time. While it is pending only the newest bitmap is kept, replacing any
// that waited before, and it is encoded when its turn comes.
void LoadingScreen::saveSplashImage(const std::shared_ptr<platform::display::BitmapData>& bitmap) {
  if (!bitmap) {
    TRACE("Error: no splash image to save");
    return;
  }
  if (imageRestClient) {
    TRACE("wait for pending request...");
    queuedImage_ = bitmap;
    return;
  }
  auto client = std::make_shared<server::RESTClient>("asset_image");
  client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &LoadingScreen::onRestOK));
  client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &LoadingScreen::onRestFail));
  imageRestClient = client;
  auto png = bitmap->encode(bitmap->get_rect());
  client->invoke("update_splash", Dynamic::record({{"game_id", idOfWorld()}}), server::PostData::fromBytes(std::move(png)));
}

void LoadingScreen::onRestOK(Event& event) {
  TRACE("Splash page saved OK!");
  releaseClient(event);
}

// The failed request is not sent again and the screen keeps the user's changes. Saves waiting in
// the queue still go out through releaseClient.
void LoadingScreen::onRestFail(Event& event) {
  ui::ConnectionAlert::create("Unable to save settings update");
  releaseClient(event);
}

// The listeners come off before the clean-up, so nothing raised during it reaches the screen.
void LoadingScreen::detach(server::RESTClient& client, LoadingScreen* owner) {
  client.removeEventListener(RESTClientEvent::SUCCESS, Listener::method(owner, &LoadingScreen::onRestOK));
  client.removeEventListener(RESTClientEvent::FAILURE, Listener::method(owner, &LoadingScreen::onRestFail));
  client.cleanup();
}

void LoadingScreen::releaseClient(Event& event) {
  // Only the client that answered is freed: the other request is still on its way.
  auto client = event.targetAs<server::RESTClient>();
  if (!client) return;
  detach(*client, this);
  if (client == stateRestClient) {
    // The slot is emptied before the next save; otherwise saveState would see a pending request
    // and queue itself again.
    stateRestClient = nullptr;
    const Queued next = std::exchange(queuedState_, Queued::None);
    // The reset goes first and the settings stay queued; the answer to the reset brings control
    // back here, which then sends them. Sent the other way round, the reset would wipe the newer
    // changes.
    if (next == Queued::ResetThenSettings) {
      queuedState_ = Queued::Settings;  // before the send: its answer may come at once
      saveState(true);
    } else if (next != Queued::None) {
      saveState(next == Queued::Reset);
    }
  } else if (client == imageRestClient) {
    imageRestClient = nullptr;
    // The queue is emptied before the call, so a bitmap queued during the upload isn't lost.
    if (auto next = std::exchange(queuedImage_, nullptr)) saveSplashImage(next);
  }
}

// Drops both requests and whatever was waiting. Unlike releaseClient it doesn't start the next
// save, so queued changes are discarded unsent.
void LoadingScreen::cleanRestHandlers() {
  for (auto* slot : {&stateRestClient, &imageRestClient}) {
    if (!*slot) continue;
    detach(**slot, this);
    *slot = nullptr;
  }
  queuedState_ = Queued::None;
  queuedImage_ = nullptr;
}

}  // namespace game
