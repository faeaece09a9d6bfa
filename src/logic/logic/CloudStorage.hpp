#pragma once
// The Cloud Storage block. Disconnected, it no longer talks to the cloud-variables service: the
// controller disconnects it when someone other than the game's author opens the editor.
#include "logic/Node.hpp"

namespace logic::logic {

class CloudStorage : public ::logic::Node {
 public:
  CloudStorage(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  static bool disconnected;
  static void disconnect() { disconnected = true; }
};

}  // namespace logic::logic
