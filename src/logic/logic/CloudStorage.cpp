/*
 * Turns set, get and clear signals into requests to the cloud-variables service and the answers
 * into output signals. evaluate() only queues a request for its entity; trigger() sends it later,
 * when no request is pending and enough time has passed since the last send. The answer handlers
 * just mark the pending request complete, and a later trigger() of the same entity and block fires
 * the output. Queues, pending request and send time are static, so all blocks share one request in
 * flight and one sending pace.
 */
#include "logic/logic/CloudStorage.hpp"

#include <algorithm>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/LiveMode.hpp"
#include "logic/NodeGroup.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/CloudVarsClient.hpp"
#include "server/RESTClientEvent.hpp"

namespace logic::logic {

using platform::Dynamic;
using platform::dynamic::Json;

// While true, evaluate() refuses each signal except "get", and validate() puts the reason in the
// block's error message.
bool CloudStorage::disconnected = false;
double CloudStorage::lastSent = 0;
// The one request in flight, for all blocks and entities; while it is set, nothing else is sent.
CloudRequestPtr CloudStorage::pendingReq;
// One queue per entity, shared by its blocks, so its requests leave in the order of their signals.
// The key does not keep the entity alive, so entries can expire.
EntityStates<std::deque<CloudRequestPtr>> CloudStorage::requestQueue;

namespace {

// Kinds of `dataType`, used as port types too. Kinds other than text and number are handled as
// lists, and kCloudTextList also turns each element into text.
constexpr std::int32_t kCloudText = 1;
constexpr std::int32_t kCloudNumber = 2;
constexpr std::int32_t kCloudTextList = 4;

REGISTER_NODE("logic.logic.CloudStorage", CloudStorage)

const platform::system::ResetRegistration resetOfCloudStorage{"logic::logic::CloudStorage", [] {
                                                                 CloudStorage::disconnected = false;
                                                                 CloudStorage::lastSent = 0;
                                                                 CloudStorage::pendingReq = nullptr;
                                                                 CloudStorage::requestQueue.clear();
                                                               }};

std::string cloudEntityText(const EntityPtr& entity) { return entity ? entity->toString() : std::string("null"); }

// Why a request can no longer be finished (its entity or block is gone); null while it can.
const char* cloudOrphanReason(const CloudRequest& request) {
  // The answer serves as test and as trace text: callers drop the request on anything but null.
  // The entity is checked before the block, so its reason wins when both are gone.
  const auto entity = request.entity.lock();
  if (!entity) return "its entity is gone";
  if (entity->zombie) return "its entity was despawned";
  if (entity->get_cleaned()) return "its entity was cleaned up";
  const auto node = request.node.lock();
  if (!node || node->get_cleaned()) return "its block is gone";
  return nullptr;
}

// The kind's value when the service holds nothing.
CloudValue cloudEmptyValue(std::int32_t kind) {
  // Just one member is filled, so the output signal carries a single type.
  if (kind == kCloudText) return {.str = std::string()};
  if (kind == kCloudNumber) return {.num = 0.0};
  return {.list = Dynamic::list().asList()};
}

std::string cloudElementText(const Dynamic& item) { return item.isText() ? item.asText() : item.toText(); }

}  // namespace

CloudStorage::CloudStorage(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Cloud",
                     .iconName = "upload_for_cloud.png",
                     .inputCount = 4,
                     .outputCount = 4,
                     .inputNames = {"name", "set", "get", "clear"},
                     .outputNames = {"set", "get", "clear", "fail"},
                     .passIndices = {false, true, true, true},
                     .inputTypes = {kCloudText, kCloudNumber, kCloudNumber, kCloudNumber},
                     .outputTypes = {kCloudNumber, kCloudNumber, kCloudNumber, kCloudNumber}}) {
  serializable(record, {"storageKey", "dataType"});
  isTrigger = true;
  _active = true;  // directly: set_active traces every change
  set_status(_storageKey);
  // The saved key is only the starting value: a "name" signal replaces runtimeKey until the next
  // reset.
  runtimeKey = _storageKey;
  skipTriggerRender = true;
}

// Overwrites a key received by signal as well, so the new setting counts at once.
std::string CloudStorage::set_storageKey(const std::string& key) {
  _storageKey = key;
  runtimeKey = key;
  set_status(key);
  return key;
}

std::int32_t CloudStorage::set_dataType(std::int32_t kind) {
  // The stored kind is what portType makes of the argument, so the code below uses _dataType and
  // not `kind`. The ports that follow it are the "set" input and the "set" and "get" outputs; a
  // port not made yet is passed as null.
  _dataType = NodeGroup::portType(kind, *this);
  setPortTypes(_dataType, {inputs.size() > 1 ? inputs[1] : nullptr, outputs.size() > 0 ? outputs[0] : nullptr,
                           outputs.size() > 1 ? outputs[1] : nullptr});
  if (get_renderable()) set_tag(_tag);  // the face shows the block name again; it stays "Cloud" whatever the kind
  return _dataType;
}

