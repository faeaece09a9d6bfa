#pragma once
// What every client of a web service shares: a URL loader hooked to the client's handlers for as long
// as the client lives, the error handlers and the result events (RESTClientEvents). Keep clients in
// std::shared_ptr.
#include <memory>
#include <optional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::net {
class URLLoader;
class HTTPStatusEvent;
class IOErrorEvent;
class SecurityErrorEvent;
}  // namespace platform::net

namespace server {

class WebClient : public platform::events::EventDispatcher {
 public:
  ~WebClient() override;

  // The loader's listeners.
  virtual void responseHandler(platform::events::Event& event) = 0;
  void ioErrorHandler(platform::net::IOErrorEvent& event);
  void securityErrorHandler(platform::net::SecurityErrorEvent& event);
  void httpStatusHandler(platform::net::HTTPStatusEvent& event);

  bool verbose = true;  // trace the raw replies (secrets masked)
  std::shared_ptr<platform::net::URLLoader> loader;

 protected:
  // `name` starts the client's trace lines.
  explicit WebClient(std::string name);

  // Unhooks and drops the loader: a reply still in flight no longer reaches this client.
  void dropLoader();
  // Takes the loader, with a transfer it may carry, to this client's handlers in place of its own.
  void adoptLoader(std::shared_ptr<platform::net::URLLoader> other);
  virtual void dispatchResult(const char* type, platform::Dynamic response);
  static platform::Dynamic failure(const char* msg);

  // The URL that error traces name.
  virtual std::string requestUrl() const = 0;
  // The "json" of an IO error's result, from the error reply's body (none: the reply had no data).
  virtual platform::Dynamic errorReply(const std::optional<std::string>& body) const = 0;

 private:
  std::string name_;
  platform::events::Subscriptions loaderListeners_;  // last: unhooked before the loader goes
};

}  // namespace server
