#include "model/BehaviorHistory.hpp"

#include "platform/system/Trace.hpp"

namespace model {

BehaviorHistory::BehaviorHistory(const std::shared_ptr<core::EntityClass>& entityClass) : _entityClass(entityClass) {}

void BehaviorHistory::addUpdate(const platform::Dynamic& record) {
  if (!record.isObject()) {
    TRACE("ERROR: refusing a history entry that is no edit record:" + record.toText());
    return;
  }
  _updates.resize(_position);
  _updates.push_back(record);
  _position = _updates.size();
}

// Only the position moves: replaying the recorded edits onto the graph comes with the behaviour editor.
void BehaviorHistory::undo() {
  if (_position == 0) {
    TRACE("nothing to undo");
    return;
  }
  --_position;
}

void BehaviorHistory::redo() {
  if (_position >= _updates.size()) {
    TRACE("nothing to redo");
    return;
  }
  ++_position;
}

}  // namespace model
