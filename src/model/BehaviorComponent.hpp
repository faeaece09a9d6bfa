#pragma once
// An entity class's register of live blocks and links, the id and version of its stored behaviour record, its
// undo history, the order of its trigger blocks, and the save of its graph on the web API as it goes out.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/IdentitySet.hpp"
#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/net/URLVariables.hpp"

namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
}

namespace model {

class BehaviorHistory;

// Where members stood when they left a register: an undo that rebuilds them puts them back there, so the saved
// graph and the ports' link orders come back as they were. Keyed by what a rebuilt member is known by (a
// block's id, a link's two port ids); the newest departures are kept, a bounded number of them.
struct RegisterPlace {
  std::size_t index = 0;    // in the register
  std::size_t inputAt = 0;  // a link's place in its input port's list
  std::size_t outputAt = 0;  // and in its output port's
  std::uint64_t seq = 0;     // departure order: the later a member left, the earlier it goes back
};

class RegisterPlaces {
 public:
  static constexpr std::size_t kMaxPlaces = 1u << 15;
  void remember(const std::string& key, RegisterPlace place);
  // The place and forgets it; none when the key never left (or was forgotten).
  std::optional<RegisterPlace> take(const std::string& key);

 private:
  std::unordered_map<std::string, RegisterPlace> places_;
  std::deque<std::pair<std::string, std::uint64_t>> order_;
  std::uint64_t seq_ = 0;
};

// The class's blocks, remembering the places of those that leave.
class NodeRegister : public util::IdentitySet<logic::Node> {
 public:
  bool erase(const logic::Node* node);
  bool erase(const logic::NodePtr& node) { return erase(node.get()); }
  // Puts the given members (rebuilt under their old ids, last in the register now) back where they stood.
  void restorePlaces(const std::vector<logic::NodePtr>& rebuilt);

 private:
  RegisterPlaces places_;
};

// The class's links, remembering the places of those that leave, in the register and in their ports' lists.
class LinkRegister : public util::IdentitySet<logic::Link> {
 public:
  bool erase(const logic::Link* link);
  bool erase(const logic::LinkPtr& link) { return erase(link.get()); }
  void restorePlaces(const std::vector<logic::LinkPtr>& rebuilt);

 private:
  RegisterPlaces places_;
};

class BehaviorComponent : public platform::events::EventDispatcher {
 public:
  static constexpr const char* BEHAVIOR_VERSION = "2";
  // The web API's controller of stored graphs.
  static constexpr const char* CONTROLLER = "behavior";
  // What the user is told when a save gets no answer.
  static constexpr const char* SAVE_ALERT = "Unable to save behaviors!";

  // A save of the graph as it goes out: "new" while the record has no id, else "update" of it; the form's
  // "entity_class_id" and "data" (the document as JSON); the number of block records in it.
  struct Save {
    std::string action;
    platform::net::URLVariables form;
    std::int32_t blocks = 0;
  };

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
  // Step the history back or forward one edit; the text tells the user what happened.
  std::string undo();
  std::string redo();

  // The save of the graph (every block and link of the class) under the class id, traced; none without the
  // right to save.
  std::optional<Save> saveRecord(std::int32_t entityClassId) const;
  // Traces the action of a save once the client that sends it is made.
  static void traceSaveAction(const Save& save);
  // Takes the stored version from a save's reply.
  void saved(const platform::Dynamic& reply);
  // Sends the save with the component's own client. The run-time's way: a block of the interface layer
  // dragged in build mode saves its class's graph through the class; the behaviour window sends its save as
  // an editor request. Answers the number of block records sent; 0 without the right to save.
  std::int32_t save(std::int32_t entityClassId);
  void saveHandler(platform::events::Event& event);
  void saveFailure(platform::events::Event& event);
  // Cleans up every block and link and empties both sets; ids, history and clients stay.
  void cleanup();

  // The bare graph document of the class's blocks and links, in set order.
  platform::Dynamic document() const;

  std::int32_t id = 0;
  std::int32_t version = 0;
  bool runWhenPaused = false;
  NodeRegister nodes;
  LinkRegister links;
  std::vector<std::string> globalTags;
  std::vector<std::string> customProps;
  std::shared_ptr<server::RESTClient> saveRestClient;
  const std::shared_ptr<BehaviorHistory> history;
};

}  // namespace model
