/*
 * Shows a sign-in form and a registration form, one at a time, and turns a good sign-in reply into
 * the run's signed-in user. build() creates both forms and hides the second; the switch texts only
 * swap which is visible. A successful registration copies its e-mail and password into the sign-in
 * form and calls login(), so new and returning users both pass through loginOK(). There the user
 * id and token are stored before LOGIN is sent, so listeners find them ready. Both kinds of
 * request share the one `client` member, which each attempt replaces.
 */
#include "editor/shell/AuthScreen.hpp"

#include <cmath>

#include "base/events/BuilderEvent.hpp"
#include "editor/edits/ShellEdits.hpp"
#include "editor/shell/ShellText.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

using com::corvix::components::InputText;
using com::corvix::components::Label;
using com::corvix::components::PushButton;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

namespace {

// The placeholder is the field's real text, not a separate hint, which is why blankText() has to
// compare and clear it.
std::shared_ptr<InputText> authField(const std::shared_ptr<VBox>& box, const std::string& placeholder) {
  auto field = InputText::create(box, 0, 0, placeholder);
  field->setSize(AuthScreen::FIELD_WIDTH, AuthScreen::FIELD_HEIGHT);
  return field;
}

// Serves the error lines as well: they are created empty and keep their place in the box until a
// message is set.
std::shared_ptr<Label> authLine(const std::shared_ptr<VBox>& box, const std::string& text, std::uint32_t color) {
  auto label = Label::create(box, 0, 0, text);
  if (const auto& tf = label->get_textField()) tf->set_textColor(color);
  return label;
}

// A clickable text in the theme's highlight colour.
std::shared_ptr<Label> authSwitch(const std::shared_ptr<VBox>& box, const std::string& text, Listener onClick) {
  // The mask keeps the lower 24 bits, the red, green and blue that a text colour consists of.
  auto label = authLine(box, text, static_cast<std::uint32_t>(Style::HIGHLIGHT1) & 0xFFFFFF);
  label->set_mouseEnabled(true);
  label->set_buttonMode(true);
  label->addEventListener(MouseEvent::CLICK, std::move(onClick));
  return label;
}

// A setting counts only if it is text and not the word "null"; a number or a missing value leaves
// the field's placeholder alone.
bool remembered(const Dynamic& value) { return !value.isNull() && value.asText() != "null" && value.isText(); }

}  // namespace

std::shared_ptr<AuthScreen> AuthScreen::create() {
  auto screen = std::make_shared<AuthScreen>();
  screen->build();
  return screen;
}

void AuthScreen::build() {
  set_name("authScreen");
  regForm = std::make_shared<platform::display::Sprite>();
  loginForm = std::make_shared<platform::display::Sprite>();

  const auto loginBox = VBox::create(loginForm, 0, 0);
  loginError = authLine(loginBox, "", ERROR_COLOR);
  loginEmail = authField(loginBox, "email");
  loginPass = authField(loginBox, "password");
  // Masked from the start, unlike the two password fields of the registration form, which stay
  // readable until blankText() masks them so that their placeholders can be read.
  loginPass->set_password(true);
  loginSubmit = PushButton::create(loginBox, 0, 0, "Log In", Listener::method(this, &AuthScreen::login));
  switchToReg = authSwitch(loginBox, "Register", Listener::method(this, &AuthScreen::showReg));

  // Read after the fields exist, since a remembered value replaces the placeholder in them.
  if (const Dynamic email = model::User::readSetting("email"); remembered(email)) loginEmail->set_text(email.asText());
  if (const Dynamic pass = model::User::readSetting("pass"); remembered(pass)) loginPass->set_text(pass.asText());

  const auto regBox = VBox::create(regForm, 0, 0);
  regError = authLine(regBox, "", ERROR_COLOR);
  regUser = authField(regBox, "username");
  regEmail = authField(regBox, "email");
  regPass = authField(regBox, "password");
  regConfirm = authField(regBox, "confirm password");
  regSubmit = PushButton::create(regBox, 0, 0, "Create Account", Listener::method(this, &AuthScreen::register_));
  switchToLogin = authSwitch(regBox, "Log In", Listener::method(this, &AuthScreen::showLogin));
  // Both forms stand at the same place, so one of them has to be hidden.
  regForm->set_visible(false);

  // Only the registration fields clear their placeholders; the password fields also on the keyboard's focus,
  // so a typed password is always masked.
  const struct {
    std::shared_ptr<InputText> field;
    const char* placeholder;
    bool masked;
  } blanks[] = {{regUser, "username", false},
                {regEmail, "email", false},
                {regPass, "password", true},
                {regConfirm, "confirm password", true}};
  for (const auto& b : blanks) {
    // The listener is stored on the field itself; a shared pointer in it would make the field keep
    // itself alive.
    const std::weak_ptr<InputText> field = b.field;
    const std::string placeholder = b.placeholder;
    const bool masked = b.masked;
    const Listener blank([field, placeholder, masked](Event&) {
      if (const auto f = field.lock()) blankText(*f, placeholder, masked);
    });
    b.field->addEventListener(MouseEvent::CLICK, blank);
    if (masked) b.field->get_textField()->addEventListener(platform::events::FocusEvent::FOCUS_IN, blank);
  }

  addChild(loginForm);
  addChild(regForm);
}

// Centres the screen on the target's size: a target 800 wide and a screen 200 wide give x 300.
// Cutting off the fraction keeps the text on whole pixels. Without a target the screen stays where
// it is.
void AuthScreen::updateLayout(const std::shared_ptr<platform::display::DisplayObject>& target) {
  if (!target) return;
  drawForms();
  set_x(std::trunc((target->get_width() - get_width()) / 2.0));
  set_y(std::trunc((target->get_height() - get_height()) / 2.0));
}

