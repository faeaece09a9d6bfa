#pragma once
// The signed-in user: the session token on the one user object, the rest in statics. The chosen
// skin is the one value kept between runs (local store "zembrix_settings").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
}

namespace model {

class User {
 public:
  static constexpr const char* SKIN_PROP = "skin";
  static constexpr const char* SETTINGS_SO_NAME = "zembrix_settings";

  static std::int32_t id;
  static std::string username;
  static std::string assetRoot;
  static std::int32_t last_client_version;
  static platform::Dynamic teams;  // list of team records; null after a reply without teams
  static std::string skin;

  // Reads the saved skin; does not apply it.
  User();

  // The session token: a secret, never traced, shown or stored by this class.
  std::optional<std::string> authToken;

  // Remembers another skin in the local store at once; does not apply it.
  static void selectSkin(const std::string& name);
  // Whether the signed-in user wrote the running game.
  static bool isAuthor();
  // The two-character bucket of a user id: "1" + the id below 10, else its first two digits;
  // "[error]" for none.
  static std::string assetKey(const platform::Dynamic& key);
  // "/" + assetRoot + "/users/" + bucket + "/user_" + userId + "/game_" + gameId + "/".
  static std::string assetPath(std::int32_t userId, std::int32_t gameId);
  // Asks the web API for the user's teams; the controller hears of it (teamsLoaded) once the reply (or a
  // failure) is in, before this returns when a packaged answer serves it.
  static void loadTeams();
  static void onTeamResponse(platform::events::Event& event);
  // No setting is stored: reading gives none, writing gives false.
  static platform::Dynamic readSetting(const std::string& key);
  static bool writeSetting(const std::string& key, const platform::Dynamic& value);

  // Back to the start values (tests).
  static void resetStatics();

 private:
  // Kept for the run, like the original's client that nothing released.
  static std::shared_ptr<server::RESTClient> teamsClient;
};

}  // namespace model
