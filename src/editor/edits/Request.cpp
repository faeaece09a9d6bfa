/*
 * Connects one web client to a pair of reply handlers and keeps the request alive while a reply is
 * handled. `create` wires the client's success and failure events to the request, `send` invokes
 * the client, and both events meet in `reply`, which gives the failure notice and then calls the
 * matching handler. `Unanswered` can hold the owning reference in place of a view; the handlers it
 * wraps drop that reference once they have run.
 */
#include "editor/edits/Request.hpp"

#include <algorithm>

#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConnectionAlert.hpp"

namespace edits {

using platform::events::Event;
using platform::events::Listener;
using server::RESTClientEvent;

std::shared_ptr<Request> Request::create(std::string controller, std::int32_t id, FailureNotice notice,
                                         ReplyHandler onSuccess, ReplyHandler onFailure) {
  auto client = std::make_shared<server::RESTClient>(std::move(controller), id);
  std::shared_ptr<Request> request(new Request(client, notice, std::move(onSuccess), std::move(onFailure)));
  request->listeners_.add(*client, RESTClientEvent::SUCCESS, Listener::method(request.get(), &Request::succeeded));
  request->listeners_.add(*client, RESTClientEvent::FAILURE, Listener::method(request.get(), &Request::failed));
  return request;
}

Request::Request(std::shared_ptr<server::RESTClient> client, FailureNotice notice, ReplyHandler onSuccess,
                 ReplyHandler onFailure)
    : client_(std::move(client)), notice_(notice), onSuccess_(std::move(onSuccess)), onFailure_(std::move(onFailure)) {}

Request::~Request() {
  // Unhooked before the cleanup: the listeners hold a raw pointer to this request, so an event
  // raised while the client cleans up must not find them.
  listeners_.clear();
  client_->cleanup();
}

void Request::send(const std::string& action, const platform::Dynamic& params,
                   const std::shared_ptr<server::PostData>& post) {
  const auto keep = shared_from_this();
  client_->invoke(action, params, post);
}

bool Request::owns(const Event& reply) const {
  return reply.get_target().get() == static_cast<const platform::events::EventDispatcher*>(client_.get());
}

void Request::succeeded(Event& event) { reply(event, true); }
void Request::failed(Event& event) { reply(event, false); }

void Request::reply(Event& event, bool success) {
  // A handler may let the view's reference go: this request stays until the handler is done.
  const auto keep = shared_from_this();
  auto* answer = dynamic_cast<RESTClientEvent*>(&event);
  if (!answer) {
    TRACE("ERROR - a reply to " + client_->controller + " that is no web-API reply, ignored");
    return;
  }
  if (!success) {
    if (notice_.trace) TRACE(notice_.trace);
    if (notice_.alert) ui::ConnectionAlert::create(notice_.alert);
  }
  if (const auto& handler = success ? onSuccess_ : onFailure_) handler(*answer);
}

void Unanswered::release(const Event& reply) {
  std::erase_if(requests_, [&reply](const auto& request) { return request->owns(reply); });
}

ReplyHandler Unanswered::releasing(ReplyHandler handler) {
  return [this, handler = std::move(handler)](RESTClientEvent& reply) {
    // Handler first, then release: `Request::reply` still holds the request, so erasing it here
    // cannot destroy the function being run. The captured `this` means the list must outlive its
    // requests.
    if (handler) handler(reply);
    release(reply);
  };
}

void Unanswered::clear() {
  // Emptied first: a request's end may reach code that looks at the list.
  const auto pending = std::move(requests_);
  // The list's references end when `pending` leaves scope, after the list is already empty.
  requests_.clear();
}

}  // namespace edits
