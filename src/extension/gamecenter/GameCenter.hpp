#pragma once
// The Game Center service. A desktop build has none: it reports itself unavailable, and every
// operation only marks the facade initialised; no event follows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/events/EventDispatcher.hpp"

namespace extension::gamecenter {

class GameCenter {
 public:
  static bool initialized;
  // Sends the facade's events; made at program start.
  static const std::shared_ptr<platform::events::EventDispatcher> dispatcher;

  static bool get_available() { return false; }

  static void initialize();
  static void authenticate();
  static void resetAchievements();
  static void showAchievements();
  static void showLeaderboard(const std::string& leaderboardId);
  static void reportScore(const std::string& leaderboardId, std::int32_t score);
  static void reportAchievement(const std::string& achievementId, double percent, bool showCompletionBanner = true);
  static std::optional<std::string> getPlayerName();
  static std::optional<std::string> getPlayerID();

  static void addEventListener(const std::string& type, const platform::events::Listener& listener,
                               bool useCapture = false, int priority = 0, bool useWeakReference = false);
  static void removeEventListener(const std::string& type, const platform::events::Listener& listener);
  static bool hasEventListener(const std::string& type);
  static bool dispatchEvent(const std::shared_ptr<platform::events::Event>& event);

  // Where a native library would report its results; nothing reports on this platform.
  static void notifyListeners(const std::string& nativeEvent);

  GameCenter() = delete;
};

}  // namespace extension::gamecenter
