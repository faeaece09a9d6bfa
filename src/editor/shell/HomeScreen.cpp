#include "editor/shell/HomeScreen.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "editor/edits/ShellEdits.hpp"
#include "editor/shell/AuthScreen.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/HBox.hpp"

using platform::events::Event;
using platform::events::Listener;

namespace {

struct HomeIcon {
  const char* tag;
  const char* url;
};
constexpr HomeIcon kHomeIcons[] = {{"play", "/assets/icons/home/play.png"},
                                   {"mine", "/assets/icons/home/mine.png"},
                                   {"make", "/assets/icons/home/make.png"}};

}  // namespace

std::shared_ptr<HomeScreen> HomeScreen::create() {
  auto screen = std::make_shared<HomeScreen>();
  screen->build();
  return screen;
}

HomeScreen::HomeScreen() { set_name("homeScreen"); }

void HomeScreen::build() {
  loader = std::make_shared<util::AssetLoader>();
  for (const auto& icon : kHomeIcons) loader->enqueue(icon.url, icon.tag);
  loader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &HomeScreen::addButtons));
  state = STATE_AUTH;
  // The tip sprite is off the overlay on the home road, yet it follows the pointer over the row: hidden as the
  // screen goes, a tip of a button no longer there does not come up over the game.
  addEventListener(Event::REMOVED_FROM_STAGE, Listener([](Event&) {
    if (const auto& tip = ui::ToolTip::get_tip()) tip->set_visible(false);
  }));
  // Labels and fields take their final size when their fonts arrive, which on a slow machine can be after the
  // row or the form was placed: the screen is laid out again once either has another size.
  addEventListener(Event::ENTER_FRAME, Listener::method(this, &HomeScreen::relayoutIfResized));
  // Packaged icons complete inside load(): the row may exist before the check starts.
  const auto loading = loader;
  loading->load();
  checkLogin();
}

std::shared_ptr<ui::IconButton> HomeScreen::addButton(const char* label, const char* tag, const char* event,
                                                      const char* tip) {
  ui::IconButton::Picture picture;
  if (loader && loader->hasBitmapData(tag))
    picture = loader->getBitmapData(tag);
  else
    TRACE(std::string("ERROR - the home screen's icon \"") + tag + "\" did not load; its button shows the label only");
  std::weak_ptr<HomeScreen> self = std::static_pointer_cast<HomeScreen>(shared_from_this());
  const std::string type = event;
  auto button = ui::IconButton::create(hBox, picture, 0, 0, label, [self, type](Event&) {
    if (const auto s = self.lock()) s->dispatchEvent(std::make_shared<Event>(type));
  }, false);
  button->set_name(tag);
  button->setIconSize(ICON_SIZE, ICON_SIZE);
  ui::ToolTip::addTip(button, tip);
  return button;
}

void HomeScreen::addButtons() {
  if (hBox) return;  // the row is built once
  hBox = com::corvix::components::HBox::create(std::static_pointer_cast<HomeScreen>(shared_from_this()), 0, 0);
  hBox->set_visible(false);
  newBtn = addButton("New Game", "make", MAKE, "Create a new game");
  myBtn = addButton("My Games", "mine", MINE, "My game library");
  playBtn = addButton("Play Games", "play", PLAY, "Play games made by others");
  for (const auto& button : {newBtn, myBtn, playBtn}) {
    button->set_labelAlign(ui::IconButtonAlign::LabelBottom);
    button->labelOffset = 24;
    button->draw();
  }
  hBox->draw();
  if (authScreen) authScreen->set_visible(state == STATE_AUTH);
  updateLayout();
  if (state == STATE_MENU) showMenu();
}

void HomeScreen::showMenu() {
  state = STATE_MENU;
  if (authScreen) authScreen->set_visible(false);
  if (hBox) {
    hBox->set_visible(true);
    hBox->set_alpha(0);
  }
  updateLayout();
  platform::tween::Tween::to(hBox, FADE_SECONDS, {{"alpha", 1}});
}

void HomeScreen::showAuth() {
  state = STATE_AUTH;
  authScreen = AuthScreen::create();
  authScreen->addEventListener(AuthScreen::LOGIN, Listener::method(this, &HomeScreen::loginOK));
  addChild(authScreen);
  if (!hBox) authScreen->set_visible(false);
  // Scaled before it is placed: laid out at its unscaled size it would stay off-centre until a resize when the
  // row came first (packaged icons always do).
  authScreen->set_scaleX(AUTH_SCALE);
  authScreen->set_scaleY(AUTH_SCALE);
  updateLayout();
}

void HomeScreen::loginOK() {
  if (authScreen) authScreen->removeEventListener(AuthScreen::LOGIN, Listener::method(this, &HomeScreen::loginOK));
  showMenu();
}

std::array<double, 4> HomeScreen::sizes() const {
  return {hBox ? hBox->get_width() : 0, hBox ? hBox->get_height() : 0, authScreen ? authScreen->get_width() : 0,
          authScreen ? authScreen->get_height() : 0};
}

void HomeScreen::relayoutIfResized() {
  if (sizes() != laidOutBy_) updateLayout();
}

void HomeScreen::updateLayout() {
  if (authScreen) authScreen->updateLayout(hBox);
  laidOutBy_ = sizes();
  if (!hBox) return;
  set_x(std::trunc((RunState::WIDTH - hBox->get_width()) / 2.0) - 24);
  set_y(std::trunc((RunState::HEIGHT - hBox->get_height()) / 2.0) + 12);
}

void HomeScreen::checkLogin() {
  const auto self = std::static_pointer_cast<HomeScreen>(shared_from_this());
  checkLoginClient = edits::tokenCheckRequest(
      edits::whileAlive(self, [](HomeScreen& s, server::RESTClientEvent& e) { s.checkLoginOK(e); }),
      edits::whileAlive(self, [](HomeScreen& s, server::RESTClientEvent&) { s.checkLoginFailed(); }));
  const auto request = checkLoginClient;
  edits::checkToken(*request);
}

void HomeScreen::checkLoginOK(server::RESTClientEvent& event) {
  if (edits::userId(event.response)) {
    showMenu();
  } else {
    TRACE("the session token is not valid (the check gave no user id): sign in");
    showAuth();
  }
  cleanClient();
}

void HomeScreen::checkLoginFailed() {
  TRACE("the session token could not be checked: sign in");
  showAuth();
  cleanClient();
}

// The request unhooks and cleans up its client as it goes.
void HomeScreen::cleanClient() { checkLoginClient = nullptr; }
