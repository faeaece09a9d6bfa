#pragma once
// An entity class's register of live blocks and links, and the id and version of its stored behaviour
// record. Saving, version checks, undo history and the trigger order come with the entity model.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "util/IdentitySet.hpp"

namespace model {

class BehaviorComponent : public platform::events::EventDispatcher {
 public:
  static constexpr const char* BEHAVIOR_VERSION = "2";

  explicit BehaviorComponent(const logic::EntityClassPtr& entityClass);

  // Records one graph edit ({"command", "nodes", "links", "props", "prev"}) for undo; kept until the undo
  // history exists.
  void addUpdate(const platform::Dynamic& record);
  // Drops every block and link.
  void cleanup();

  std::int32_t id = 0;
  std::int32_t version = 0;
  bool runWhenPaused = false;
  util::IdentitySet<logic::Node> nodes;
  util::IdentitySet<logic::Link> links;
  std::vector<std::string> globalTags;
  std::vector<std::string> customProps;
  std::weak_ptr<core::EntityClass> entityClass;
  std::vector<platform::Dynamic> updates;  // edit records, oldest first
};

}  // namespace model
