/*
 * Turns what happens to one URL loader into RESTClientEvents that this object dispatches.
 * adoptLoader subscribes the four handlers; completion goes to the subclass's responseHandler,
 * while the two error handlers build a FAILURE result and send it through the virtual
 * dispatchResult. A status event is only traced. adoptLoader and dropLoader change loader and
 * loaderListeners_ together, so that the subscriptions belong to the current loader.
 */
#include "server/WebClient.hpp"

#include "platform/events/Listener.hpp"
#include "platform/net/HTTPStatusEvent.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/SecurityErrorEvent.hpp"
#include "platform/net/URLLoader.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"

namespace server {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
namespace net = platform::net;

WebClient::WebClient(std::string name) : name_(std::move(name)) {
  // Made in the constructor, before the client is shared: the subscriptions go with the client.
  adoptLoader(std::make_shared<net::URLLoader>());
}

WebClient::~WebClient() = default;

void WebClient::adoptLoader(std::shared_ptr<net::URLLoader> other) {
  // Cleared first, so that the old loader, which others may still share, stops calling this
  // client. A null `other` then leaves the client with neither loader nor subscriptions.
  loaderListeners_.clear();
  loader = std::move(other);
  if (!loader) return;
  loaderListeners_.add(*loader, net::HTTPStatusEvent::HTTP_STATUS, Listener::method(this, &WebClient::httpStatusHandler));
  // The pointer names a pure virtual method; the call finds the subclass's override when the event
  // arrives, after construction is over.
  loaderListeners_.add(*loader, Event::COMPLETE, Listener::method(this, &WebClient::responseHandler));
  loaderListeners_.add(*loader, net::IOErrorEvent::IO_ERROR, Listener::method(this, &WebClient::ioErrorHandler));
  loaderListeners_.add(*loader, net::SecurityErrorEvent::SECURITY_ERROR,
                       Listener::method(this, &WebClient::securityErrorHandler));
}

void WebClient::dropLoader() {
  loaderListeners_.clear();
  loader.reset();
}

void WebClient::ioErrorHandler(net::IOErrorEvent& event) {
  // Holds the client until the handler returns, since a FAILURE listener may release the last
  // outside reference. Null if no shared_ptr owns the client.
  const auto keep = weak_from_this().lock();
  TRACE("[" + name_ + ".ioErrorHandler] IO Error for (" + net::redactUrl(requestUrl()) + "): " + event.toString());
  // A reply without data stays nullopt, while an empty reply is an empty string, so errorReply can
  // tell them apart.
  std::optional<std::string> body;
  if (loader && loader->hasData()) {
    body = loader->dataText();
    if (verbose && !body->empty()) TRACE(net::redactText(*body));
  }
  dispatchResult(RESTClientEvent::FAILURE, Dynamic::record({{"msg", "IO Error"}, {"json", errorReply(body)}}));
}

void WebClient::securityErrorHandler(net::SecurityErrorEvent& event) {
  const auto keep = weak_from_this().lock();
  TRACE("[" + name_ + ".SecurityErrorEvent] Security Error for (" + net::redactUrl(requestUrl()) +
        "): " + event.toString());
  dispatchResult(RESTClientEvent::FAILURE, failure("Security Error"));
}

void WebClient::httpStatusHandler(net::HTTPStatusEvent& event) {
  TRACE("[RESTClientEvent.httpStatusHandler] got HTTP status for(" + net::redactUrl(requestUrl()) +
        "): " + event.toString() + " / " + std::to_string(event.get_status()));
}

void WebClient::dispatchResult(const char* type, Dynamic response) {
  dispatchEvent(std::make_shared<RESTClientEvent>(type, false, false, std::move(response)));
}

Dynamic WebClient::failure(const char* msg) { return Dynamic::record({{"msg", msg}}); }

}  // namespace server
