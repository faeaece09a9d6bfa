/*
 * Builds the sign-in and registration form, shows it over a dimming overlay, and carries the typed
 * fields to the user service and the answer back into the game's user record. draw() rebuilds the
 * children for the current mode, so the field and button pointers change with each draw. A submit
 * goes through login() or register_() to send(), which attaches the handlers that the reply calls.
 * A finished registration runs login() on the same fields, so a user is stored only in loginOK().
 */
#include "hud/LoginWindow.hpp"

#include <algorithm>
#include <cmath>

#include "game/Level.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/Button.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui::hud {

using com::corvix::components::NineSlice;
using com::corvix::components::SlicedRect;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::text::TextField;

namespace {

// Cuts toward zero: 249.4 becomes 249 and -2.6 becomes -2, where roundHalfUp() gives -3. The value
// must fit 32 bits, as the cast is undefined beyond that.
std::int32_t loginWhole(double x) { return static_cast<std::int32_t>(std::trunc(x)); }

// Each word is both a new field's starting text and what blankText() and unblankText() compare
// against, so all of them must use the same constant.
constexpr const char* EMAIL = "Email";
constexpr const char* USERNAME = "Username";
constexpr const char* PASSWORD = "Password";


// A reply's "user" with the three fields a sign-in stores; none when any is missing, or when the name or the
// token is not a text with something in it (a number there would sign in a user with no name or token).
Dynamic signedInUser(const Dynamic& reply) {
  const Dynamic user = reply.isObject() ? reply.field("user") : Dynamic();
  if (!user.isObject()) return Dynamic();
  struct Stored {
    const char* name;
    bool text;
  };
  // The id need only be present, while the two texts must also be non-empty: id 7 with an empty
  // username gives no user at all.
  for (const auto& [name, text] : {Stored{"id", false}, Stored{"username", true}, Stored{"authentication_token", true}}) {
    const Dynamic field = user.field(name);
    if (field.isNull() || (text && (!field.isText() || field.asText().empty()))) return Dynamic();
  }
  return user;
}

}  // namespace

std::shared_ptr<platform::display::Sprite> interfaceLayer() {
  const auto& level = game::World::get_instance()->get_level();
  return level ? level->uiLayer : nullptr;
}

// Adding to the layer waits for show(), because shared_from_this() needs an owning shared_ptr,
// which does not exist during construction. The theme is set here since draw() needs its
// backgrounds.
LoginWindow::LoginWindow(const UITheme::Palette& theme, LoginIntent intent, std::int32_t score,
                         std::shared_ptr<platform::display::BitmapData> iconData)
    : score(score), iconData(std::move(iconData)) {
  set_theme(theme);
  this->intent = intent;
  overlay = std::make_shared<platform::display::Shape>();
}

LoginWindow::~LoginWindow() { dropClientListeners(); }

const UITheme::Palette& LoginWindow::set_theme(const UITheme::Palette& value) {
  _theme = value;
  _bgColorWindow = std::make_shared<NineSlice>(_theme[CLR_BG_WIN], 8, RADIUS);
  _bgColorElement = std::make_shared<NineSlice>(_theme[CLR_BG_ELEMENT], 8, RADIUS);
  return _theme;
}

void LoginWindow::show() {
  if (!_added) {
    const auto layer = interfaceLayer();
    // _added stays false on this path, so a later show() tries again once there is a level.
    if (!layer) {
      TRACE("LoginWindow: no level to show on");
      return;
    }
    const auto world = game::World::get_instance();
    layer->addChild(overlay);
    auto& g = overlay->get_graphics();
    g.clear();
    g.beginFill(0x000000, 1);
    g.drawRect(0, 0, 32, 32);
    overlay->set_width(world->get_viewWidth());
    overlay->set_height(world->get_viewHeight());
    overlay->set_alpha(0.5);
    layer->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
    _added = true;
    // The window joins the layer before draw() runs, because makeEditable() looks up the stage
    // from this window. _lastGameWidth starts at 0, so the first show draws; a later one at the
    // same width keeps the fields and their text.
    if (_lastGameWidth != world->get_viewWidth()) draw();
  }
  center();
}

void LoginWindow::hide() {
  // The layer may hold the last reference: the window lives to the end of this call.
  const auto self = std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this());
  if (_added) {
    // If the level changed since show(), the current layer may not hold these two, hence the
    // contains() tests; _added is cleared either way.
    if (const auto layer = interfaceLayer()) {
      if (layer->contains(overlay)) layer->removeChild(overlay);
      if (layer->contains(self)) layer->removeChild(self);
    }
    _added = false;
  }
  const auto world = game::World::get_instance();
  if (const auto stage = com::corvix::components::rootStage(*world)) stage->set_focus(world);
}

