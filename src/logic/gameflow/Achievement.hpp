#pragma once
// The achievement block. Disconnected, it no longer posts to the web API: the controller disconnects it
// when someone other than the game's author opens the editor.
#include "logic/Node.hpp"

namespace logic::gameflow {

class Achievement : public ::logic::Node {
 public:
  Achievement(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  static bool disconnected;
  static void disconnect() { disconnected = true; }
};

}  // namespace logic::gameflow
