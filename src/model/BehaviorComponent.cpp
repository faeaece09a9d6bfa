#include "model/BehaviorComponent.hpp"

#include <algorithm>

#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "events/VersionCheckEvent.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/components/Mailbox.hpp"
#include "logic/triggers/Collision.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Listener.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "ui/ConnectionAlert.hpp"
#include "util/MailboxList.hpp"

namespace model {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using server::RESTClientEvent;

namespace {

const char* const kController = "behavior";

// A reply's parsed body; null for an event that is no web-API reply.
Dynamic responseOf(const Event& event) {
  const auto* reply = dynamic_cast<const RESTClientEvent*>(&event);
  return reply ? reply->response : Dynamic();
}

// Stops the client that answered and forgets it when it is still the field's: a newer request may have taken
// the field meanwhile, and that one must still hear its own reply.
void release(const Event& event, std::shared_ptr<server::RESTClient>& field) {
  auto client = std::dynamic_pointer_cast<server::RESTClient>(event.get_currentTarget());
  if (!client) client = field;
  if (client) client->cleanup();
  if (field == client) field = nullptr;
}

}  // namespace

BehaviorComponent::BehaviorComponent(const logic::EntityClassPtr& entityClass)
    : history(std::make_shared<BehaviorHistory>(entityClass)) {}

BehaviorComponent::~BehaviorComponent() {
  // A reply arriving after the component is gone has nobody to tell.
  if (saveRestClient) saveRestClient->cleanup();
  if (versionRestClient) versionRestClient->cleanup();
}

std::int32_t BehaviorComponent::triggerOrder(const logic::Node& a, const logic::Node& b) {
  if (a.evalPos.x > b.evalPos.x) return 1;
  if (b.evalPos.x > a.evalPos.x) return -1;
  if (a.evalPos.y > b.evalPos.y) return 1;
  if (b.evalPos.y > a.evalPos.y) return -1;
  return 0;
}

void BehaviorComponent::sortTriggers(core::EntityClass& entityClass) {
  auto& triggers = entityClass.triggers;
  if (triggers.empty()) return;
  const auto before = [](const auto& a, const auto& b) { return a && b && triggerOrder(*a, *b) < 0; };
  std::stable_sort(triggers.begin(), triggers.end(), before);
  if (entityClass.mailboxes)
    for (auto& [message, boxes] : entityClass.mailboxes->boxMap) std::stable_sort(boxes.begin(), boxes.end(), before);
  entityClass.collisionFilter = 0;
  for (const auto& node : triggers)
    if (const auto* collision = dynamic_cast<const logic::triggers::Collision*>(node.get()))
      entityClass.collisionFilter |= collision->get_collisionFilter();
}

void BehaviorComponent::addUpdate(const Dynamic& record) { history->addUpdate(record); }
void BehaviorComponent::undo() { history->undo(); }
void BehaviorComponent::redo() { history->redo(); }

Dynamic BehaviorComponent::document() const {
  const Dynamic nodeRecords = Dynamic::list();
  for (const auto& node : nodes) nodeRecords.push(node->data());
  const Dynamic linkRecords = Dynamic::list();
  for (const auto& link : links) linkRecords.push(link->data());
  return Dynamic::record(
      {{"behavior", Dynamic::record({{"nodes", nodeRecords}, {"v", BEHAVIOR_VERSION}, {"links", linkRecords}})}});
}

std::int32_t BehaviorComponent::save(std::int32_t entityClassId) {
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to update class, skipping...");
    return 0;
  }
  const Dynamic doc = document();
  const std::string text = platform::dynamic::Json::stringify(doc);
  TRACE("BEHAVIOR SAVE:" + text);

  saveRestClient = std::make_shared<server::RESTClient>(kController, id);
  saveRestClient->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &BehaviorComponent::saveFailure));
  saveRestClient->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &BehaviorComponent::saveHandler));

  platform::net::URLVariables form;
  form.set("entity_class_id", std::to_string(entityClassId));
  form.set("data", text);
  const std::string action = id < 1 ? "new" : "update";
  TRACE("Behavior save action:" + action);
  // A packaged answer may arrive, and clear the field, before invoke returns.
  const auto client = saveRestClient;
  client->invoke(action, Dynamic(), server::PostData::fromUrlVars(std::move(form)));
  return static_cast<std::int32_t>(doc.field("behavior").field("nodes").length());
}

void BehaviorComponent::saveHandler(Event& event) {
  const Dynamic response = responseOf(event);
  if (response.hasField("version")) {
    version = response.field("version").toInt();
    TRACE("Behavior save complete. new version:" + std::to_string(version));
  } else {
    TRACE("ERROR: Version not found on behavior update");
  }
  release(event, saveRestClient);
}

void BehaviorComponent::saveFailure(Event& event) {
  ui::ConnectionAlert::create("Unable to save behaviors!");
  release(event, saveRestClient);
}

void BehaviorComponent::checkVersion() {
  TRACE("Checking behavior " + std::to_string(id) + " to see if version is stale:" + std::to_string(version));
  versionRestClient = std::make_shared<server::RESTClient>(kController, id);
  versionRestClient->addEventListener(RESTClientEvent::SUCCESS,
                                      Listener::method(this, &BehaviorComponent::onVersionCheck));
  versionRestClient->addEventListener(RESTClientEvent::FAILURE,
                                      Listener::method(this, &BehaviorComponent::onVersionCheckFail));
  const auto client = versionRestClient;
  client->invoke("version");
}

void BehaviorComponent::onVersionCheck(Event& event) {
  const std::int32_t stored = responseOf(event).toInt();
  TRACE("Behavior version check complete. old: " + std::to_string(version) + " new:" + std::to_string(stored));
  dispatchEvent(std::make_shared<events::VersionCheckEvent>(version != stored));
  release(event, versionRestClient);
}

void BehaviorComponent::onVersionCheckFail(Event& event) {
  ui::ConnectionAlert::create("Unable to verify behavior version!");
  release(event, versionRestClient);
}

void BehaviorComponent::cleanup() {
  TRACE("cleanup behaviorComponent:" + std::to_string(id));
  // Cleaning a block takes it (and its ports' links) out of the sets: walk copies.
  for (const auto& node : nodes.snapshot())
    if (!node->get_cleaned()) node->cleanup();
  for (const auto& link : links.snapshot())
    if (!link->get_cleaned()) link->cleanup();
  nodes.clear();
  links.clear();
}

}  // namespace model
