#include "core/EntityClass.hpp"

#include "util/MailboxList.hpp"

namespace core {

std::shared_ptr<EntityClass> EntityClass::create(std::int32_t id) {
  auto cls = std::make_shared<EntityClass>();
  cls->set_id(id);
  return cls;
}

EntityClass::EntityClass() : mailboxes(std::make_shared<util::MailboxList>()) {}

}  // namespace core
