/*
 * Turns clicks and drags on the loading screen's logo, bar and background into changes of the live
 * screen, the matching RunState values and saves sent to the server. The screen's load, layout and
 * unload calls put up and take down the reset button and mouse handlers, and the handlers lead
 * into a drawing window, a colour pop-up or a confirmation. Their results meet in saveState and
 * saveSplashImage, which keep one pending request each and hold back later work until
 * releaseClient sees the answer. The screen is held weakly, so handlers that need it lock it first
 * and do nothing once it is gone.
 */
#include "editor/content/LoadingScreenEditor.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/math/Vector2D.hpp"
#include "core/EntityClass.hpp"
#include "editor/edits/SplashEdits.hpp"
#include "editor/level/Grid.hpp"
#include "editor/sprite/ColorChoosePopup.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "game/World.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/IconButton.hpp"

namespace ui {

using game::LoadingScreen;
using game::World;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using server::RESTClientEvent;

namespace {
// These three fall back to 0 while no World instance exists, so callers need no null check of
// their own.
std::int32_t idOfEditedWorld() { return World::_instance ? World::_instance->id : 0; }
double editedViewWidth() { return World::_instance ? World::_instance->get_viewWidth() : 0; }
double editedViewHeight() { return World::_instance ? World::_instance->get_viewHeight() : 0; }
}  // namespace

// The object has to be owned by a shared_ptr: weak_from_this feeds the button and pop-up
// callbacks, and shared_from_this in replyTo throws on an object without such an owner.
std::shared_ptr<LoadingScreenEditor> LoadingScreenEditor::create(const std::shared_ptr<LoadingScreen>& screen) {
  return std::make_shared<LoadingScreenEditor>(screen);
}

LoadingScreenEditor::LoadingScreenEditor(const std::shared_ptr<LoadingScreen>& screen,
                                         std::shared_ptr<EditorSession> session_)
    : session(std::move(session_)), screen_(screen) {}

LoadingScreenEditor::~LoadingScreenEditor() = default;

void LoadingScreenEditor::onLoad() { createResetButton(); }

// The handlers go on here and not in onLoad because the loading bar is one of their targets, and
// addClickHanders skips a target that is still null.
void LoadingScreenEditor::onBarBuilt() { addClickHanders(); }

// Keeps the button at a fixed distance from the bottom right corner: with a WIDTH of 1280 and a
// HEIGHT of 720 it moves to 1220, 612. A layout that comes before onLoad has no button to move.
void LoadingScreenEditor::onLayout() {
  if (resetBtn) resetBtn->move(RunState::WIDTH - 60, RunState::HEIGHT - 108);
}

// Mouse handlers go first, so no new edit can start a save while the requests are dropped. The
// button was created in RunState::overlay, not in the screen, so it has to be taken from its
// parent separately.
void LoadingScreenEditor::onUnload() {
  removeClickHandlers();
  cleanRestHandlers();
  if (resetBtn) {
    if (auto parent = resetBtn->get_parent()) parent->removeChild(resetBtn);
  }
}

bool LoadingScreenEditor::set_isDefault(bool flag) {
  isDefault_ = flag;
  if (resetBtn) {
    TRACE(std::string("reset button enabled:") + (flag ? "false" : "true"));
    resetBtn->set_enabled(!flag);
  }
  return flag;
}

void LoadingScreenEditor::createResetButton() {
  auto weak = weak_from_this();
  resetBtn = IconButton::create(RunState::overlay, LoadingScreen::RESET_ICON, editedViewWidth(), editedViewHeight(),
                                "Reset",
                                [weak](Event& event) {
                                  if (auto self = weak.lock()) self->onResetClick(event);
                                },
                                false, 0, 8, 48, 48);
  resetBtn->set_labelAlign(IconButtonAlign::LabelRight);
  resetBtn->labelOffset = 9;
  resetBtn->set_enabled(isDefault_);
}

// Targets that do not exist are passed over one by one. What is added here must be matched in
// removeClickHandlers with the same event and method, since removal builds a new Listener and
// relies on it being equal to the one added.
void LoadingScreenEditor::addClickHanders() {
  auto screen = screen_.lock();
  if (!screen) return;
  for (const auto& target : {screen->splashHolder, screen->loadingBar, screen->bgLayer})
    if (target) target->set_buttonMode(true);
  if (screen->splashHolder) {
    screen->splashHolder->addEventListener(MouseEvent::MOUSE_DOWN,
                                           Listener::method(this, &LoadingScreenEditor::onSplashDown));
    screen->splashHolder->addEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreenEditor::onSplashClick));
  }
  if (screen->loadingBar)
    screen->loadingBar->addEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreenEditor::onBarClick));
  if (screen->bgLayer)
    screen->bgLayer->addEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreenEditor::onBgClick));
}

