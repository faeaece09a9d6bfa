/*
 * Implements a facade whose service operations do no more than set one shared flag, while its
 * listener functions work on a real event dispatcher. Events passed to dispatchEvent go through
 * that dispatcher; the service operations send none themselves.
 */
#include "extension/gamecenter/GameCenter.hpp"

#include "platform/system/Resets.hpp"

namespace extension::gamecenter {

bool GameCenter::initialized = false;
// The pointer is const, so the same dispatcher serves the whole run and a reset can only empty it.
const std::shared_ptr<platform::events::EventDispatcher> GameCenter::dispatcher =
    std::make_shared<platform::events::EventDispatcher>();

namespace {
const platform::system::ResetRegistration resetOfGameCenter{"extension::gamecenter::GameCenter", [] {
  GameCenter::initialized = false;
  // Listeners are removed along with the flag; otherwise those added before a reset would still
  // hear later events.
  GameCenter::dispatcher->removeAllEventListeners();
}};
}  // namespace

void GameCenter::initialize() {
  if (!initialized) initialized = true;
}

void GameCenter::authenticate() { initialize(); }
void GameCenter::resetAchievements() { initialize(); }
void GameCenter::showAchievements() { initialize(); }
void GameCenter::showLeaderboard(const std::string&) { initialize(); }
void GameCenter::reportScore(const std::string&, std::int32_t) { initialize(); }
void GameCenter::reportAchievement(const std::string&, double, bool) { initialize(); }

std::optional<std::string> GameCenter::getPlayerName() {
  initialize();
  // An empty optional means no player is known, which callers can tell apart from an empty name.
  return std::nullopt;
}

std::optional<std::string> GameCenter::getPlayerID() {
  initialize();
  return std::nullopt;
}

void GameCenter::addEventListener(const std::string& type, const platform::events::Listener& listener,
                                  bool useCapture, int priority, bool useWeakReference) {
  dispatcher->addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void GameCenter::removeEventListener(const std::string& type, const platform::events::Listener& listener) {
  dispatcher->removeEventListener(type, listener);
}

bool GameCenter::hasEventListener(const std::string& type) { return dispatcher->hasEventListener(type); }

bool GameCenter::dispatchEvent(const std::shared_ptr<platform::events::Event>& event) {
  // The result is the dispatcher's own, passed on unchanged.
  return dispatcher->dispatchEvent(event);
}

void GameCenter::notifyListeners(const std::string&) {}

}  // namespace extension::gamecenter
