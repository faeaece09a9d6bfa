#pragma once
// The shell's requests before and around editing: the token check and sign-in on "users", registration on
// "users.json", a page of published games and a game's delete on "game". The sign-in and registration forms go
// as POSTs of form fields; nothing of them, nor of their replies, reaches a trace line.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/edits/Request.hpp"

namespace edits {

// "users" / "get_id": the id of the user who owns the session token.
std::shared_ptr<Request> tokenCheckRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
void checkToken(Request& request);

// "users" / "sign_in.json" with user[email] and user[password].
std::shared_ptr<Request> signInRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
void signIn(Request& request, const std::string& email, const std::string& password);

// "users.json" with user[username], user[email], user[password] and user[password_confirm].
std::shared_ptr<Request> registrationRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
void registerUser(Request& request, const std::string& username, const std::string& email,
                  const std::string& password, const std::string& confirm);

// What a sign-in reply must hold to be one: the user's id and session token.
struct SignedIn {
  std::int32_t id = 0;
  std::string token;
};
// None for a reply without "user", its numeric "id" or its text "authentication_token".
std::optional<SignedIn> signedInUser(const platform::Dynamic& reply);
// A user id as a reply gives it: a number from 1 to the largest id; none for anything else (a text, 0, a
// negative number, one out of range).
std::optional<std::int32_t> userId(const platform::Dynamic& value);

// "game" / "play_games" from offset page × 9, the user's own games ("mine" "true") or everyone's.
std::shared_ptr<Request> gamesPageRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
void fetchGamesPage(Request& request, std::int32_t page, bool mine);

// "game" / "delete" of the id: each request is kept until its own reply, then let go; a failure shows the
// connection alert. `onSuccess` hears the reply while its owner wants it.
void deleteGame(std::int32_t gameId, ReplyHandler onSuccess);
// Deletes still waiting for their reply.
std::size_t pendingGameDeletes();

}  // namespace edits
