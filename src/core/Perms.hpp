#pragma once
// The user's permission level on the loaded game. No permission request is ever sent: init answers at
// once and the level stays unset, so every question answers false.
#include <cstdint>
#include <functional>

namespace server {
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
  static std::function<void()> initCallback;
  static std::int32_t gid;

  Perms();  // logs that there is no reason to make one

  // Records the game and calls the callback before it returns.
  static void init(std::int32_t gameId, const std::function<void()>& callback);
  // Reads a permission reply {"perms": level}.
  static void handlePerms(server::RESTClientEvent& event);

  static bool get_canSave();
  static bool get_canEdit();
  static bool get_canPlay();

  static void reset();  // back to unset (tests)
};

}  // namespace core
