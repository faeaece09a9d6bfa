#pragma once
// An entity class of the game: the record every entity of the class is made from. Its record, images,
// physics settings and behaviours are read when entity classes load; what is here is what the message
// registry, the images and the shell read of it.
#include <cstdint>
#include <memory>

#include "platform/events/EventDispatcher.hpp"
#include "platform/geom/Rectangle.hpp"

namespace util {
class MailboxList;
}

namespace core {

class EntityClass : public platform::events::EventDispatcher {
 public:
  static std::shared_ptr<EntityClass> create(std::int32_t id = 0);
  EntityClass();  // use create()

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

 private:
  std::int32_t _id = 0;
  std::int32_t _cols = 1;
  std::int32_t _rows = 1;
};

}  // namespace core
