/*
 * Holds one permission level and answers from it what the user may do. init sends the request, and
 * one of two handlers takes the outcome, dropping the client before it goes on. The three
 * questions compare the level with rising thresholds and answer false until a reply has been read.
 */
#include "core/Perms.hpp"

#include "base/Controller.hpp"
#include "base/RunState.hpp"
#include "game/World.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/Growl.hpp"

namespace core {

std::int32_t Perms::perms = -1;
bool Perms::initialized = false;
std::int32_t Perms::gid = 0;
std::shared_ptr<server::RESTClient> Perms::client;

namespace {
const platform::system::ResetRegistration resetOfPerms{"core::Perms", &Perms::reset};
}  // namespace

Perms::Perms() { TRACE("no reason to instantiate this"); }

void Perms::init(std::int32_t gameId) {
  gid = gameId;
  if (!platform::app::PageBridge::available()) {
    TRACE("No need to check perms on mobile");
    RunHooks::controller().permsLoaded();
    return;
  }
  if (client) client->cleanup();  // a reply for an earlier game must not decide this one
  client = std::make_shared<server::RESTClient>("game", gameId);
  client->addEventListener(server::RESTClientEvent::SUCCESS, platform::events::Listener(&Perms::onPermsReply));
  client->addEventListener(server::RESTClientEvent::FAILURE, platform::events::Listener(&Perms::onPermsFailed));
  // Held for the call: a packaged answer arrives inside invoke, and its handler drops the client.
  const auto request = client;
  request->invoke("perms");
}

void Perms::onPermsReply(platform::events::Event& event) {
  if (client) client->cleanup();
  // Dropped before the reply is handled: if permsLoaded led to another init, clearing the client
  // afterwards would drop the new request instead of the old one.
  client = nullptr;
  if (auto* reply = dynamic_cast<server::RESTClientEvent*>(&event)) handlePerms(*reply);
}

void Perms::onPermsFailed(platform::events::Event&) {
  if (client) client->cleanup();
  client = nullptr;
  // No answer is no right: start-up goes on and the game runs for play only.
  TRACE("ERROR: the permission request failed; no rights on game " + std::to_string(gid));
  RunHooks::controller().permsLoaded();
}

void Perms::handlePerms(server::RESTClientEvent& event) {
  if (event.response.isNull()) return;
  perms = event.response.field("perms").toInt();
  TRACE("perms initialized:" + std::to_string(perms));
  initialized = true;
  // Called last, so a question asked from inside permsLoaded already sees the new level.
  RunHooks::controller().permsLoaded();
}

bool Perms::get_canSave() {
  if (!initialized) return false;
  // Asking has a side effect: in build mode a level below 3 flashes the growl. Level 2 may edit
  // but not save, while level 3 may do both. Before a reply the answer is a plain false, without
  // the flash.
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
  gid = 0;
  if (client) client->cleanup();
  client = nullptr;
}

}  // namespace core
