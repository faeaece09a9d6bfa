/*
 * Shows a panel for one achievement, with title, text and icon, and fades it in and out. Its data
 * arrives through granted, which plays a sound and shows the window at once, or through set_aid,
 * which looks the record up by id. draw rebuilds the children from the stored texts, theme and
 * icon, so changes made before it need no labels to exist. A signed-in player sees the window
 * until a timer or a click fades it; without a signed-in user it offers a claim button that leads
 * through LoginWindow to a grant request, whose answer fades the window. Every fade out ends in
 * hide.
 */
#include "hud/AchievementWindow.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/SoundLibrary.hpp"
#include "assets/ZemSound.hpp"
#include "base/RunState.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "hud/LoginWindow.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "model/User.hpp"
#include "platform/app/Timer.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Tween.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/Button.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui::hud {

using com::corvix::components::NineSlice;
using com::corvix::components::SlicedRect;
using logic::gameflow::Achievement;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::tween::Tween;

AchievementWindow::AchievementWindow(const UITheme::Palette& theme) {
  set_theme(theme);
  iconURL = Achievement::ICON_DEFAULT_URL;
  iconLoader = std::make_shared<util::AssetLoader>();
  iconLoader->suppressError = true;
  // granted tests fSound before playing it, so a world without a soundLib still gets the window,
  // only silently.
  if (const auto& sounds = game::World::get_instance()->soundLib)
    fSound = sounds->get(SOUND_URL, false, assets::SoundType::URL);
}

AchievementWindow::~AchievementWindow() {
  iconLoader->removeEventListener(util::AssetLoader::LOAD_COMPLETE,
                                  Listener::method(this, &AchievementWindow::iconLoaded));
  dropGrantClient();
  dropLoginWindow();
  if (timer) {
    timer->stop();
    timer->removeEventListener("timer", Listener::method(this, &AchievementWindow::onTimer));
  }
}

// The background slices are built from the theme's colour, so they are remade with it. Labels and
// button take their colours when made, so a window already drawn shows the new theme after its
// next draw.
const UITheme::Palette& AchievementWindow::set_theme(const UITheme::Palette& value) {
  _theme = value;
  _bgColor9s = std::make_shared<NineSlice>(_theme[CLR_BG], 8, RADIUS);
  return _theme;
}

// The texts are stored as well as written to existing labels, because draw makes its labels from
// the stored ones. Only a boolean true in "icon" selects the achievement's own picture; a missing
// field or another type gives the default.
void AchievementWindow::takeRecord(const Dynamic& record) {
  titleText = record.field("label").asText();
  infoText = record.field("info").asText();
  if (infoLabel) infoLabel->set_text(infoText);
  if (titleLabel) titleLabel->set_text(titleText);
  const std::int32_t id = record.field("id").toInt();
  iconURL = record.field("icon").isBool() && record.field("icon").asBool() ? Achievement::achievementIconPath(id)
                                                                           : Achievement::ICON_DEFAULT_URL;
}

std::int32_t AchievementWindow::set_aid(std::int32_t value) {
  aid = value;
  Dynamic record;
  // The loop runs to the end, so with duplicate ids the last record wins. Without a match the
  // default record is used, with id 0 and the default icon, while aid keeps the value asked for.
  for (const auto& candidate : Achievement::achievements)
    if (candidate.isObject() && candidate.field("id").toInt() == aid) record = candidate;
  if (record.isNull()) {
    TRACE("no achievement data loaded for id:" + std::to_string(aid));
    record = Dynamic::record({{"id", 0}, {"icon", false}, {"info", DEFAULT_INFO}, {"label", DEFAULT_NAME}});
  }
  takeRecord(record);
  later(0.5, &AchievementWindow::loadIcon);
  return aid;
}

// Calls the method after the delay unless the window has gone by then, since only a weak pointer
// waits. The window must already be owned by a shared_ptr, so this cannot be used from the
// constructor.
void AchievementWindow::later(double seconds, void (AchievementWindow::*fn)()) {
  std::weak_ptr<AchievementWindow> self = std::static_pointer_cast<AchievementWindow>(shared_from_this());
  Tween::delayedCall(seconds, [self, fn] {
    if (auto window = self.lock()) ((*window).*fn)();
  });
}