// Has to run before set_dataType() stores the new kind; afterwards the two compare equal and the
// links stay.
void CloudStorage::invalidateLinks(std::int32_t kind) {
  if (kind == _dataType) return;
  dropLinksOf({outputs.size() > 0 ? outputs[0] : nullptr, outputs.size() > 1 ? outputs[1] : nullptr,
               inputs.size() > 1 ? inputs[1] : nullptr});
}

void CloudStorage::validate() {
  if (disconnected) errorMessage = "Cloud updates were disabled by opening the editor.";
}

// --- signals ---

void CloudStorage::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                            const SignalList& list) {
  if (disconnected && index != 2) {
    TRACE("****************************************");
    TRACE("Warning! Cloud updates are disconnected.");
    TRACE("****************************************");
    return;
  }
  // Each return from here on calls endProfile() first; the refusal above comes before this call
  // and does not.
  Node::evaluate(entity, index, num, str, list);
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR: Cloud signal without a live entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  Dynamic value;
  CloudAction action = CloudAction::SET;
  switch (index) {
    case 0: {
      // Text is preferred over a number, and a signal with neither gives the key "null".
      // runtimeKey belongs to the block, so the new key holds for later requests of all its
      // entities.
      std::string key = str ? *str : (num ? platform::system::num::numberToString(*num) : std::string("null"));
      if (key.empty()) key = "<null>";
      TRACE("New runtime key:" + key);
      runtimeKey = key;
      if (RunState::live && LiveMode::watching(entity)) set_status(key);
      endProfile();
      return;
    }
    case 1:
      // The block's kind decides which part of the signal counts: a number block that gets only
      // text finds no value and refuses to save, instead of storing something of the wrong type.
      if (_dataType == kCloudText && str) value = *str;
      else if (_dataType == kCloudNumber && num) value = *num;
      else if (_dataType != kCloudText && _dataType != kCloudNumber && list) value = Dynamic::list(*list);  // as sent now
      if (value.isNull()) {
        TRACE("ERROR! refusing to save missing value for " + runtimeKey);
        endProfile();
        return;
      }
      break;
    case 2: action = CloudAction::GET; break;
    case 3: action = CloudAction::DEL; break;
    default:
      TRACE("ERROR: no input " + std::to_string(index) + " on " + toString());
      endProfile();
      return;
  }
  // Makes the client now if the entity has none, because sendReq() only looks it up.
  clientFor(entity);
  auto request = std::make_shared<CloudRequest>();
  request->entity = entity;
  request->node = std::static_pointer_cast<CloudStorage>(shared_from_this());
  request->action = action;
  // Copied at signal time, so a later "name" signal does not redirect requests already queued.
  request->key = runtimeKey;
  request->val = std::move(value);
  // Lists of entities that are gone would never be sent.
  std::erase_if(requestQueue, [](const auto& entry) { return entry.first.expired(); });
  auto& queue = requestQueue[entity];
  // The limit covers the entity's requests from all blocks together. The one pushed out fires no
  // output, not even "fail".
  if (queue.size() >= MAX_QUEUED_MSGS) {
    TRACE("Warning: CloudMessage queue too long, discard oldest request...");
    queue.pop_front();
  }
  queue.push_back(std::move(request));
  endProfile();
}

// One step of the exchange for one entity: finish the pending request if it is this block's and
// answered, then perhaps send the next. Both can happen in the same call.
void CloudStorage::trigger(const EntityPtr& entity, double now) {
  startProfile();
  // Must come first: a pending request whose entity or block is gone would never pass the owner
  // test below, and would stop sending for every block.
  dropOrphanedPending();
  if (pendingReq) {
    const CloudRequest& pending = *pendingReq;
    // Only the entity and block that made it finish it.
    if (pending.entity.lock() != entity || pending.node.lock().get() != this || !pending.complete) {
      endProfile();
      return;
    }
    if (now - pending.sentAt > REQUEST_TIMEOUT) {
      TRACE("ERROR! CloudMessage timeout, moving on...");
      pendingReq = nullptr;
      endProfile();
    } else {
      TRACE("finish up pending req...");
      completePendingRequest();
    }
  }
  // The outputs fired above may have run other blocks, so the block is checked again for cleanup
  // and the queue is looked up only after this. A gap of exactly MIN_REQ_DELAY still waits.
  if (get_cleaned() || !(now - lastSent > MIN_REQ_DELAY)) {
    endProfile();
    return;
  }
  const auto found = requestQueue.find(entity);
  if (found != requestQueue.end()) {
    auto& queue = found->second;
    // A request of a block that is gone would hold the entity's queue for good.
    while (!queue.empty() && cloudOrphanReason(*queue.front())) {
      TRACE("ERROR! dropping a queued CloudMessage: " + std::string(cloudOrphanReason(*queue.front())));
      queue.pop_front();
    }
    // Only the block that made the front request sends it. If block A queued a set and block B
    // then a get, B's trigger does nothing until A's has sent the set.
    if (!queue.empty() && queue.front()->node.lock().get() == this) {
      const CloudRequestPtr next = queue.front();
      queue.pop_front();
      sendReq(next);
    }
  }
  endProfile();
}