void LoginWindow::center() {
  const auto world = game::World::get_instance();
  set_x(loginWhole((world->get_viewWidth() - windowW) / 2.0));
  set_y(loginWhole((world->get_viewHeight() - windowH) / 2.0));
}

void LoginWindow::draw() {
  const auto world = game::World::get_instance();
  const std::int32_t viewW = world->get_viewWidth();
  const std::int32_t viewH = world->get_viewHeight();
  const bool registering = mode == WindowMode::Register;
  _lastGameWidth = viewW;
  removeChildren();

  windowW = loginWhole(std::min(viewW - 10, MAX_WIDTH));
  windowH = loginWhole(windowW * (registering ? 1.33 : 1.16));
  // When the view is too low, the height leads and the width follows from it. In a view of 800 by
  // 300, a log-in window starts 300 wide and about 348 high, then becomes 290 high and 249 wide
  // (290 * 0.86 = 249.4, cut).
  if (windowH + 10 > viewH) {
    windowH = viewH - 10;
    windowW = loginWhole(windowH * (registering ? 0.75 : 0.86));
  }
  const std::int32_t W = windowW, H = windowH;
  // Font size, a small upward shift for labels, and the gap between parts. At W = 249, 0.06 * W is
  // 14.94, so f rounds to 15 while g is cut to 14.
  const std::int32_t f = roundHalfUp(0.06 * W);
  const std::int32_t n = roundHalfUp(0.16 * f);
  const std::int32_t g = loginWhole(0.06 * W);

  const auto background = std::make_shared<SlicedRect>(_bgColorWindow);
  background->addChildren(*this);
  background->resize(W, H);

  std::string title = registering ? "Sign up" : "Log in";
  title += intent == LoginIntent::SubmitScore ? " to submit your score" : " to claim achievement";
  header = UITheme::makeLabel(title, f, _theme[CLR_TEXT_WIN], W, f, true);
  addChild(header);
  header->set_y(g - n);
  std::int32_t y = loginWhole(0.16 * W);

  // At W = 300 the score box is 138 by 72. The same bh is reserved when an icon is shown instead,
  // so the fields start at the same y for either intent.
  const std::int32_t bw = roundHalfUp(0.46 * W);
  const std::int32_t bh = roundHalfUp(0.52 * bw);
  if (intent == LoginIntent::SubmitScore) {
    const std::int32_t bx = loginWhole((W - bw) * 0.5);
    const auto box = std::make_shared<SlicedRect>(_bgColorElement);
    box->addChildren(*this);
    box->resize(bw, bh);
    box->move(bx, y);
    const std::string digits = std::to_string(score);
    // More than four characters shrink the font to keep the text about as wide as four: 123456
    // gives k = 4/6 and size 27 instead of 40. A minus sign counts too.
    const double k = digits.size() > 4 ? 4.0 / static_cast<double>(digits.size()) : 1.0;
    const auto scoreLabel = UITheme::makeLabel(digits, roundHalfUp(40 * k), _theme[CLR_HL], bw, bh, true);
    addChild(scoreLabel);
    scoreLabel->set_x(bx);
    scoreLabel->set_y(y + roundHalfUp((bh - 40 * k) / 2) - roundHalfUp(0.1 * bh));
  } else {
    const auto icon = std::make_shared<platform::display::Bitmap>(iconData);
    const std::int32_t size = bh < 64 ? bh : 64;
    icon->set_width(size);
    icon->set_height(size);
    addChild(icon);
    icon->set_x(loginWhole((W - size) / 2.0));
    icon->set_y(y);
  }

  y = bh + g + y;
  const std::int32_t iw = loginWhole(0.85 * W);
  const std::int32_t ih = loginWhole(0.12 * W);
  const std::int32_t ix = loginWhole((W - iw) / 2.0);
  // Log-in mode makes no username field, so the pointer is cleared to keep one from an earlier
  // registration draw from being used.
  unameInput = nullptr;
  // Adds one boxed field at y, then moves y down by ih + g, so the order of calls is the order on
  // screen. At W = 300 one step is 36 + 18 = 54.
  auto row = [&](const char* placeholder, std::int32_t fieldH) {
    const auto box = std::make_shared<SlicedRect>(_bgColorElement);
    box->addChildren(*this);
    box->resize(iw, ih);
    box->move(ix, y);
    auto field = UITheme::makeLabel(placeholder, f, _theme[CLR_TEXT_WIN], iw - 2 * g, fieldH, false);
    makeEditable(field);
    addChild(field);
    field->set_x(ix + g);
    field->set_y(roundHalfUp(0.1 * ih + y));
    y = ih + g + y;
    return field;
  };
  emailInput = row(EMAIL, roundHalfUp(1.6 * f));
  if (registering) unameInput = row(USERNAME, roundHalfUp(1.6 * f));
  passInput = row(PASSWORD, f);
  passInput->set_displayAsPassword(true);

  const auto prompt =
      UITheme::makeLabel(registering ? "Have an account?" : "No Zembrix account?", f, _theme[CLR_TEXT_WIN], W, f, false);
  addChild(prompt);
  prompt->set_x(ix);
  prompt->set_y(y - n);

  // This label names the mode a click leads to, while the submit button's names the action of the
  // current mode.
  const auto toggle = Button::create(loginWhole(0.25 * W), f, _theme[CLR_BG_WIN], f, registering ? "Log In" : "Sign Up",
                                     Listener::method(this, &LoginWindow::toggleLoginClick));
  toggle->set_labelColor(_theme[CLR_HL]);
  addChild(toggle);
  toggle->set_x(loginWhole(0.69 * W));
  toggle->set_y(y);

  const std::int32_t bb = loginWhole(0.154 * W);
  const std::int32_t bwid = loginWhole(0.4 * W);
  submitBtn = Button::create(bwid, bb, _theme[CLR_HL], f, registering ? "Sign Up!" : "Log In",
                             Listener::method(this, &LoginWindow::submitClicked));
  addChild(submitBtn);
  submitBtn->set_x(ix);
  submitBtn->set_y(H - g - bb);
  const auto cancel =
      Button::create(bwid, bb, _theme[CLR_BG_ELEMENT], f, "Cancel", Listener::method(this, &LoginWindow::cancelClick));
  addChild(cancel);
  cancel->set_x(W - ix - bwid);
  cancel->set_y(H - g - bb);
}