void LoadingScreenEditor::removeClickHandlers() {
  auto screen = screen_.lock();
  if (!screen) return;
  if (const auto& holder = screen->splashHolder) {
    holder->removeEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &LoadingScreenEditor::onSplashDown));
    holder->removeEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreenEditor::onSplashClick));
    // A drag still in progress ends here too.
    holder->stopDrag();
  }
  if (screen->loadingBar)
    screen->loadingBar->removeEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreenEditor::onBarClick));
  if (screen->bgLayer)
    screen->bgLayer->removeEventListener(MouseEvent::CLICK, Listener::method(this, &LoadingScreenEditor::onBgClick));
  // This listener is added by onSplashDown, not by addClickHanders, and is still on the stage if
  // the screen unloads in the middle of a drag.
  if (auto stage = screen->findStage())
    stage->removeEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &LoadingScreenEditor::onSplashUp));
}

// Starts a drag that may turn out to be a click; onSplashUp decides which. The position is noted
// before startDrag so the distance can be measured from it.
void LoadingScreenEditor::onSplashDown(MouseEvent& event) {
  auto screen = screen_.lock();
  if (!screen || !screen->splashHolder) return;
  startingPoint = {screen->splashHolder->get_x(), screen->splashHolder->get_y()};
  screen->splashHolder->startDrag();
  // The release is listened for on the stage, so it is noticed even when the pointer is no longer
  // over the logo.
  if (auto stage = screen->findStage())
    stage->addEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &LoadingScreenEditor::onSplashUp));
  event.stopPropagation();
}

// Ends the drag and sorts it by distance: below DRAG_DELTA it opens the drawing window, otherwise
// the new position is kept and saved.
void LoadingScreenEditor::onSplashUp(MouseEvent& event) {
  auto screen = screen_.lock();
  if (!screen || !screen->splashHolder) return;
  const auto& holder = screen->splashHolder;
  holder->stopDrag();
  if (auto stage = screen->findStage())
    stage->removeEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &LoadingScreenEditor::onSplashUp));
  // The larger of the two axis distances counts, so a move of 3 across and 5 down gives 5. It is
  // taken before the snap below, which would otherwise change the result: a real drag that snaps
  // back to its starting place must still count as a drag.
  const double moved = std::max(std::abs(holder->get_x() - startingPoint.x), std::abs(holder->get_y() - startingPoint.y));
  // Snapping needs both axes to be within SNAP_DIST of the centred position; being close on one
  // axis alone leaves the logo where it was dropped.
  const platform::geom::Point centre = screen->centredSplash();
  if (std::abs(holder->get_x() - centre.x) < LoadingScreen::SNAP_DIST &&
      std::abs(holder->get_y() - centre.y) < LoadingScreen::SNAP_DIST) {
    holder->set_x(centre.x);
    holder->set_y(centre.y);
  }
  if (moved < LoadingScreen::DRAG_DELTA) {
    TRACE("only moved " + platform::system::num::numberToString(moved) + "px - count as a click");
    // With no splash picture to edit, drawing starts on a fully transparent 128 × 128 bitmap.
    auto bitmap = screen->hasSplash && screen->splashImage
                      ? screen->splashImage->get_bitmapData()
                      : std::make_shared<platform::display::BitmapData>(128, 128, true, 0);
    auto cls = core::EntityClass::create(0, bitmap, game::Level::MAP_FG);
    cls->set_id(-1);
    drawingWindow = imageeditor::v2::SpriteEdit::create(RunState::overlay, cls);
    drawingWindow->addEventListener(com::corvix::components::WindowComponent::CLOSE,
                                    Listener::method(this, &LoadingScreenEditor::onDrawWindowClosed));
  } else {
    // Read after the snap, so a snapped logo is stored at the exact centre. A non-null manualPos
    // is also what makes saveState report the logo as placed.
    screen->manualPos = std::make_shared<math::Vector2D>(holder->get_x(), holder->get_y());
    RunState::splashLogoX = platform::system::num::toInt(screen->manualPos->x);
    RunState::splashLogoY = platform::system::num::toInt(screen->manualPos->y);
    TRACE("new splash logo pos:" + screen->manualPos->toString());
    saveState();
  }
  event.stopPropagation();
}

