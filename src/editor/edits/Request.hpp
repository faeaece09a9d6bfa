#pragma once
// The editor's one way to the web API: a request holds its client and hears every reply with one success and
// one failure handler. The view that sends keeps the request until it has its reply (or no longer wants it);
// the request keeps itself alive while it sends, since a packaged answer comes back before the send returns
// and its handler may let the view's reference go.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::events {
class Event;
}

namespace server {
class PostData;
class RESTClient;
class RESTClientEvent;
}  // namespace server

namespace edits {

using ReplyHandler = std::function<void(server::RESTClientEvent&)>;

// What a failed request tells before its failure handler runs, each as it stands; null: nothing.
struct FailureNotice {
  const char* trace = nullptr;
  const char* alert = nullptr;  // the connection alert's message
};

class Request : public std::enable_shared_from_this<Request> {
 public:
  // Builds the client of the controller (and record id, when 1 or more) and wires the handlers once: every
  // reply of the client reaches one of them. Either may be empty.
  static std::shared_ptr<Request> create(std::string controller, std::int32_t id, FailureNotice notice,
                                         ReplyHandler onSuccess, ReplyHandler onFailure);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  // Unhooks and cleans up the client: a reply still on its way reaches no handler.
  ~Request();

  // Sends with the client: a POST of `post` when given, else a GET. A send while an earlier one waits takes
  // the client over, and only the newer reply comes.
  void send(const std::string& action, const platform::Dynamic& params = {},
            const std::shared_ptr<server::PostData>& post = nullptr);

  // Whether the reply is one of this request's.
  bool owns(const platform::events::Event& reply) const;

  // The client, for what it last sent.
  server::RESTClient& client() const { return *client_; }

 private:
  Request(std::shared_ptr<server::RESTClient> client, FailureNotice notice, ReplyHandler onSuccess,
          ReplyHandler onFailure);
  void succeeded(platform::events::Event& event);
  void failed(platform::events::Event& event);
  void reply(platform::events::Event& event, bool success);

  std::shared_ptr<server::RESTClient> client_;
  FailureNotice notice_;
  ReplyHandler onSuccess_;
  ReplyHandler onFailure_;
  platform::events::Subscriptions listeners_;  // last: unhooked before the client goes
};

// Requests sent and not yet answered, each kept until its own reply has been heard. A packaged answer may come
// back before the send returns: a request is kept before it is sent.
class Unanswered {
 public:
  void keep(std::shared_ptr<Request> request) { requests_.push_back(std::move(request)); }
  // Lets the reply's own request go; the others keep waiting.
  void release(const platform::events::Event& reply);
  // `handler` (if any), then the reply's own request let go.
  ReplyHandler releasing(ReplyHandler handler);
  std::size_t size() const { return requests_.size(); }
  bool empty() const { return requests_.empty(); }
  // Lets every request go: their replies reach no handler.
  void clear();

 private:
  std::vector<std::shared_ptr<Request>> requests_;
};

// A handler that reaches the view only while it lives; `f(view, reply)`.
template <class View, class F>
ReplyHandler whileAlive(const std::shared_ptr<View>& view, F f) {
  return [weak = std::weak_ptr<View>(view), f = std::move(f)](server::RESTClientEvent& event) {
    if (const auto self = weak.lock()) f(*self, event);
  };
}

}  // namespace edits
