/*
 * Keeps the signed-in user's details in statics shared by the whole program, with the skin also
 * saved in a local store. Constructing a user replaces the current skin with the saved one, if
 * any. Asset paths are built from the static root, and the team list is filled by a web request
 * whose reply arrives through an event handler.
 */
#include "model/User.hpp"

#include "base/Limits.hpp"
#include "base/Controller.hpp"
#include "game/World.hpp"
#include "platform/events/Listener.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"

namespace model {

using platform::Dynamic;

std::int32_t User::id = 0;
std::string User::username;
std::string User::assetRoot;
std::int32_t User::last_client_version = -1;
Dynamic User::teams = Dynamic::list();
std::string User::skin = "zembrix";
std::shared_ptr<server::RESTClient> User::teamsClient;

namespace {
const platform::system::ResetRegistration resetOfUser{"model::User", &User::resetStatics};

// Can give null, which both callers check; the size cap comes from the shared limits.
std::shared_ptr<platform::storage::SharedObject> settingsStore() {
  return platform::storage::SharedObject::getLocal(
      User::SETTINGS_SO_NAME, {core::limits::STORE_BYTES.name, core::limits::STORE_BYTES.max});
}
}  // namespace

User::User() {
  const auto store = settingsStore();
  const Dynamic saved = store ? store->get_data().field(SKIN_PROP) : Dynamic();
  if (!saved.isNull()) {
    skin = saved.toText();
    TRACE("Saved skin found:" + skin);
  }
  TRACE("User skin:" + skin);
}

void User::selectSkin(const std::string& name) {
  // An unchanged name returns before the store is opened, so picking the default skin on a first
  // run writes nothing.
  if (name == skin) return;
  skin = name;
  const auto store = settingsStore();
  // Without a store the new skin still holds for this run.
  if (!store) return;
  store->get_data().setField(SKIN_PROP, name);
  store->save();
}

bool User::isAuthor() {
  // No world yet means no game loaded: author 0, as a new world would say.
  const auto& world = game::World::_instance;
  return (world ? world->authorId : 0) == id;
}

std::string User::assetKey(const Dynamic& key) {
  TRACE("get assetKey for:" + key.toText());
  if (key.isNull()) {
    TRACE("ERROR! null key in asset path!");
    return "[error]";
  }
  const std::string text = key.toText();
  // One digit gets a leading 1, so user 7 shares bucket 17 with users 17 and 170; user 1234 goes
  // to 12.
  if (text.size() < 2) return "1" + text;
  TRACE("final assetKey key:" + text);
  return text.substr(0, 2);
}

std::string User::assetPath(std::int32_t userId, std::int32_t gameId) {
  // With assetRoot "data", user 7 and game 3 give "/data/users/17/user_7/game_3/".
  return "/" + assetRoot + "/users/" + assetKey(Dynamic(userId)) + "/user_" + std::to_string(userId) + "/game_" +
         std::to_string(gameId) + "/";
}

void User::loadTeams() {
  TRACE("load dev teams for user:" + std::to_string(id));
  teamsClient = std::make_shared<server::RESTClient>("dev_teams");
  teamsClient->verbose = true;
  const platform::events::Listener listener(&User::onTeamResponse);
  // Both listeners must be in place before invoke, which may deliver the reply before it returns.
  teamsClient->addEventListener(server::RESTClientEvent::SUCCESS, listener);
  teamsClient->addEventListener(server::RESTClientEvent::FAILURE, listener);
  teamsClient->invoke("mine");
}

void User::onTeamResponse(platform::events::Event& event) {
  const auto* result = dynamic_cast<server::RESTClientEvent*>(&event);
  // Another kind of event or a null response leaves the old teams in place and the controller
  // untold.
  if (!result || result->response.isNull()) return;
  teams = result->response.field("teams");
  TRACE("dev teams loaded:" + teams.toText());
  // Comes after the assignment, so the controller finds the new list.
  RunHooks::controller().teamsLoaded();
}

Dynamic User::readSetting(const std::string& key) {
  TRACE("read setting:" + key);
  return Dynamic();
}

bool User::writeSetting(const std::string& key, const Dynamic&) {
  TRACE("write setting:" + key);
  return false;
}

// Leaves the local store alone, so the next User constructed picks up a saved skin again.
void User::resetStatics() {
  id = 0;
  username.clear();
  assetRoot.clear();
  last_client_version = -1;
  teams = Dynamic::list();
  skin = "zembrix";
  teamsClient.reset();
}

}  // namespace model