void AchievementWindow::granted(const Dynamic& data) {
  // A grant that comes while the window is up, even while it fades out, is dropped and not queued;
  // the text on show stays as it was.
  if (_added) {
    TRACE("WARN: Achievement already displaying!");
    return;
  }
  if (fSound) fSound->play(false, sTrans, false, Dynamic::record({{"entity", Dynamic()}, {"node", Dynamic()}}));
  addEventListener(platform::events::MouseEvent::MOUSE_DOWN, Listener::method(this, &AchievementWindow::onMouseDown));
  // Remembered for onLogin, which sends the grant once the player has signed in.
  if (model::User::id < 1) pendingId = data.field("id").toInt();
  takeRecord(data);
  loadIcon();
  show();
  // Must follow show, which sets alpha to 1 and stops running tweens; set earlier, the fade in
  // would be undone.
  set_alpha(0);
  Tween::to(std::static_pointer_cast<AchievementWindow>(shared_from_this()), FADE_IN_SECONDS, {{"alpha", 1.0}});
  // Only the claim button of this draw counts: one left from an earlier draw says nothing now.
  if (!loginBtn || !loginBtn->get_visible()) {
    // Started after show, because show cancels any timer. With a claim button visible there is
    // none, so the window waits for the player.
    timer = std::make_shared<platform::app::Timer>(DISPLAY_MILLIS);
    timer->addEventListener("timer", Listener::method(this, &AchievementWindow::onTimer));
    timer->start();
  }
}

void AchievementWindow::onTimer(Event&) { fadeOut(); }

void AchievementWindow::cancelTimer() {
  if (!timer) return;
  timer->stop();
  timer->removeEventListener("timer", Listener::method(this, &AchievementWindow::onTimer));
  timer = nullptr;
}

void AchievementWindow::show() {
  cancelTimer();
  const bool wasAdded = _added;
  if (!_added) {
    const auto layer = interfaceLayer();
    // Without a layer _added stays false, so a later show tries again.
    if (!layer) {
      TRACE("AchievementWindow: no level to show on");
      return;
    }
    layer->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  }
  // A fade out still running would go on lowering alpha after the window is shown again.
  Tween::stop(std::static_pointer_cast<AchievementWindow>(shared_from_this()));
  set_alpha(1);
  set_visible(true);
  draw();
  // In the editor a newly added window fetches its icon here; elsewhere granted or the delayed
  // call of set_aid does it.
  if (RunState::isEditing() && !wasAdded) loadIcon();
  _added = true;
  // Comes after draw, which sets the gameWidthOuter that the default position is computed from.
  layout();
  TRACE("Added, alpha:" + platform::system::num::numberToString(get_alpha()));
}

void AchievementWindow::layout() {
  // Both coordinates must be set, or neither counts. At a gameWidthOuter of 400 the default is 9,
  // and as draw insets the panel by another 9, it appears 18 from the layer's corner.
  if (!xPos || !yPos) {
    const std::int32_t m = roundHalfUp(gameWidthOuter * 0.023);
    set_x(m);
    set_y(m);
  } else {
    set_x(*xPos);
    set_y(*yPos);
  }
}

void AchievementWindow::hide() {
  // The layer may hold the last reference: the window lives to the end of this call.
  const auto keep = shared_from_this();
  removeEventListener(platform::events::MouseEvent::MOUSE_DOWN,
                      Listener::method(this, &AchievementWindow::onMouseDown));
  if (_added) {
    const auto self = std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this());
    // The layer is looked up afresh, so it is asked whether it holds the window before removing
    // it.
    if (const auto layer = interfaceLayer(); layer && layer->contains(self)) layer->removeChild(self);
    _added = false;
  }
  if (loginWindow) loginWindow->hide();
  const auto world = game::World::get_instance();
  if (const auto stage = com::corvix::components::rootStage(*world)) stage->set_focus(world);
  cancelTimer();
}

void AchievementWindow::fadeOut() {
  // Stops the display timer first, so that it cannot start a second fade. _added stays true until
  // the fade ends and hide runs.
  cancelTimer();
  std::weak_ptr<AchievementWindow> self = std::static_pointer_cast<AchievementWindow>(shared_from_this());
  Tween::to(std::static_pointer_cast<AchievementWindow>(shared_from_this()), FADE_OUT_SECONDS, {{"alpha", 0.0}})
      .onComplete([self] {
        if (auto window = self.lock()) window->hide();
      });
}