// The click was already dealt with in onSplashUp; this only keeps the CLICK event that follows
// from bubbling to handlers on the logo's ancestors.
void LoadingScreenEditor::onSplashClick(MouseEvent& event) { event.stopPropagation(); }

// Takes the drawn picture over into the screen, returns the logo to automatic placement and saves
// both settings and picture.
void LoadingScreenEditor::onDrawWindowClosed(Event&) {
  // This copy keeps the window alive after drawingWindow is cleared below; cls is a reference into
  // it.
  auto window = drawingWindow;
  auto screen = screen_.lock();
  if (!window || !screen) return;
  window->removeEventListener(com::corvix::components::WindowComponent::CLOSE,
                              Listener::method(this, &LoadingScreenEditor::onDrawWindowClosed));
  screen->hasSplash = true;
  RunState::splashLogo = true;
  const auto& cls = window->entityClass;
  if (screen->splashImage && cls && cls->get_image()) screen->splashImage->set_bitmapData(cls->get_image()->get_bitmapData());
  // Cleared before positionSplash, so that the new picture is not placed by the position dragged
  // for the old one.
  screen->manualPos = nullptr;
  RunState::splashLogoX = RunState::splashLogoY = std::nullopt;
  screen->positionSplash();
  drawingWindow = nullptr;
  set_isDefault(false);
  if (session->grid) session->grid->editLevel(false);
  // Settings and picture travel in separate requests with separate slots, so neither waits for the
  // other.
  saveState();
  if (screen->splashImage) saveSplashImage(screen->splashImage->get_bitmapData());
}

// Opens a pop-up whose picks go to the given member function for as long as this editor lives.
// Callers run closeColorPop first, so colorPop is empty when it is overwritten here, and they use
// the returned pop-up to set what it points at.
std::shared_ptr<ColorChoosePopup> LoadingScreenEditor::openColorPop(const std::string& title, std::uint32_t color,
                                                                   void (LoadingScreenEditor::*onPick)(ColorPickEvent&)) {
  auto weak = weak_from_this();
  auto popup = ColorChoosePopup::create(
      RunState::overlay, title, color,
      [weak, onPick](ColorPickEvent& event) {
        if (auto self = weak.lock()) ((*self).*onPick)(event);
      });
  popup->addEventListener(ColorChoosePopup::CANCEL, Listener::method(this, &LoadingScreenEditor::onColorPopCancel));
  colorPop = popup;
  return popup;
}

// A click while a colour pop-up is open only closes that pop-up; a second click is needed to open
// the one for the bar.
void LoadingScreenEditor::onBarClick(MouseEvent& event) {
  event.stopPropagation();
  auto screen = screen_.lock();
  if (!screen || closeColorPop()) return;
  openColorPop("progress bar", screen->barColor, &LoadingScreenEditor::onPickBarColor)->set_targetObject(screen->loadingBar);
}

void LoadingScreenEditor::onBgClick(MouseEvent& event) {
  auto screen = screen_.lock();
  if (!screen || closeColorPop()) return;
  // The click arrives in the coordinates of the object that was hit, while the pop-up lives in the
  // overlay, so the point goes from local to global to overlay. The 1 × 1 rectangle then anchors
  // the pop-up at the clicked spot.
  platform::geom::Point at(event.get_localX(), event.get_localY());
  if (auto clicked = std::dynamic_pointer_cast<platform::display::DisplayObject>(event.get_target()))
    at = clicked->localToGlobal(at);
  if (RunState::overlay) at = RunState::overlay->globalToLocal(at);
  openColorPop("background", static_cast<std::uint32_t>(screen->bgColor), &LoadingScreenEditor::onPickBackgroundColor)
      ->set_targetRect(platform::geom::Rectangle(at.x, at.y, 1, 1));
}

bool LoadingScreenEditor::closeColorPop() {
  if (!colorPop) return false;
  // The member is emptied before close(), so code that runs during the close finds no open pop-up
  // and cannot close it a second time.
  auto popup = std::move(colorPop);
  colorPop = nullptr;
  popup->close();
  focusStage();
  return true;
}

void LoadingScreenEditor::onColorPopCancel(Event& event) {
  // The listener is removed from the event's own target because colorPop may already be empty by
  // now.
  if (auto popup = event.targetAs<ColorChoosePopup>())
    popup->removeEventListener(ColorChoosePopup::CANCEL, Listener::method(this, &LoadingScreenEditor::onColorPopCancel));
  colorPop = nullptr;
}

