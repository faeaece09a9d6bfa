#pragma once
// The achievement block. Disconnected, it no longer posts to the web API: the controller disconnects it
// when someone other than the game's author opens the editor.
#include <cstdint>
#include <string>
#include <vector>

#include "logic/Node.hpp"

namespace logic::gameflow {

class Achievement : public ::logic::Node {
 public:
  Achievement(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  static bool disconnected;
  static void disconnect() { disconnected = true; }

  // The icon of an achievement without an image of its own.
  static constexpr const char* ICON_DEFAULT_URL = "/assets/icons/achievements/default_light.png";
  // The game's achievement records {id, label, info, icon}; the achievement window reads them by id.
  static std::vector<platform::Dynamic> achievements;
  // The URL of the achievement's own icon, in the author's asset folder of the game; outside a packaged
  // game it carries the running time so that a changed icon is not taken from a cache.
  static std::string achievementIconPath(std::int32_t id);
};

}  // namespace logic::gameflow
