#include "logic/logic/CloudStorage.hpp"

#include "platform/system/Resets.hpp"

namespace logic::logic {

bool CloudStorage::disconnected = false;

namespace {
const platform::system::ResetRegistration resetOfCloudStorage{
    "logic::logic::CloudStorage", [] { CloudStorage::disconnected = false; }};
}  // namespace

CloudStorage::CloudStorage(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, NodeSetup{.name = "Cloud Storage"}) {}

}  // namespace logic::logic