void AchievementWindow::onMouseDown(Event&) {
  if (RunState::isEditing()) return;
  // The delay gives a click on the claim button time to open loginWindow. If one exists when the
  // check runs, the window stays; otherwise the press dismisses it.
  later(0.2, &AchievementWindow::maybeFadeOutAfterClick);
}

void AchievementWindow::maybeFadeOutAfterClick() {
  if (!loginWindow) fadeOut();
}

void AchievementWindow::draw() {
  needsRedraw = false;
  removeChildren();
  loginBtn = nullptr;
  loginShadow = nullptr;
  const auto world = game::World::get_instance();
  // The smallest side sets every measure below. At 400: w = 382, m = 9, p = 21, tw = 275, tx = 98
  // and h = 92.
  gameWidthOuter = std::min({static_cast<double>(world->get_viewWidth()), static_cast<double>(MAX_WIDTH),
                             static_cast<double>(world->get_viewHeight())});
  const std::int32_t w = roundHalfUp(gameWidthOuter * 0.954);
  const std::int32_t m = roundHalfUp(gameWidthOuter * 0.023);
  const std::int32_t p = roundHalfUp(w * 0.0552);
  const std::int32_t tw = roundHalfUp(w * 0.72);
  const std::int32_t tx = w - tw - m;
  const std::int32_t h = roundHalfUp(w * 0.24);

  const auto panel = std::make_shared<SlicedRect>(_bgColor9s);
  panel->addChildren(*this);
  panel->resize(w, h);
  panel->move(m, m);
  panel->tilemap->set_alpha(1);

  titleLabel = UITheme::makeLabel(titleText, p, _theme[CLR_TITLE], tw, p, false);
  addChild(titleLabel);
  titleLabel->set_x(m + tx);
  titleLabel->set_y(roundHalfUp(p / 4.0) + m);

  infoLabel = UITheme::makeLabel(infoText, p, _theme[CLR_TEXT], tw, roundHalfUp(h * 0.7), false);
  addChild(infoLabel);
  infoLabel->set_x(m + tx);
  infoLabel->set_y(p * 1.5 + m);
  infoLabel->set_wordWrap(true);

  // The bitmap outlives redraws, so a loaded picture is kept. Until one arrives a transparent 64 x
  // 64 image holds its place; iconData is already filled if the load finished before the first
  // draw.
  if (!icon) {
    if (!iconData) iconData = std::make_shared<platform::display::BitmapData>(64, 64, true, 0x00000000);
    icon = std::make_shared<platform::display::Bitmap>(iconData);
  }
  addChild(icon);
  icon->set_x(m);
  icon->set_y(m);
  // The icon is never larger than 64, and shrinks with panels lower than that.
  const double side = h < 64 ? h : 64;
  icon->set_width(side);
  icon->set_height(side);

  if (model::User::id < 1 || RunState::isEditing()) {
    loginShadow = std::make_shared<platform::display::Shape>();
    auto& g = loginShadow->get_graphics();
    platform::geom::Matrix box;
    // The quarter turn makes the gradient run downwards, from clear at the top to 60% black at the
    // bottom.
    box.createGradientBox(w, h, std::numbers::pi / 2, m, m);
    g.beginGradientFill(platform::display::GradientType::LINEAR, {0x000000, 0x000000}, {0.0, 0.6}, {0, 255}, box);
    g.drawRoundRect(m, m, w, h, 8, 8);
    g.endFill();
    // Added after panel, labels and icon so that it darkens them, and before the button so that
    // the button stays bright.
    addChild(loginShadow);

    const std::int32_t bw = roundHalfUp(w * 0.6);
    const std::int32_t bh = 2 * p;
    loginBtn = Button::create(bw, bh, _theme[CLR_HL], p, "Claim Achievements",
                              Listener::method(this, &AchievementWindow::loginClick));
    addChild(loginBtn);
    // Centres the button on the panel's bottom edge. With the sizes above bw = 229 and bh = 42, so
    // it starts at x = 85.5 and spans y = 80 to 122 around the edge at 101.
    loginBtn->set_y((m + h) - bh / 2.0);
    loginBtn->set_x(m + (w - bw) / 2.0);
  }
}

