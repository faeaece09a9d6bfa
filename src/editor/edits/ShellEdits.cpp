/*
 * Builds the requests for signing in, registering and managing games, and reads user ids and
 * sign-in replies. Except for a game's delete, the caller creates a request, keeps it and passes
 * it to the function that sends it, so one request can send again. A delete is created, kept in a
 * list shared across this file and sent in one call, and its reply takes it off the list.
 */
#include "editor/edits/ShellEdits.hpp"

#include <vector>

#include "platform/net/URLVariables.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "server/PostData.hpp"
#include "server/RESTClientEvent.hpp"

namespace edits {

using platform::Dynamic;

namespace {

constexpr std::int32_t kGamesPerPage = 9;

// Deletes sent and not yet answered; each reply lets its own request go.
Unanswered unansweredDeletes;

// The reset lets waiting deletes go, so their late replies run no handler.
const platform::system::ResetRegistration resetOfShellEdits{"edits::ShellEdits", [] { unansweredDeletes.clear(); }};

// The sign-in's replies carry the session: they are not traced at all, masked or not.
std::shared_ptr<Request> quietRequest(std::shared_ptr<Request> request) {
  request->client().verbose = false;
  return request;
}

void postForm(Request& request, const std::string& action, platform::net::URLVariables form) {
  request.send(action, Dynamic(), server::PostData::fromUrlVars(std::move(form)));
}

}  // namespace

std::shared_ptr<Request> tokenCheckRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return quietRequest(Request::create("users", 0, {}, std::move(onSuccess), std::move(onFailure)));
}

void checkToken(Request& request) { request.send("get_id"); }

std::shared_ptr<Request> signInRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return quietRequest(Request::create("users", 0, {}, std::move(onSuccess), std::move(onFailure)));
}

void signIn(Request& request, const std::string& email, const std::string& password) {
  platform::net::URLVariables form;
  form.set("user[email]", email);
  form.set("user[password]", password);
  postForm(request, "sign_in.json", std::move(form));
}

std::shared_ptr<Request> registrationRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return quietRequest(Request::create("users.json", 0, {}, std::move(onSuccess), std::move(onFailure)));
}

void registerUser(Request& request, const std::string& username, const std::string& email,
                  const std::string& password, const std::string& confirm) {
  platform::net::URLVariables form;
  form.set("user[username]", username);
  form.set("user[email]", email);
  form.set("user[password]", password);
  form.set("user[password_confirm]", confirm);
  postForm(request, "", std::move(form));
}

std::optional<SignedIn> signedInUser(const Dynamic& reply) {
  // A reply that is no object becomes an empty value here and fails the next check, so its fields
  // are not asked for.
  const Dynamic user = reply.isObject() ? reply.field("user") : Dynamic();
  if (!user.isObject()) return std::nullopt;
  const auto id = userId(user.field("id"));
  const Dynamic token = user.field("authentication_token");
  if (!id || !token.isText() || token.asText().empty()) return std::nullopt;
  return SignedIn{*id, token.asText()};
}

std::optional<std::int32_t> userId(const Dynamic& value) {
  if (!value.isNumber()) return std::nullopt;
  const double v = value.toNumber();
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
  // bounds come before the conversion, so 2147483648 is refused rather than squeezed into 32 bits.
  if (!(v >= 1 && v <= 2147483647.0)) return std::nullopt;
  return platform::system::num::toInt(v);
}

std::shared_ptr<Request> gamesPageRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create("game", 0, {}, std::move(onSuccess), std::move(onFailure));
}

void fetchGamesPage(Request& request, std::int32_t page, bool mine) {
  // Counted in games, not pages: page 2 asks from 18. Multiplying as unsigned makes a huge page
  // wrap instead of overflowing a signed integer, which would be undefined.
  const Dynamic offset(static_cast<std::int32_t>(static_cast<std::uint32_t>(page) * kGamesPerPage));
  request.send("play_games", mine ? Dynamic::record({{"mine", "true"}, {"page", offset}})
                                  : Dynamic::record({{"page", offset}}));
}

void deleteGame(std::int32_t gameId, ReplyHandler onSuccess) {
  auto request = Request::create("game", 0, {"Unable to delete the game", "Unable to delete the game"},
                                 unansweredDeletes.releasing(std::move(onSuccess)), unansweredDeletes.releasing(nullptr));
  // Kept before the send: a reply arriving inside `send` releases its request, and keeping it
  // afterwards would leave an answered delete in the list and in `pendingGameDeletes`.
  unansweredDeletes.keep(request);
  request->send("delete", Dynamic::record({{"id", gameId}}));
}

std::size_t pendingGameDeletes() { return unansweredDeletes.size(); }

}  // namespace edits
