#pragma once
// The achievement block: "grant" sends the block's achievement to the web API for the signed-in player and
// the achievement window shows it once granted. Grants go one at a time: while one is in flight or showing,
// later ones wait in a queue that is worked off one grant every GRANT_DELAY_MILLIS after each reply. Replies
// come back into the block that asked as deferred signals, so "out" fires in a later logic frame. The client,
// the window, the queue and the timer are shared by every Achievement block of the game. Disconnected (the
// controller disconnects it when someone other than the game's author opens the editor), it grants nothing.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/Node.hpp"

namespace platform::app {
class Timer;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
}
namespace ui::hud {
class AchievementWindow;
}

namespace logic::gameflow {

class Achievement : public ::logic::Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  static constexpr std::int32_t GRANT_DELAY_MILLIS = 10000;
  // Deferred signals: a grant confirmed, the next queued grant.
  static constexpr std::int32_t GRANT_CONFIRMED = -1;
  static constexpr std::int32_t NEXT_QUEUED = -2;

  // A grant in flight or waiting, with the entity and block that asked (held weakly).
  struct Grant {
    std::int32_t aid = 0;
    std::weak_ptr<core::Entity> entity;
    std::weak_ptr<Achievement> node;
  };

  Achievement(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  static bool disconnected;
  static void disconnect() { disconnected = true; }

  // The icon of an achievement without an image of its own.
  static constexpr const char* ICON_DEFAULT_URL = "/assets/icons/achievements/default_light.png";
  // The game's achievement records {id, label, info, icon}; the achievement window reads them by id.
  static std::vector<platform::Dynamic> achievements;
  static void addAchievement(const platform::Dynamic& record) { achievements.push_back(record); }
  // The URL of the achievement's own icon, in the author's asset folder of the game; outside a packaged
  // game it carries the running time so that a changed icon is not taken from a cache.
  static std::string achievementIconPath(std::int32_t id);

  // --- class-wide state ---
  static std::shared_ptr<server::RESTClient> grantClient;
  static std::shared_ptr<ui::hud::AchievementWindow> achievementWin;
  static std::optional<Grant> pendingGrant;
  static std::deque<Grant> queue;  // newest at the front, oldest at the back
  static std::shared_ptr<platform::app::Timer> timer;

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void validate() override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  void grantAchievement(std::int32_t id);
  static void grantHandler(platform::events::Event& event);
  static void failHandler();
  // A tick of the delay timer: sends the oldest waiting grant in the next frame, unless one is showing.
  static void processQueue();
  // Whether a grant reply carries a numeric "id".
  static bool validReply(const platform::Dynamic& reply);

  // --- settings ---
  const platform::Dynamic& get_aid() const { return aid; }
  platform::Dynamic set_aid(const platform::Dynamic& value);
  const platform::Dynamic& get_xPos() const { return xPos; }
  platform::Dynamic set_xPos(const platform::Dynamic& value);
  const platform::Dynamic& get_yPos() const { return yPos; }
  platform::Dynamic set_yPos(const platform::Dynamic& value);
  const std::optional<std::string>& get_theme() const { return theme; }
  std::optional<std::string> set_theme(const std::optional<std::string>& name);
  // Saved but without effect.
  static bool get_fade() { return false; }

 private:
  // The grant-delay timer, started afresh (a running one is stopped first).
  static void startTimer();
  // Sends a grant for this block and entity, or queues it while one is in flight.
  void request(const EntityPtr& entity, std::int32_t id, bool fromQueue);

  platform::Dynamic aid = platform::Dynamic(0);
  platform::Dynamic xPos = platform::Dynamic(0);
  platform::Dynamic yPos = platform::Dynamic(0);
  std::optional<std::string> theme = std::string("Zembrix");
};

}  // namespace logic::gameflow
