/*
 * Holds a class's blocks and links in ordered registers and turns them into the document that a
 * save sends. Erasing a member notes its position under its key; restorePlaces later uses up those
 * notes to put rebuilt members back, so document() lists them in the old order. A save goes from
 * saveRecord through the client's request to one of two reply handlers, both of which end in
 * release. The handlers share the saveRestClient field with save(), and it may hold a newer client
 * by the time a reply comes in.
 */
#include "model/BehaviorComponent.hpp"

#include <algorithm>
#include <functional>

#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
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
#include "util/MailboxList.hpp"
#include "widgets/ConnectionAlert.hpp"

namespace model {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using server::RESTClientEvent;

namespace {

// A reply's parsed body; null for an event that is no web-API reply.
Dynamic responseOf(const Event& event) {
  const auto* reply = dynamic_cast<const RESTClientEvent*>(&event);
  return reply ? reply->response : Dynamic();
}

// Stops the client that answered and forgets it when it is still the field's: a newer request may have taken
// the field meanwhile, and that one must still hear its own reply.
void release(const Event& event, std::shared_ptr<server::RESTClient>& field) {
  // The event's current target is the client that answered; the field is the fallback for an event
  // whose target is no RESTClient.
  auto client = std::dynamic_pointer_cast<server::RESTClient>(event.get_currentTarget());
  if (!client) client = field;
  if (client) client->cleanup();
  if (field == client) field = nullptr;
}

// A link is known by its two ports.
std::string registerLinkKey(const logic::Link& link) {
  // A missing port leaves its half empty, so a link with just the input P has the key "P>".
  // Remembering and taking both build the key here, so its form may change only for both at once.
  return (link.input ? link.input->get_id() : std::string()) + ">" + (link.output ? link.output->get_id() : std::string());
}

// Compares by identity. A link that is not in the list gives the list's size, which a restore
// later clamps to the length the list has then.
std::size_t registerIndexIn(const std::vector<logic::LinkPtr>& list, const logic::Link* link) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == link) return i;
  return list.size();
}

// The rebuilt members that have a remembered place, latest departure first: put back in that order, each at
// its index, they stand where they stood before they left one by one.
template <class T>
std::vector<std::pair<std::shared_ptr<T>, RegisterPlace>> registerReturns(
    RegisterPlaces& places, const std::vector<std::shared_ptr<T>>& rebuilt,
    const std::function<std::string(const T&)>& keyOf) {
  std::vector<std::pair<std::shared_ptr<T>, RegisterPlace>> back;
  // take() uses the place up, so of two rebuilt members with the same key only the first gets it.
  // Members without a place are left out here and keep their order among the others.
  for (const auto& item : rebuilt)
    if (item)
      if (auto place = places.take(keyOf(*item))) back.emplace_back(item, *place);
  // Example: from A B C D, B leaves at index 1, then C, also at index 1. Latest first, C goes back
  // at 1 (A C D), then B at 1 (A B C D). The other way round would end as A C B D.
  std::stable_sort(back.begin(), back.end(), [](const auto& a, const auto& b) { return a.second.seq > b.second.seq; });
  return back;
}

// The register's order with the returning members at their places (the others keep theirs).
template <class T>
std::vector<std::shared_ptr<T>> registerReordered(const util::IdentitySet<T>& set,
                                                  const std::vector<std::pair<std::shared_ptr<T>, RegisterPlace>>& back) {
  std::vector<std::shared_ptr<T>> order = set.snapshot();
  // All returning members come out before the first goes back, because each index was counted in a
  // list from which the earlier departures were already missing.
  for (const auto& [item, place] : back) std::erase(order, item);
  for (const auto& [item, place] : back)
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(place.index, order.size())), item);
  return order;
}

}  // namespace