void LoginWindow::makeEditable(const std::shared_ptr<TextField>& tf) {
  tf->set_selectable(true);
  tf->set_type(platform::text::TextFieldType::INPUT);
  tf->set_border(true);
  // The mask keeps the 24 colour bits and drops the top byte: 0xFF112233 becomes 0x112233.
  tf->set_borderColor(static_cast<std::uint32_t>(_theme[CLR_BG_ELEMENT]) & 0xFFFFFF);
  tf->setStageReference(com::corvix::components::rootStage(*this));
  tf->addEventListener(platform::events::FocusEvent::FOCUS_IN, Listener::method(this, &LoginWindow::onFocus));
  tf->addEventListener(platform::events::FocusEvent::FOCUS_OUT, Listener::method(this, &LoginWindow::onBlur));
  tf->set_mouseEnabled(true);
  tf->set_alpha(0.5);
}

void LoginWindow::onFocus(Event& event) {
  auto* tf = dynamic_cast<TextField*>(event.get_target().get());
  if (!tf) return;
  tf->set_alpha(1);
  blankText(*tf);
}

void LoginWindow::onBlur(Event& event) {
  auto* tf = dynamic_cast<TextField*>(event.get_target().get());
  if (!tf) return;
  tf->set_alpha(0.5);
  unblankText(*tf);
}

// Fields are told apart by address, so "Email" typed as a username is not blanked. A null
// unameInput matches nothing, as tf is a real object.
void LoginWindow::blankText(TextField& tf) {
  const std::pair<TextField*, const char*> fields[] = {
      {emailInput.get(), EMAIL}, {unameInput.get(), USERNAME}, {passInput.get(), PASSWORD}};
  for (const auto& [field, placeholder] : fields)
    if (field == &tf && tf.get_text() == placeholder) tf.set_text("");
}

void LoginWindow::unblankText(TextField& tf) {
  const std::pair<TextField*, const char*> fields[] = {
      {emailInput.get(), EMAIL}, {unameInput.get(), USERNAME}, {passInput.get(), PASSWORD}};
  for (const auto& [field, placeholder] : fields)
    if (field == &tf && tf.get_text().empty()) tf.set_text(placeholder);
}

void LoginWindow::toggleLoginClick(Event&) {
  TRACE("toggle login mode");
  // The mode changes before draw(), which reads it; center() follows because the two modes have
  // different height ratios, 1.16 and 1.33.
  mode = mode == WindowMode::LogIn ? WindowMode::Register : WindowMode::LogIn;
  draw();
  center();
}

void LoginWindow::cancelClick(Event&) {
  const auto keep = shared_from_this();  // a "cancel" listener may let go of the window
  dispatchEvent(std::make_shared<Event>(CANCEL));
  hide();
}