void AuthScreen::drawForms() {
  // Widgets size their faces and the boxes place them in the next redraw pass; measured before it, the screen
  // would be centred by the sizes they start with.
  using com::corvix::components::Component;
  const std::shared_ptr<Component> widgets[] = {loginError, loginEmail,  loginPass, loginSubmit, switchToReg, regError,
                                                regUser,    regEmail,    regPass,   regConfirm,  regSubmit,  switchToLogin};
  // The widgets are drawn before their boxes, because a box stacks its children by the sizes they
  // have at that moment.
  for (const auto& widget : widgets)
    if (widget) widget->drawNow();
  // One field of each form is enough to reach its box: loginEmail leads to the sign-in box and
  // regUser to the registration box.
  for (const auto& field : {loginEmail, regUser})
    if (const auto box = field ? std::dynamic_pointer_cast<Component>(field->get_parent()) : nullptr) box->drawNow();
}

// Only text equal to the placeholder is cleared, so a second click leaves typed text alone, while
// someone who really typed "username" loses it. Masking is set either way and is not undone here.
void AuthScreen::blankText(InputText& field, const std::string& placeholder, bool masked) {
  if (field.get_text() == placeholder) field.set_text("");
  if (masked) field.set_password(true);
}

// Only visibility changes: typed text and error lines are still there when the user switches back.
void AuthScreen::showReg() {
  loginForm->set_visible(false);
  regForm->set_visible(true);
}

void AuthScreen::showLogin() {
  loginForm->set_visible(true);
  regForm->set_visible(false);
}

// The trailing underscore is needed because `register` is a reserved word in C++. Differing
// passwords are caught before the button is disabled, so the user can correct them and press it
// again.
void AuthScreen::register_() {
  if (regPass->get_text() != regConfirm->get_text()) {
    regError->set_text("Passwords do not match");
    return;
  }
  // Blocks a second click while the request is under way; regFail() enables the button again.
  regSubmit->set_enabled(false);
  const auto self = std::static_pointer_cast<AuthScreen>(shared_from_this());
  client = edits::registrationRequest(edits::whileAlive(self, [](AuthScreen& s, server::RESTClientEvent&) { s.regOK(); }),
                                      edits::whileAlive(self, [](AuthScreen& s, server::RESTClientEvent& e) { s.regFail(e); }));
  // The e-mail may be remembered; the password is never handed to the store.
  model::User::writeSetting("email", regEmail->get_text());
  edits::registerUser(*client, regUser->get_text(), regEmail->get_text(), regPass->get_text(), regConfirm->get_text());
}

// Runs from the button and from regOK(), and in both cases reads the sign-in form's fields. The
// button stays disabled until loginFail().
void AuthScreen::login() {
  loginSubmit->set_enabled(false);
  const auto self = std::static_pointer_cast<AuthScreen>(shared_from_this());
  client = edits::signInRequest(edits::whileAlive(self, [](AuthScreen& s, server::RESTClientEvent& e) { s.loginOK(e); }),
                                edits::whileAlive(self, [](AuthScreen& s, server::RESTClientEvent&) { s.loginFail(); }));
  // Written before the reply is known, so the address is remembered even if the sign-in fails.
  model::User::writeSetting("email", loginEmail->get_text());
  edits::signIn(*client, loginEmail->get_text(), loginPass->get_text());
}

void AuthScreen::loginOK(server::RESTClientEvent& event) {
  const auto user = edits::signedInUser(event.response);
  if (!user) {
    // Nothing half-stored: a reply without the user's id or session token is no sign-in.
    TRACE("ERROR - the sign-in reply holds no user id and session token; not signed in");
    loginFail();
    return;
  }
  loginError->set_text("");
  model::User::id = user->id;
  const auto world = game::World::get_instance();
  // The token lives on the world's user, which is created here on the first sign-in; the id is a
  // static of the User class and needs no object.
  if (!world->user) world->user = std::make_shared<model::User>();
  world->user->authToken = user->token;
  TRACE("signed in as user " + std::to_string(user->id));
  const auto keep = shared_from_this();  // a "login" listener may let go of the screen
  dispatchEvent(std::make_shared<events::BuilderEvent>(LOGIN));
}

// Reached both from a failed request and from a reply without id or token, with the same message
// for either.
void AuthScreen::loginFail() {
  loginSubmit->set_enabled(true);
  loginError->set_text("Login attempt failed.");
}

void AuthScreen::regOK() {
  regError->set_text("");
  // login() takes its values from the sign-in form, so the new account's data has to be copied
  // there first.
  loginEmail->set_text(regEmail->get_text());
  loginPass->set_text(regPass->get_text());
  login();
}

void AuthScreen::regFail(server::RESTClientEvent& event) {
  regSubmit->set_enabled(true);
  // The general message is set first and stays unless the reply names fields with errors.
  regError->set_text("Register attempt failed.");
  // Each step that is missing or not an object gives a null value, so a reply of another shape
  // ends at the return below instead of failing.
  const Dynamic json = event.response.isObject() ? event.response.field("json") : Dynamic();
  const Dynamic errors = json.isObject() ? json.field("errors") : Dynamic();
  const auto fields = errors.asObject();
  if (!fields) return;
  // Each field replaces the line: the last one's first message stays.
  for (const auto& [name, messages] : fields->entries()) {
    // A field may hold a list of messages or a single one. For "email" with the list "is taken",
    // "is too long" the line reads "email is taken"; an empty list is turned into text as it is.
    const Dynamic first = messages.isList() && messages.length() > 0 ? messages.at(0) : messages;
    regError->set_text(shelltext::shown(Dynamic(name + " " + first.toText())));
  }
}