void CloudStorage::dropOrphanedPending() {
  if (!pendingReq) return;
  if (const char* reason = cloudOrphanReason(*pendingReq)) {
    TRACE(std::string("ERROR! dropping the pending CloudMessage: ") + reason + ", moving on...");
    pendingReq = nullptr;
  }
}

void CloudStorage::sendReq(const CloudRequestPtr& request) {
  TRACE("send request...");
  const auto entity = request ? request->entity.lock() : nullptr;
  const auto found = entity ? clients.find(entity) : clients.end();
  // trigger() has already taken the request off the queue, so one without a client is dropped here
  // with a trace.
  if (found == clients.end() || !found->second) {
    TRACE("Warning: Cannot send request from null client!");
    return;
  }
  const auto client = found->second;
  // Pending before the client is asked, so an answer that comes at once still finds its request.
  request->client = client;
  pendingReq = request;
  // trigger() compares its `now` with this stamp, so `now` must come from the same clock.
  lastSent = platform::system::Clock::stamp();
  request->sentAt = lastSent;
  switch (request->action) {
    case CloudAction::SET: client->setCloudVar(request->key, request->val); break;
    case CloudAction::GET: client->getCloudVar(request->key); break;
    case CloudAction::DEL: client->deleteCloudVar(request->key); break;
  }
}

void CloudStorage::completePendingRequest() {
  // The local pointer keeps the request alive while the shared slot is emptied ahead of the
  // outputs, so code they run finds no stale pending request.
  const CloudRequestPtr request = pendingReq;
  pendingReq = nullptr;
  if (!request) return;
  // Outputs 0 to 2 are in the order of CloudAction, so a successful GET leaves by output 1; a
  // failure of any action leaves by 3. Renumbering the enum would move the outputs.
  const std::int32_t out = request->success ? static_cast<std::int32_t>(request->action) : 3;
  // After a failure `val` is still the request's own: a failed set of 5 on a number block sends 5
  // to "fail", while a failed get has no value and sends the empty one.
  const CloudValue value = convert(_dataType, request->val, request->answered);
  evaluateOutputs(request->entity.lock(), out, value.num, value.str, value.list);
}

CloudValue CloudStorage::convert(std::int32_t kind, const Dynamic& val, bool answer) {
  // The request's own value goes the way an answer of it would.
  const std::string text = answer && val.isText() ? val.asText() : Json::stringify(val);
  if (text == "null") return cloudEmptyValue(kind);
  if (kind == kCloudNumber) return {.num = platform::system::num::parseFloat(text)};
  std::string error;
  // A text block needs JSON as well: an answer of "hi" in quotes gives hi, but a bare hi does not
  // parse and gives the empty text.
  const std::optional<Dynamic> parsed = Json::parse(text, &error);
  if (!parsed) {
    TRACE("ERROR! CloudMessage value is no JSON (" + error + "); using the empty value: " + text);
    return cloudEmptyValue(kind);
  }
  if (kind == kCloudText) return {.str = cloudElementText(*parsed)};
  const auto items = parsed->asList();
  if (!items) {
    TRACE("ERROR! CloudMessage value is no list; using an empty list: " + text);
    return cloudEmptyValue(kind);
  }
  if (kind == kCloudTextList)
    for (auto& item : *items) item = cloudElementText(item);
  return {.list = items};
}

// --- clients and answers ---

std::shared_ptr<server::CloudVarsClient> CloudStorage::clientFor(const EntityPtr& entity) {
  // Expired entries are swept only when a new client has to be made, so the usual case is a single
  // lookup.
  if (const auto found = clients.find(entity); found != clients.end()) return found->second;
  // Clients of entities that are gone: their answers could never be finished.
  for (auto it = clients.begin(); it != clients.end();) {
    if (it->first.expired()) {
      if (it->second) it->second->cleanup();
      it = clients.erase(it);
    } else {
      ++it;
    }
  }
  auto client = std::make_shared<server::CloudVarsClient>();
  // Attached before the client is handed out, so no request can be answered without a handler.
  addHandlers(client);
  clients.emplace(entity, client);
  return client;
}

