#pragma once
// The library of reusable bundles the behaviour editor's palette offers: three built into the program and
// the user's own, kept on the server under "behavior_library". All statics.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
class PostData;
}

namespace logic {

class NodeGroup;

struct NodeGroupLibraryEntry {
  std::string name;
  std::string data;  // the bundle's graph document as JSON text
  bool bgLayer = false;
  bool uiLayer = false;
  std::string toString() const;
};

class NodeGroupLibrary {
 public:
  // Block classes that objects on the interface layer may not use.
  static const std::vector<std::string> gameLayerOnly;

  static void init();
  static void loadHandler(platform::events::Event& event);
  // The saved bundles of a "for_user" reply, id and entry, in reply order. A reply that is not a list, or an
  // element whose fields have the wrong kinds, is traced and left out; elements that are no saved bundle are
  // skipped.
  static std::vector<std::pair<std::string, NodeGroupLibraryEntry>> decodeReply(const platform::Dynamic& reply);
  static void loadFailure(platform::events::Event& event);
  // The entry's document, or none for an unknown id.
  static std::optional<std::string> jsonData(const std::string& id);
  static void insert(const std::shared_ptr<NodeGroup>& bundle, bool ui, bool bg);
  static void remove(const std::string& id);
  static void updateBehaviorWindow();
  static bool contains(const std::string& id);
  static const std::map<std::string, NodeGroupLibraryEntry>& groupData();
  static std::size_t length();
  // Back to the three built-ins. Sends no request: the user's library is loaded by init alone.
  static void cleanup();
  static void save(const std::string& id);
  // Asks the server to delete the entry ("delete/" + the id, percent-encoded).
  static void deleteEntry(const std::string& id);
  static void saveHandler(platform::events::Event& event);

  static std::shared_ptr<server::RESTClient> loadLibClient;

  // Back to the start: no entries, no load client, no request in flight.
  static void resetStatics();

  NodeGroupLibrary() = delete;

 private:
  static void putBuiltIns();
  // Sends one save or delete request on a client of its own, kept until its reply arrives.
  static void send(const std::string& action, const std::shared_ptr<server::PostData>& postData);

  static std::map<std::string, NodeGroupLibraryEntry> _groups;
  static std::vector<std::shared_ptr<server::RESTClient>> _inFlight;
};

}  // namespace logic