void LoginWindow::submitClicked(Event&) {
  if (mode == WindowMode::LogIn)
    login();
  else
    register_();
}

void LoginWindow::send(const std::string& controller, const std::string& action, void (LoginWindow::*ok)(Event&),
                       void (LoginWindow::*fail)(Event&), platform::net::URLVariables form) {
  // Detaching from the earlier client first means a late reply to its request no longer reaches
  // this window.
  dropClientListeners();
  client = std::make_shared<server::RESTClient>(controller);
  client->verbose = true;
  client->alwaysOnline = true;
  // Both handlers are remembered because removal must name the same methods that were added.
  // Listening starts before invoke(), so a result delivered during that call is not missed.
  okHandler_ = ok;
  failHandler_ = fail;
  client->addEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, ok));
  client->addEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, fail));
  client->invoke(action, Dynamic(), server::PostData::fromUrlVars(std::move(form)));
}

// A null okHandler_ means nothing is attached. The two pointers are set and cleared together, so
// calling this repeatedly is harmless.
void LoginWindow::dropClientListeners() {
  if (!client || !okHandler_) return;
  client->removeEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, okHandler_));
  client->removeEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, failHandler_));
  okHandler_ = failHandler_ = nullptr;
}

// Runs on a submit and again from regOK(). The button stays disabled while the request is out, and
// loginFail() enables it again. Without a first draw() the absent fields count as empty texts.
void LoginWindow::login() {
  if (submitBtn) submitBtn->set_enabled(false);
  platform::net::URLVariables form;
  form.set("user[email]", emailInput ? emailInput->get_text() : std::string());
  form.set("user[password]", passInput ? passInput->get_text() : std::string());
  send("users", "sign_in.json", &LoginWindow::loginOK, &LoginWindow::loginFail, std::move(form));
}

void LoginWindow::register_() {
  if (submitBtn) submitBtn->set_enabled(false);
  const std::string password = passInput ? passInput->get_text() : std::string();
  platform::net::URLVariables form;
  form.set("user[username]", unameInput ? unameInput->get_text() : std::string());
  form.set("user[email]", emailInput ? emailInput->get_text() : std::string());
  form.set("user[password]", password);
  form.set("user[password_confirmation]", password);
  send("users.json", "", &LoginWindow::regOK, &LoginWindow::regFail, std::move(form));
}

void LoginWindow::loginOK(Event& event) {
  const Dynamic user = signedInUser(static_cast<server::RESTClientEvent&>(event).response);
  if (user.isNull()) {
    // Nothing half-stored: a reply without the user's id, name or token is a failed sign-in.
    TRACE("Login reply without user id, name or token");
    loginFail(event);
    return;
  }
  TRACE("Login OK. user" + std::to_string(user.field("id").toInt()));
  // The id and name are static members, while the token sits in the world's user object, which is
  // created only if absent and otherwise kept.
  model::User::id = user.field("id").toInt();
  model::User::username = user.field("username").asText();
  const auto world = game::World::get_instance();
  if (!world->user) world->user = std::make_shared<model::User>();
  world->user->authToken = user.field("authentication_token").asText();
  dropClientListeners();
  // The user is stored in full before LOGIN goes out, so its listeners can already read the id,
  // name and token.
  dispatchEvent(std::make_shared<Event>(LOGIN));
  hide();
}

// Also the path for a success reply that loginOK() cannot use. The typed texts stay, so the player
// can correct them and submit again.
void LoginWindow::loginFail(Event&) {
  TRACE("Login Failed.");
  if (submitBtn) submitBtn->set_enabled(true);
  showError("Login Failed");
  dropClientListeners();
}

// The reply only feeds the trace, which shows "?" when it has no user object. The new account is
// then signed in by a second request built from the fields still on screen.
void LoginWindow::regOK(Event& event) {
  const Dynamic reply = static_cast<server::RESTClientEvent&>(event).response;
  const Dynamic user = reply.isObject() ? reply.field("user") : Dynamic();
  TRACE("Register OK. user" + (user.isObject() ? std::to_string(user.field("id").toInt()) : std::string("?")));
  dropClientListeners();
  login();
}

void LoginWindow::regFail(Event&) {
  TRACE("Registration Failed.");
  if (submitBtn) submitBtn->set_enabled(true);
  showError("Registration Failed");
  dropClientListeners();
}

void LoginWindow::showError(const std::string& text) {
  // There is no title to write to until draw() has run once.
  if (!header) return;
  header->set_textColor(static_cast<std::uint32_t>(_theme[CLR_HL]) & 0xFFFFFF);
  header->set_text(text);
}

}  // namespace ui::hud