void CloudStorage::addHandlers(const std::shared_ptr<server::CloudVarsClient>& client) {
  // Kept only to be compared, not to be followed; a shared pointer in the client's own listener
  // would keep the client alive. The listeners also hold a plain `this`, so they must be gone
  // before the block is.
  const server::CloudVarsClient* from = client.get();
  clientListeners.add(*client, server::RESTClientEvent::FAILURE,
                      platform::events::Listener([this, from](platform::events::Event& e) { reqFailed(from, e); }));
  clientListeners.add(*client, server::RESTClientEvent::SUCCESS,
                      platform::events::Listener([this, from](platform::events::Event& e) { reqOK(from, e); }));
}

// Matches an answer to the pending request by the client that sent it. An answer can arrive after
// a reset or after its request was dropped; null then tells the handler to ignore it.
CloudRequest* CloudStorage::creditedRequest(const server::CloudVarsClient* client, const char* what) {
  if (!pendingReq) {
    TRACE(std::string("ERROR! Wow, this is bad - can't find ") + what + " request");
    return nullptr;
  }
  if (pendingReq->client.lock().get() != client) {
    TRACE("ERROR! CloudMessage answer from a client that did not send the pending request; ignored");
    return nullptr;
  }
  return pendingReq.get();
}

void CloudStorage::reqOK(const server::CloudVarsClient* client, platform::events::Event& event) {
  const auto* answer = dynamic_cast<server::RESTClientEvent*>(&event);
  const Dynamic response = answer ? answer->response : Dynamic();
  TRACE("pending request OK:" + response.toText());
  // The response takes the place of the value that was sent, so "set" fires with what the service
  // answered. No output fires here; that waits for trigger().
  if (CloudRequest* request = creditedRequest(client, "successful")) {
    request->val = response;
    request->answered = true;
    request->success = true;
    request->complete = true;
  }
}

void CloudStorage::reqFailed(const server::CloudVarsClient* client, platform::events::Event&) {
  TRACE("ERROR! CloudMessage failed.");
  // `val` and `answered` stay as they were, which lets "fail" carry the value that was to be set.
  if (CloudRequest* request = creditedRequest(client, "broken")) {
    request->success = false;
    request->complete = true;
  }
}

// --- reset ---

void CloudStorage::reset(bool flag) {
  TRACE("** cloud storage reset **");
  // The queues are shared, so this clears them for all blocks, not just this one. Entities that
  // cannot reset keep theirs.
  for (auto it = requestQueue.begin(); it != requestQueue.end();) {
    const auto entity = it->first.lock();
    if (!entity) {
      it = requestQueue.erase(it);
    } else if (entity->get_canReset()) {
      TRACE("-- clean up entity request queue:" + cloudEntityText(entity));
      it = requestQueue.erase(it);
    } else {
      ++it;
    }
  }
  // Dropped whichever block sent it; if its answer still comes, creditedRequest() finds no pending
  // request and ignores it.
  pendingReq = nullptr;
  runtimeKey = _storageKey;
  set_status(_storageKey);
  Node::reset(flag);
}

// Clears only what is still queued. A pending request of the entity stays and can be finished by
// trigger().
void CloudStorage::resetEntity(const EntityPtr& entity) {
  if (!entity) return;
  if (const auto found = requestQueue.find(entity); found != requestQueue.end()) {
    TRACE("-- clean up entity request queue:" + cloudEntityText(entity));
    requestQueue.erase(found);
  }
}

void CloudStorage::debugDump() const {
  TRACE("pending request:" + std::string(pendingReq ? cloudActionName(pendingReq->action) : "none") +
        (pendingReq ? " " + pendingReq->key : std::string()));
  for (const auto& [weak, queue] : requestQueue) {
    const auto entity = weak.lock();
    const auto cls = entity ? entity->entityClass : nullptr;
    TRACE("queue of " + (cls ? cls->get_name() : std::string("null")) + ": " + std::to_string(queue.size()));
  }
  for (const auto& [weak, client] : clients) TRACE("client of " + cloudEntityText(weak.lock()));
}

const NodePropertyTable& CloudStorage::properties() const {
  // Built once, on the first call. Writes to storageKey and dataType pass through their setters
  // and so update status and ports; runtimeKey is a plain member, so writing it leaves the status
  // as it is.
  static const NodePropertyTable table =
      PropertyTable<CloudStorage>(Node::baseProperties())
          .accessor("storageKey", &CloudStorage::get_storageKey, &CloudStorage::set_storageKey)
          .accessor("dataType", &CloudStorage::get_dataType, &CloudStorage::set_dataType)
          .member("runtimeKey", &CloudStorage::runtimeKey);
  return table;
}

}  // namespace logic::logic
