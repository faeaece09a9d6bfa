#pragma once
// The user's permission level on the loaded game. Without a host page no permission request is sent: init
// answers at once and the level stays unset, so every question answers false. A run hosted by a page asks
// the web API for the level.
#include <cstdint>
#include <memory>

namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
class RESTClientEvent;
}

namespace core {

class Perms {
 public:
  static constexpr std::int32_t PERM_NONE = 0;
  static constexpr std::int32_t PERM_PLAY = 1;
  static constexpr std::int32_t PERM_EDIT = 2;
  static constexpr std::int32_t PERM_SAVE = 3;

  static std::int32_t perms;  // -1 until a reply sets it
  static bool initialized;
  static std::int32_t gid;
  static std::shared_ptr<server::RESTClient> client;  // the permission request in flight

  Perms();  // logs that there is no reason to make one

  // Records the game. Without a host page it tells the controller (permsLoaded) before it returns; with one
  // it asks the web API (game/perms/{id}) and the reply reaches handlePerms, which tells it.
  static void init(std::int32_t gameId);
  // Reads a permission reply {"perms": level}.
  static void handlePerms(server::RESTClientEvent& event);

  static bool get_canSave();
  static bool get_canEdit();
  static bool get_canPlay();

  static void reset();  // back to unset (tests)

 private:
  static void onPermsReply(platform::events::Event& event);
  static void onPermsFailed(platform::events::Event& event);
};

}  // namespace core
