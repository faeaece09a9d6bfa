/*
 * Saves a behavior component and checks whether its stored version differs from the one loaded.
 * Both operations hold the component weakly in their reply handlers, so a pending request doesn't
 * keep it alive. They differ in ownership: a save is kept in the caller's pending list until
 * answered, while a version check is returned for the caller to hold.
 */
#include "editor/edits/BehaviorEdits.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "model/BehaviorComponent.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConnectionAlert.hpp"

namespace edits {

using model::BehaviorComponent;
using server::RESTClientEvent;

void saveBehaviors(const std::shared_ptr<BehaviorComponent>& component, std::int32_t entityClassId,
                   Unanswered& pending) {
  auto save = component->saveRecord(entityClassId);
  // With no record to save, nothing is created, listed or sent.
  if (!save) return;
  const std::weak_ptr<BehaviorComponent> weak = component;
  // The list owns its requests, so it outlives every reply they hear.
  const auto request = Request::create(
      BehaviorComponent::CONTROLLER, component->id, {nullptr, BehaviorComponent::SAVE_ALERT},
      pending.releasing([weak](RESTClientEvent& reply) {
        if (const auto saved = weak.lock()) saved->saved(reply.response);
      }),
      pending.releasing(nullptr));
  // Traced before the send, which moves the form out of the record.
  BehaviorComponent::traceSaveAction(*save);
  // A packaged answer may come back before the send returns: the request is listed first.
  pending.keep(request);
  request->send(save->action, platform::Dynamic(), server::PostData::fromUrlVars(std::move(save->form)));
}

std::shared_ptr<Request> checkBehaviorVersion(const std::shared_ptr<BehaviorComponent>& component,
                                              std::function<void(bool needsUpdate)> onAnswer,
                                              std::function<void()> onFailure) {
  TRACE("Checking behavior " + std::to_string(component->id) +
        " to see if version is stale:" + std::to_string(component->version));
  // Shared by a failed request and an unusable reply: the alert goes up first, then the caller's
  // callback runs, if there is one.
  const auto failed = [onFailure = std::move(onFailure)] {
    ui::ConnectionAlert::create("Unable to verify behavior version!");
    if (onFailure) onFailure();
  };
  const std::weak_ptr<BehaviorComponent> weak = component;
  auto request = Request::create(
      BehaviorComponent::CONTROLLER, component->id, {},
      [weak, failed, onAnswer = std::move(onAnswer)](RESTClientEvent& reply) {
        const auto checked = weak.lock();
        // If the component is gone, the reply is dropped and neither callback runs.
        if (!checked) return;
        // A reply that is no version must not pass for version 0: that would read as a change and reload
        // the graph.
        if (!reply.response.isNumber()) {
          TRACE("ERROR: behavior version reply is no number: " +
                platform::dynamic::Json::stringify(reply.response).substr(0, 200));
          failed();
          return;
        }
        const std::int32_t stored = reply.response.toInt();
        TRACE("Behavior version check complete. old: " + std::to_string(checked->version) +
              " new:" + std::to_string(stored));
        // Any difference counts, not just a newer version: 5 here against a stored 4 also asks for
        // an update.
        if (onAnswer) onAnswer(checked->version != stored);
      },
      [weak, failed](RESTClientEvent&) {
        if (weak.lock()) failed();
      });
  // A packaged answer can run the callbacks inside this call, before the caller has the returned
  // request.
  request->send("version");
  return request;
}

}  // namespace edits
