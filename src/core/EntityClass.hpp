#pragma once
// An entity class of the game: the record every entity of the class is made from. Its record, images,
// physics settings and behaviours are read when entity classes load; what is here is what the message
// registry, the images and the shell read of it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"
#include "platform/geom/Rectangle.hpp"

namespace logic {
class Node;
}
namespace model {
class BehaviorComponent;
}
namespace ui {
class Workbench;
}
namespace util {
class MailboxList;
}

namespace core {

class EntityClass : public platform::events::EventDispatcher {
 public:
  // A class with its top-level workbench.
  static std::shared_ptr<EntityClass> create(std::int32_t id = 0);
  EntityClass();  // use create()
  ~EntityClass() override;

  std::int32_t get_id() const { return _id; }
  std::int32_t set_id(std::int32_t value) { return _id = value; }
  // Size in grid cells; a one-cell class is 1 x 1.
  std::int32_t get_cols() const { return _cols; }
  std::int32_t set_cols(std::int32_t value) { return _cols = value; }
  std::int32_t get_rows() const { return _rows; }
  std::int32_t set_rows(std::int32_t value) { return _rows = value; }

  // The parent class, or none for a root class.
  std::shared_ptr<EntityClass> parent;
  // The class's Mailbox blocks by message name; made with the class and never replaced.
  const std::shared_ptr<util::MailboxList> mailboxes;
  // The rectangle of the class's picture.
  platform::geom::Rectangle imageRect;
  std::string name;
  // The class's trigger blocks in run order.
  std::vector<std::shared_ptr<logic::Node>> triggers;
  bool bgGlobalLayer = false;
  bool uiGlobalLayer = false;
  // Owner of the behaviour graph; made on demand.
  std::shared_ptr<model::BehaviorComponent> behaviorComponent;
  // The top-level graph container of the class.
  std::shared_ptr<ui::Workbench> workbench;

  // The behaviour component, made when the class has none.
  const std::shared_ptr<model::BehaviorComponent>& behaviors();
  std::string toString() const;

 private:
  std::int32_t _id = 0;
  std::int32_t _cols = 1;
  std::int32_t _rows = 1;
};

}  // namespace core
