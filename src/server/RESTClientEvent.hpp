#pragma once
// The result of a web-API or cloud-variables request.
#include <memory>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"

namespace server {

class RESTClientEvent : public platform::events::Event {
 public:
  static constexpr const char* SUCCESS = "RESTClientSuccess";
  static constexpr const char* FAILURE = "RESTClientFailure";
  static constexpr const char* PROGRESS = "RESTClientProgress";  // declared, never sent

  explicit RESTClientEvent(std::string type, bool bubbles = false, bool cancelable = false,
                           platform::Dynamic response = {})
      : Event(std::move(type), bubbles, cancelable), response(std::move(response)) {}

  std::shared_ptr<platform::events::Event> clone() const override { return platform::events::cloneEvent(*this); }

  // Success: the parsed reply (the reply text for cloud variables). Failure: {"msg": ..., "json": ...}.
  platform::Dynamic response;
};

}  // namespace server
