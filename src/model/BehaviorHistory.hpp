#pragma once
// The undo history of one entity class's behaviour graph: the edit records in the order they were made and a
// position among them that undo and redo move.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace core {
class EntityClass;
}

namespace model {

class BehaviorHistory {
 public:
  explicit BehaviorHistory(const std::shared_ptr<core::EntityClass>& entityClass);

  // Records one edit ({"command", "nodes", "links", "props", "prev"}); edits undone before it are dropped.
  // Anything but an object is refused (traced).
  void addUpdate(const platform::Dynamic& record);
  // Step back or forward one edit; nothing (traced) at either end.
  void undo();
  void redo();

  // What the history holds at a moment; going back to it forgets every edit recorded since (a paste that is
  // refused after the decoder recorded it), and brings back the edits that could be redone then.
  struct Mark {
    std::vector<platform::Dynamic> updates;
    std::size_t position = 0;
  };
  Mark mark() const { return {_updates, _position}; }
  void restore(Mark mark) {
    _updates = std::move(mark.updates);
    _position = mark.position;
  }
  const std::vector<platform::Dynamic>& get_updates() const { return _updates; }
  // How many of the recorded edits are in effect (the next undo takes back the one before this position).
  std::size_t get_position() const { return _position; }
  std::shared_ptr<core::EntityClass> get_entityClass() const { return _entityClass.lock(); }

 private:
  std::weak_ptr<core::EntityClass> _entityClass;
  std::vector<platform::Dynamic> _updates;
  std::size_t _position = 0;
};

}  // namespace model
