#pragma once
// An entity class's register of live blocks and links, the id and version of its stored behaviour record, its
// undo history, the order of its trigger blocks, and the saving and version checking of its graph on the web
// API.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "util/IdentitySet.hpp"

namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
}

namespace model {

class BehaviorHistory;

class BehaviorComponent : public platform::events::EventDispatcher {
 public:
  static constexpr const char* BEHAVIOR_VERSION = "2";

  // The component keeps the class only through its history.
  explicit BehaviorComponent(const logic::EntityClassPtr& entityClass);
  ~BehaviorComponent() override;

  // Trigger order: by the x of the blocks' editor positions, then by y; 1, -1 or 0 (equal, or not a number).
  static std::int32_t triggerOrder(const logic::Node& a, const logic::Node& b);
  // Sorts the class's triggers and each of its mailbox lists by triggerOrder, and makes its collision filter
  // the union of its Collision triggers' filters. A class without triggers is left alone.
  void sortTriggers(core::EntityClass& entityClass);

  // One graph edit ({"command", "nodes", "links", "props", "prev"}) into the history.
  void addUpdate(const platform::Dynamic& record);
  void undo();
  void redo();

  // Sends the graph (every block and link of the class) to the web API under the class id: "new" while the
  // record has no id, else "update". Answers the number of block records sent; 0 without the right to save.
  std::int32_t save(std::int32_t entityClassId);
  void saveHandler(platform::events::Event& event);
  void saveFailure(platform::events::Event& event);
  // Asks the web API for the stored version; "VersionCheckComplete" tells whether it differs from `version`.
  void checkVersion();
  void onVersionCheck(platform::events::Event& event);
  void onVersionCheckFail(platform::events::Event& event);
  // Cleans up every block and link and empties both sets; ids, history and clients stay.
  void cleanup();

  // The bare graph document of the class's blocks and links, in set order.
  platform::Dynamic document() const;

  std::int32_t id = 0;
  std::int32_t version = 0;
  bool runWhenPaused = false;
  util::IdentitySet<logic::Node> nodes;
  util::IdentitySet<logic::Link> links;
  std::vector<std::string> globalTags;
  std::vector<std::string> customProps;
  std::shared_ptr<server::RESTClient> versionRestClient;
  std::shared_ptr<server::RESTClient> saveRestClient;
  const std::shared_ptr<BehaviorHistory> history;
};

}  // namespace model