void AchievementWindow::loadIcon() {
  // Listened for here, not in the constructor: a listener needs its owner held by a shared pointer.
  iconLoader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &AchievementWindow::iconLoaded));
  // The URL is also the key under which iconLoaded looks the picture up.
  iconLoader->enqueue(iconURL, iconURL);
  iconLoader->load();
}

void AchievementWindow::iconLoaded(Event&) {
  if (iconLoader->hasBitmapData(iconURL)) {
    if (!icon) {
      TRACE("Achievement icon loaded, but no button yet...");
      iconData = iconLoader->getBitmapData(iconURL);
    } else {
      TRACE("** Achievement icon loaded, replace bitmap data...");
      icon->set_bitmapData(iconLoader->getBitmapData(iconURL));
    }
  } else {
    TRACE("Error! icon bitmapdata failed to load.");
  }
}

void AchievementWindow::loginClick(Event&) {
  // Detaches an earlier login window first, so that only the newest one can report a login or
  // cancel.
  dropLoginWindow();
  loginWindow = std::make_shared<LoginWindow>(_theme, LoginIntent::CollectAchievement, 0,
                                              icon ? icon->get_bitmapData() : nullptr);
  loginWindow->addEventListener(LoginWindow::LOGIN, Listener::method(this, &AchievementWindow::onLogin));
  loginWindow->addEventListener(LoginWindow::CANCEL, Listener::method(this, &AchievementWindow::onCancel));
  loginWindow->show();
  cancelTimer();
}

void AchievementWindow::dropLoginWindow() {
  if (!loginWindow) return;
  loginWindow->removeEventListener(LoginWindow::LOGIN, Listener::method(this, &AchievementWindow::onLogin));
  loginWindow->removeEventListener(LoginWindow::CANCEL, Listener::method(this, &AchievementWindow::onCancel));
  loginWindow = nullptr;
}

void AchievementWindow::onLogin(Event&) {
  if (loginBtn) loginBtn->set_visible(false);
  // pendingId was stored by granted while no user was signed in.
  grantAchievement(pendingId);
  dropLoginWindow();
}

void AchievementWindow::onCancel(Event&) {
  dropLoginWindow();
  fadeOut();
}

void AchievementWindow::grantAchievement(std::int32_t id) {
  // The client is reused until its answer, when grantDone drops it; the next grant then makes a
  // new one.
  if (!grantClient) {
    grantClient = std::make_shared<server::RESTClient>("achievement", game::World::get_instance()->id);
    grantClient->alwaysOnline = true;
    grantClient->addEventListener(server::RESTClientEvent::SUCCESS,
                                  Listener::method(this, &AchievementWindow::grantHandler));
    grantClient->addEventListener(server::RESTClientEvent::FAILURE,
                                  Listener::method(this, &AchievementWindow::grantFail));
    grantClient->verbose = true;
  }
  platform::net::URLVariables form;
  form.set("x", std::to_string(id));
  // The user id is read now, after the login. User 7 and achievement 42 give the text "7-42"
  // before encoding.
  form.set("z", platform::system::base64Encode(std::to_string(model::User::id) + "-" + std::to_string(id)));
  grantClient->invoke("grant", Dynamic(), server::PostData::fromUrlVars(std::move(form)));
}

void AchievementWindow::grantHandler(Event&) {
  TRACE("achievement granted OK");
  grantDone();
}

// A failure ends like a success: it is traced, the client is dropped and the window fades, with no
// retry.
void AchievementWindow::grantFail(Event&) {
  TRACE("ERROR! achievement grant pending failed.");
  grantDone();
}

void AchievementWindow::grantDone() {
  TRACE("reload complete, clean client");
  dropGrantClient();
  fadeOut();
}

void AchievementWindow::dropGrantClient() {
  if (!grantClient) return;
  grantClient->removeEventListener(server::RESTClientEvent::SUCCESS,
                                   Listener::method(this, &AchievementWindow::grantHandler));
  grantClient->removeEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, &AchievementWindow::grantFail));
  grantClient = nullptr;
}

}  // namespace ui::hud
