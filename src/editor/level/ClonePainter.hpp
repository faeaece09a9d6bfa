#pragma once
// Clone painting: while a class is picked to paint, a press and every empty cell the pointer then crosses
// get a new entity of it; the release saves the stroke, whose reply gives its entities their ids.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace edits {
class Request;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClientEvent;
}
class GridOwner;
class GridView;

class ClonePainter {
 public:
  using EntityPtr = std::shared_ptr<core::Entity>;
  using ClassPtr = std::shared_ptr<core::EntityClass>;
  // The entities of one clone stroke by cell key ("c/r"), in the order the stroke made them.
  using CloneList = std::vector<std::pair<std::string, EntityPtr>>;

  ClonePainter(GridView& view, GridOwner& owner) : view_(view), owner_(owner) {}

  const ClassPtr& get_clone() const { return _clone; }
  // The class painted (none ends painting); the cursor shows its picture.
  const ClassPtr& set_clone(const ClassPtr& v);

  EntityPtr buildClone();
  // The stroke's clone of the cell under the cursor, made when the stroke has none there yet.
  void paintCell();
  void saveClones();
  void saveHandler(server::RESTClientEvent& event, const std::vector<EntityPtr>& entities);
  void saveFailedHandler(server::RESTClientEvent& event);
  void releaseCloneSave(const platform::events::Event& reply);
  // The clone strokes whose save has not been answered yet.
  std::size_t cloneSavesInFlight() const { return cloneSaves_.size(); }

  std::optional<CloneList> cloneList;

 private:
  GridView& view_;
  GridOwner& owner_;
  ClassPtr _clone;
  // Each clone stroke's save, kept until its reply.
  std::vector<std::shared_ptr<edits::Request>> cloneSaves_;
};
