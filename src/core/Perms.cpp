#include "core/Perms.hpp"

#include "app/RunState.hpp"
#include "game/World.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "ui/Growl.hpp"

namespace core {

std::int32_t Perms::perms = -1;
bool Perms::initialized = false;
std::function<void()> Perms::initCallback;
std::int32_t Perms::gid = 0;

namespace {
const platform::system::ResetRegistration resetOfPerms{"core::Perms", &Perms::reset};
}  // namespace

Perms::Perms() { TRACE("no reason to instantiate this"); }

void Perms::init(std::int32_t gameId, const std::function<void()>& callback) {
  gid = gameId;
  TRACE("No need to check perms on mobile");
  if (callback) callback();
}

void Perms::handlePerms(server::RESTClientEvent& event) {
  if (event.response.isNull()) return;
  perms = event.response.field("perms").toInt();
  TRACE("perms initialized:" + std::to_string(perms));
  initialized = true;
  if (initCallback) initCallback();
}

bool Perms::get_canSave() {
  if (!initialized) return false;
  if (perms < PERM_SAVE && RunState::mode == RunState::BUILD_MODE) {
    if (auto world = game::World::_instance; world && world->growl) world->growl->flash();
    TRACE("Cannot save, no permission");
  }
  return perms > 2;
}

bool Perms::get_canEdit() { return initialized && perms > 1; }

bool Perms::get_canPlay() { return initialized && perms > 0; }

void Perms::reset() {
  perms = -1;
  initialized = false;
  initCallback = nullptr;
  gid = 0;
}

}  // namespace core