// Writes the pick to both the screen's value and the RunState setting, or to neither. The current
// colour is passed by value, so a caller may hand in the same variable as current and stored. For
// example, 0x00336699 shown and 0xFF336699 picked compare equal once alpha is filled in, and the
// result is false.
bool LoadingScreenEditor::takeColor(ColorPickEvent& event, std::uint32_t current, std::uint32_t& stored,
                                    std::optional<std::int32_t>& setting) {
  const std::int32_t c = platform::system::num::toInt(event.color);
  const auto picked = static_cast<std::uint32_t>(c);
  // Colours differing only in alpha count as the same.
  if ((current | 0xFF000000u) == (picked | 0xFF000000u)) return false;
  stored = picked;
  setting = c;
  return true;
}

// Picking the colour already shown returns early: nothing is redrawn or saved and the pop-up stays
// open.
void LoadingScreenEditor::onPickBarColor(ColorPickEvent& event) {
  auto screen = screen_.lock();
  if (!screen || !takeColor(event, screen->barColor, screen->barColor, RunState::splashBar)) return;
  if (screen->loadingBar) screen->drawBar();
  set_isDefault(false);
  closeColorPop();
  ColorChooserEnhanced::lastColor = screen->barColor | 0xFF000000u;
  saveState();
}

void LoadingScreenEditor::onPickBackgroundColor(ColorPickEvent& event) {
  auto screen = screen_.lock();
  if (!screen) return;
  // The screen keeps this colour as a signed number while takeColor writes to an unsigned one,
  // hence the local copy that is written back after a change.
  auto color = static_cast<std::uint32_t>(screen->bgColor);
  if (!takeColor(event, color, color, RunState::splashBg)) return;
  screen->bgColor = static_cast<std::int32_t>(color);
  screen->buildBG();
  set_isDefault(false);
  closeColorPop();
  ColorChooserEnhanced::lastColor = color | 0xFF000000u;
  saveState();
}

void LoadingScreenEditor::onResetClick(Event&) {
  // An earlier confirmation is closed first, so repeated clicks on Reset do not pile up windows.
  if (confirmPop) confirmPop->close();
  confirmPop = ConfirmWindow::create(RunState::overlay, 0, 0, "Reset screen back to default?", "Reset");
  confirmPop->addEventListener(ConfirmWindow::CONFIRM, Listener::method(this, &LoadingScreenEditor::onConfirmClick));
  confirmPop->set_targetObject(resetBtn);
}

// Puts colours, placement and logo back to the defaults on the screen and in RunState, then sends
// a reset instead of the single values. The default picture arrives later, through
// onDefaultImageLoad.
void LoadingScreenEditor::onConfirmClick(Event&) {
  auto screen = screen_.lock();
  if (!screen) return;
  screen->barColor = LoadingScreen::DEFAULT_BAR_COLOR;
  screen->bgColor = static_cast<std::int32_t>(LoadingScreen::DEFAULT_BG_COLOR);
  RunState::splashBar = static_cast<std::int32_t>(LoadingScreen::DEFAULT_BAR_COLOR);
  RunState::splashBg = static_cast<std::int32_t>(LoadingScreen::DEFAULT_BG_COLOR);
  screen->manualPos = nullptr;
  RunState::splashLogoX = RunState::splashLogoY = std::nullopt;
  screen->buildBG();
  set_isDefault(true);
  screen->hasSplash = false;
  RunState::splashLogo = false;
  focusStage();
  screen->loadLogo(std::string(LoadingScreen::LOGO_FOLDER) + LoadingScreen::DEFAULT_LOGO, false,
                   Listener::method(this, &LoadingScreenEditor::onDefaultImageLoad));
  saveState(true);
}

// The logo is positioned only after its bitmap has been replaced, so placement works with the
// default picture and not the one before it.
void LoadingScreenEditor::onDefaultImageLoad(Event&) {
  auto screen = screen_.lock();
  if (!screen) return;
  screen->splashData = screen->takeLoadedSplash();
  if (screen->splashImage) screen->splashImage->set_bitmapData(screen->splashData);
  screen->positionSplash();
}

// Gives keyboard focus back to the stage, for instance after a pop-up that held it; without a
// screen or a stage nothing happens.
void LoadingScreenEditor::focusStage() {
  auto screen = screen_.lock();
  if (auto stage = screen ? screen->findStage() : nullptr) stage->set_focus(stage);
}

