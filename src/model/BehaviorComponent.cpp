#include "model/BehaviorComponent.hpp"

#include "logic/Link.hpp"
#include "logic/Node.hpp"

namespace model {

BehaviorComponent::BehaviorComponent(const logic::EntityClassPtr& entityClass) : entityClass(entityClass) {}

void BehaviorComponent::addUpdate(const platform::Dynamic& record) {
  if (record.isObject()) updates.push_back(record);
}

void BehaviorComponent::cleanup() {
  nodes.clear();
  links.clear();
  updates.clear();
}

}  // namespace model