// A key that leaves again overwrites its place, so places_ knows the latest departure while order_
// may still queue older ones. The limit counts queue entries, taken and overwritten ones included,
// so places_ can't outgrow it.
void RegisterPlaces::remember(const std::string& key, RegisterPlace place) {
  place.seq = ++seq_;
  places_[key] = place;
  order_.emplace_back(key, place.seq);
  while (order_.size() > kMaxPlaces) {
    const auto it = places_.find(order_.front().first);
    // The numbers must match before a place is dropped. If a block left as number 1 and again as
    // number 9, queue entry 1 must not delete the place stored under 9.
    if (it != places_.end() && it->second.seq == order_.front().second) places_.erase(it);
    order_.pop_front();
  }
}

std::optional<RegisterPlace> RegisterPlaces::take(const std::string& key) {
  const auto it = places_.find(key);
  if (it == places_.end()) return std::nullopt;
  const RegisterPlace place = it->second;
  // The entry in order_ stays until the queue drops it; the number check in remember() keeps it
  // from touching a newer place of the same key.
  places_.erase(it);
  return place;
}

bool NodeRegister::erase(const logic::Node* node) {
  std::size_t at = 0;
  for (const auto& member : *this) {
    if (member.get() == node) break;
    ++at;
  }
  if (!IdentitySet::erase(node)) return false;
  // The node is read after the set has let go of it, so the caller must still hold it. A failed
  // erase has returned above and remembers nothing.
  places_.remember(node->get_id(), RegisterPlace{.index = at});
  return true;
}

void NodeRegister::restorePlaces(const std::vector<logic::NodePtr>& rebuilt) {
  const auto back = registerReturns<logic::Node>(places_, rebuilt, [](const logic::Node& n) { return n.get_id(); });
  if (back.empty()) return;
  const auto order = registerReordered<logic::Node>(*this, back);
  // order holds shared pointers to all members, so emptying the set destroys none of them.
  clear();
  for (const auto& node : order) insert(node);
}

bool LinkRegister::erase(const logic::Link* link) {
  std::size_t at = 0;
  for (const auto& member : *this) {
    if (member.get() == link) break;
    ++at;
  }
  if (!IdentitySet::erase(link)) return false;
  RegisterPlace place{.index = at};
  // The ports' lists are searched now, so a link should leave the register while it still stands
  // in them. Otherwise the index found is just the list's length.
  if (link->input) place.inputAt = registerIndexIn(link->input->links, link);
  if (link->output) place.outputAt = registerIndexIn(link->output->links, link);
  places_.remember(registerLinkKey(*link), place);
  return true;
}

// Latest departure first holds only within one call, so links that left together should be passed
// together.
void LinkRegister::restorePlaces(const std::vector<logic::LinkPtr>& rebuilt) {
  const auto back = registerReturns<logic::Link>(places_, rebuilt, [](const logic::Link& l) { return registerLinkKey(l); });
  if (back.empty()) return;
  const auto order = registerReordered<logic::Link>(*this, back);
  clear();
  for (const auto& link : order) insert(link);
  // In the ports' lists the same way: all returning links out first, then back in, latest departure first.
  for (const auto& [link, place] : back) {
    if (link->input) std::erase(link->input->links, link);
    if (link->output) std::erase(link->output->links, link);
  }
  for (const auto& [link, place] : back) {
    auto insertAt = [&link = link](std::vector<logic::LinkPtr>& list, std::size_t at) {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), link);
    };
    if (link->input) insertAt(link->input->links, place.inputAt);
    if (link->output) insertAt(link->output->links, place.outputAt);
  }
}

BehaviorComponent::BehaviorComponent(const logic::EntityClassPtr& entityClass)
    : history(std::make_shared<BehaviorHistory>(entityClass)) {}

BehaviorComponent::~BehaviorComponent() {
  // A reply arriving after the component is gone has nobody to tell.
  if (saveRestClient) saveRestClient->cleanup();
}

// Blocks at (10, 50) and (20, 0) give -1, since y counts only when neither x is greater. With an x
// that is not a number both x tests fail, and y decides.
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
  // Stable, so that triggers at the same position keep their present order from one sort to the
  // next.
  std::stable_sort(triggers.begin(), triggers.end(), before);
  if (entityClass.mailboxes)
    for (auto& [message, boxes] : entityClass.mailboxes->boxMap) std::stable_sort(boxes.begin(), boxes.end(), before);
  // Starts again from 0, so the bits of a Collision trigger that has gone drop out. Filters 1 and
  // 4 give 5.
  entityClass.collisionFilter = 0;
  for (const auto& node : triggers)
    if (const auto* collision = dynamic_cast<const logic::triggers::Collision*>(node.get()))
      entityClass.collisionFilter |= collision->get_collisionFilter();
}

