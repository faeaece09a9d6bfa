#pragma once
// The Cloud Storage block: keeps one value per key in the cloud-variables service. Signals only queue
// requests; the block's trigger sends them, one at a time for the whole program and at most one every
// MIN_REQ_DELAY seconds, and fires "set", "get", "clear" or "fail" once the answer has come. Disconnected
// (the controller disconnects it when someone other than the game's author opens the editor), it still
// serves "get" but refuses every change.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"
#include "logic/logic/CloudAction.hpp"
#include "platform/events/Subscription.hpp"

namespace server {
class CloudVarsClient;
}

namespace logic::logic {

class CloudStorage;

// One request, from the signal that made it to the trigger that finishes it. It holds its entity, block
// and client weakly: a request must not keep an entity or a block alive.
struct CloudRequest {
  std::weak_ptr<core::Entity> entity;
  std::weak_ptr<CloudStorage> node;
  // The client that sent it (none while queued): only that client's answer finishes it.
  std::weak_ptr<server::CloudVarsClient> client;
  CloudAction action = CloudAction::SET;
  std::string key;
  platform::Dynamic val;  // the value to store; the answer text once answered
  bool answered = false;  // val holds the service's answer
  bool success = false;
  bool complete = false;
  double sentAt = 0;
};
using CloudRequestPtr = std::shared_ptr<CloudRequest>;

// What an output carries: one of the three parts, by the block's kind.
struct CloudValue {
  SignalNum num{};
  SignalStr str{};
  SignalList list{};
};

class CloudStorage : public ::logic::Node {
 public:
  static constexpr double MIN_REQ_DELAY = 3.0;
  static constexpr std::size_t MAX_QUEUED_MSGS = 10;
  static constexpr double REQUEST_TIMEOUT = 10.0;
  static constexpr const char* DEFAULT_KEY = "My Cloud Value";

  static bool disconnected;
  static void disconnect() { disconnected = true; }
  // Shared by every Cloud block: when the last request went out, the one on its way, and the requests
  // waiting per entity (oldest first; entities held weakly).
  static double lastSent;
  static CloudRequestPtr pendingReq;
  static EntityStates<std::deque<CloudRequestPtr>> requestQueue;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.CloudStorage"), which also enters it in the reset registry.
  CloudStorage(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  const std::string& get_storageKey() const { return _storageKey; }
  std::string set_storageKey(const std::string& key);
  std::int32_t get_dataType() const { return _dataType; }
  // Anything but Text (1), Number List (3) and Text List (4) becomes Number (2).
  std::int32_t set_dataType(std::int32_t kind);
  // Before a change of kind: drops the links of the typed ports ("set" and "get" out, "set" in).
  void invalidateLinks(std::int32_t kind);

  // 0 "name", 1 "set", 2 "get", 3 "clear": queues a request (or renames the key).
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Finishes the entity's answered request of this block, then sends its next one when the delay allows.
  void trigger(const EntityPtr& entity, double now) override;
  void sendReq(const CloudRequestPtr& request);
  void completePendingRequest();
  void validate() override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void debugDump() const;
  const NodePropertyTable& properties() const override;

  // The value an output carries for the request's value: the answer text (`answer`) or the request's own value,
  // by kind. Exactly "null" gives the kind's empty value; an answer a text or list kind cannot read gives it too,
  // traced.
  static CloudValue convert(std::int32_t kind, const platform::Dynamic& val, bool answer);

  // The key new requests use; one per block, shared by all its entities.
  std::string runtimeKey;
  // One client per entity, made at its first request and kept while the entity lives.
  EntityStates<std::shared_ptr<server::CloudVarsClient>> clients;

 private:
  std::shared_ptr<server::CloudVarsClient> clientFor(const EntityPtr& entity);
  void addHandlers(const std::shared_ptr<server::CloudVarsClient>& client);
  // The answers: credited to the pending request only when `client` sent it.
  void reqOK(const server::CloudVarsClient* client, platform::events::Event& event);
  void reqFailed(const server::CloudVarsClient* client, platform::events::Event& event);
  // The pending request when `client` sent it; else none, traced (`what`: "successful" or "broken").
  static CloudRequest* creditedRequest(const server::CloudVarsClient* client, const char* what);
  // Drops the pending request when its entity or block is gone, traced: only they could finish it.
  static void dropOrphanedPending();

  std::string _storageKey = DEFAULT_KEY;
  std::int32_t _dataType = 2;
  platform::events::Subscriptions clientListeners;  // last: unhooked before the clients go
};

}  // namespace logic::logic