// Sends the settings, or a reset, if the slot is free; otherwise it only notes what is still owed.
// No values are queued: they are read from the screen when the request goes out, so several
// changes during one wait become a single save of the latest state. With a save pending, a reset
// followed by a colour change gives ResetThenSettings, and another reset after that goes back to
// plain Reset.
void LoadingScreenEditor::saveState(bool reset) {
  auto screen = screen_.lock();
  if (!screen) return;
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
  // In the slot before the send: a packaged answer arrives inside it and frees the slot.
  const auto request = edits::splashSettingsRequest(idOfEditedWorld(), replyTo(&LoadingScreenEditor::onRestOK),
                                                    replyTo(&LoadingScreenEditor::onRestFail));
  // The local request keeps the object alive during the send even if an answer arriving inside it
  // makes releaseClient clear this member.
  stateRestClient = request;
  if (reset) {
    edits::resetSplashSettings(*request);
    return;
  }
  const auto& manualPos = screen->manualPos;
  const auto& holder = screen->splashHolder;
  edits::SplashSettings settings;
  settings.background = screen->bgColor;
  settings.bar = static_cast<std::int32_t>(screen->barColor);
  settings.logo = screen->hasSplash;
  // Tells a dragged position from an automatic one; the coordinates below are filled in either
  // way, from the holder when nothing was dragged.
  settings.placed = manualPos != nullptr;
  settings.logoX = manualPos ? manualPos->x : (holder ? holder->get_x() : 0);
  settings.logoY = manualPos ? manualPos->y : (holder ? holder->get_y() : 0);
  edits::saveSplashSettings(*request, settings);
}

// Binds a member function as a reply handler through edits::whileAlive, which passes the editor
// back in as self, so the lambda itself captures only the method pointer.
edits::ReplyHandler LoadingScreenEditor::replyTo(void (LoadingScreenEditor::*handler)(Event&)) {
  return edits::whileAlive(shared_from_this(), [handler](LoadingScreenEditor& self, Event& event) { (self.*handler)(event); });
}

// Only the latest waiting picture is kept, so one queued earlier is replaced and never sent. The
// queue holds the bitmap itself and encoding happens at the send, so pixels changed during the
// wait are included.
void LoadingScreenEditor::saveSplashImage(const std::shared_ptr<platform::display::BitmapData>& bitmap) {
  if (!bitmap) {
    TRACE("Error: no splash image to save");
    return;
  }
  if (imageRestClient) {
    TRACE("wait for pending request...");
    queuedImage_ = bitmap;
    return;
  }
  const auto request =
      edits::splashImageRequest(replyTo(&LoadingScreenEditor::onRestOK), replyTo(&LoadingScreenEditor::onRestFail));
  imageRestClient = request;
  edits::saveSplashImage(*request, idOfEditedWorld(), bitmap->encode(bitmap->get_rect()));
}

void LoadingScreenEditor::onRestOK(Event& event) {
  TRACE("Splash page saved OK!");
  releaseClient(event);
}

// A failed save is not repeated, but its slot is freed just as after a success, so that waiting
// changes still go out.
void LoadingScreenEditor::onRestFail(Event& event) { releaseClient(event); }

// Finds the slot by asking each request whether the event is its own; an event that belongs to
// neither changes nothing. The slot is emptied before the next send, because saveState and
// saveSplashImage would otherwise queue the work again.
void LoadingScreenEditor::releaseClient(Event& event) {
  // Only the request that answered is freed: the other one is still on its way.
  if (stateRestClient && stateRestClient->owns(event)) {
    stateRestClient = nullptr;
    // Taking the queued state and clearing it in one step keeps the same work from being sent
    // again at the next answer.
    const Queued next = std::exchange(queuedState_, Queued::None);
    // Two sends are owed here: the reset goes now and the settings stay queued, so the answer to
    // the reset brings this method round again to send them.
    if (next == Queued::ResetThenSettings) {
      queuedState_ = Queued::Settings;  // before the send: its answer may come at once
      saveState(true);
    } else if (next != Queued::None) {
      saveState(next == Queued::Reset);
    }
  } else if (imageRestClient && imageRestClient->owns(event)) {
    imageRestClient = nullptr;
    if (auto next = std::exchange(queuedImage_, nullptr)) saveSplashImage(next);
  }
}

// The queues are emptied along with the slots, so a change still waiting at unload is dropped, not
// sent.
void LoadingScreenEditor::cleanRestHandlers() {
  stateRestClient = nullptr;
  imageRestClient = nullptr;
  queuedState_ = Queued::None;
  queuedImage_ = nullptr;
}

}  // namespace ui
