#pragma once
// The undo history of one entity class's behaviour graph: the edit records, newest first, and how many of them
// are undone. Undo and redo replay a record onto the graph: blocks rebuilt from their saved records under their
// old ids or removed by id, settings written back, positions restored, bundles undone or made again, links
// rebuilt or removed by the ids of their ports.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"

namespace core {
class EntityClass;
}

namespace model {

class BehaviorComponent;

class BehaviorHistory : public platform::events::EventDispatcher {
 public:
  static constexpr std::size_t MAX_HISTORY = 32;

  explicit BehaviorHistory(const std::shared_ptr<core::EntityClass>& entityClass);

  bool canUndo() const { return !history.empty() && histIdx < history.size(); }
  bool canRedo() const { return histIdx > 0; }

  // Records one edit ({"command", "nodes", "props", "prev", "links"}); the undone edits before it are dropped.
  // Anything but an object is refused (traced). "change" follows.
  void addUpdate(const platform::Dynamic& record);
  // Step back or forward one edit and answer the text for the user. The index moves and "change" goes out
  // before the graph is touched; at either end nothing happens but the answer.
  std::string undo();
  std::string redo();
  // Applies a record backwards (undo) or forwards (redo); the text for the user.
  std::string evalStateUpdate(const platform::Dynamic& record, bool reverse);
  // Rebuilds blocks from their records under their old ids, then the links between the ports of the class.
  void addBehaviorsFromJSON(const platform::Dynamic& nodes, const platform::Dynamic& links);
  // Rebuilds one link between existing ports; a link already joining them is not made twice (traced).
  void buildLink(const platform::Dynamic& record);
  // Removes the links from the record's output port to its input port.
  void removeLink(const platform::Dynamic& record);
  void dumpHistory() const;

  // What the history holds at a moment; going back to it forgets every edit recorded since (a paste that is
  // refused after the decoder recorded it), and brings back the edits that could be redone then.
  struct Mark {
    std::vector<platform::Dynamic> history;
    std::size_t histIdx = 0;
  };
  Mark mark() const { return {history, histIdx}; }
  void restore(Mark mark) {
    history = std::move(mark.history);
    histIdx = mark.histIdx;
  }
  // The records oldest first, undone ones included.
  std::vector<platform::Dynamic> get_updates() const { return {history.rbegin(), history.rend()}; }
  // How many of the records are in effect.
  std::size_t get_position() const { return history.size() - histIdx; }
  std::shared_ptr<core::EntityClass> get_entityClass() const { return entityClass.lock(); }

  // Newest first.
  std::vector<platform::Dynamic> history;
  // How many records at the front of `history` are undone.
  std::size_t histIdx = 0;
  std::weak_ptr<core::EntityClass> entityClass;

 private:
  void changed();
  std::shared_ptr<BehaviorComponent> component() const;
  void removeById(const platform::Dynamic& records);
  void writeBack(const platform::Dynamic& record);
  void setPositions(const platform::Dynamic& positions);
  void ungroup(const platform::Dynamic& record);
  void regroup(const platform::Dynamic& record);
  void redrawFocus() const;
  // buildLink without putting the link back in its place (the caller does, for several at once).
  logic::LinkPtr joinLink(const platform::Dynamic& record);
  // The class's blocks with the given id (cleaned ones left out).
  std::vector<logic::NodePtr> blocksWithId(const std::string& id) const;
};

}  // namespace model
