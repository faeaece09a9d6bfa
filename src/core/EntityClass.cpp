#include "core/EntityClass.hpp"

#include "model/BehaviorComponent.hpp"
#include "ui/Workbench.hpp"
#include "util/MailboxList.hpp"

namespace core {

std::shared_ptr<EntityClass> EntityClass::create(std::int32_t id) {
  auto cls = std::make_shared<EntityClass>();
  cls->set_id(id);
  cls->workbench = ui::Workbench::create(cls);
  return cls;
}

EntityClass::EntityClass() : mailboxes(std::make_shared<util::MailboxList>()) {}

EntityClass::~EntityClass() = default;

const std::shared_ptr<model::BehaviorComponent>& EntityClass::behaviors() {
  if (!behaviorComponent)
    behaviorComponent = std::make_shared<model::BehaviorComponent>(std::static_pointer_cast<EntityClass>(shared_from_this()));
  return behaviorComponent;
}

std::string EntityClass::toString() const { return "[EntityClass:" + name + " (" + std::to_string(_id) + ")]"; }

}  // namespace core