void BehaviorComponent::addUpdate(const Dynamic& record) { history->addUpdate(record); }
std::string BehaviorComponent::undo() { return history->undo(); }
std::string BehaviorComponent::redo() { return history->redo(); }

Dynamic BehaviorComponent::document() const {
  const Dynamic nodeRecords = Dynamic::list();
  for (const auto& node : nodes) nodeRecords.push(node->data());
  const Dynamic linkRecords = Dynamic::list();
  for (const auto& link : links) linkRecords.push(link->data());
  return Dynamic::record(
      {{"behavior", Dynamic::record({{"nodes", nodeRecords}, {"v", BEHAVIOR_VERSION}, {"links", linkRecords}})}});
}

std::optional<BehaviorComponent::Save> BehaviorComponent::saveRecord(std::int32_t entityClassId) const {
  // Asked before the document is built: without the right to save, nothing is turned into text or
  // traced as a save.
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to update class, skipping...");
    return std::nullopt;
  }
  const Dynamic doc = document();
  Save save;
  const std::string text = platform::dynamic::Json::stringify(doc);
  TRACE("BEHAVIOR SAVE:" + text);
  save.form.set("entity_class_id", std::to_string(entityClassId));
  save.form.set("data", text);
  // Id 0 gives "new", id 42 gives "update".
  save.action = id < 1 ? "new" : "update";
  save.blocks = static_cast<std::int32_t>(doc.field("behavior").field("nodes").length());
  return save;
}

void BehaviorComponent::traceSaveAction(const Save& save) { TRACE("Behavior save action:" + save.action); }

void BehaviorComponent::saved(const Dynamic& reply) {
  if (reply.hasField("version")) {
    version = reply.field("version").toInt();
    TRACE("Behavior save complete. new version:" + std::to_string(version));
  } else {
    TRACE("ERROR: Version not found on behavior update");
  }
}

std::int32_t BehaviorComponent::save(std::int32_t entityClassId) {
  auto save = saveRecord(entityClassId);
  if (!save) return 0;
  // The id is handed over when the client is made, so each save uses the id the component has at
  // that moment.
  saveRestClient = std::make_shared<server::RESTClient>(CONTROLLER, id);
  saveRestClient->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &BehaviorComponent::saveFailure));
  saveRestClient->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &BehaviorComponent::saveHandler));
  traceSaveAction(*save);
  // A packaged answer may arrive, and clear the field, before invoke returns.
  const auto client = saveRestClient;
  // The form is moved into the request and must not be read afterwards; blocks is a plain number
  // and still good for the return.
  client->invoke(save->action, Dynamic(), server::PostData::fromUrlVars(std::move(save->form)));
  return save->blocks;
}

// The version is taken even when a newer save holds the field by now; release then leaves that
// newer client in place.
void BehaviorComponent::saveHandler(Event& event) {
  saved(responseOf(event));
  release(event, saveRestClient);
}

// Id and version stay as they were, so the next save chooses the same action again.
void BehaviorComponent::saveFailure(Event& event) {
  ui::ConnectionAlert::create(SAVE_ALERT);
  release(event, saveRestClient);
}

void BehaviorComponent::cleanup() {
  TRACE("cleanup behaviorComponent:" + std::to_string(id));
  // Cleaning a block takes it (and its ports' links) out of the sets: walk copies.
  for (const auto& node : nodes.snapshot())
    if (!node->get_cleaned()) node->cleanup();
  for (const auto& link : links.snapshot())
    if (!link->get_cleaned()) link->cleanup();
  // Both sets end up empty, including members that were passed over above because they were
  // cleaned already.
  nodes.clear();
  links.clear();
}

}  // namespace model
