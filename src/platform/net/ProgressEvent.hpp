#pragma once
#include <string>

#include "platform/events/Event.hpp"

namespace platform::net {

// How much of a reply has arrived ("progress"); bytesTotal is 0 while the size is not known.
class ProgressEvent : public events::Event {
 public:
  static constexpr const char* PROGRESS = "progress";

  explicit ProgressEvent(std::string type, bool bubbles = false, bool cancelable = false, double bytesLoaded = 0,
                         double bytesTotal = 0);
  std::shared_ptr<events::Event> clone() const override { return events::cloneEvent(*this); }

  double get_bytesLoaded() const { return bytesLoaded_; }
  double get_bytesTotal() const { return bytesTotal_; }
  std::string toString() const;

 private:
  double bytesLoaded_;
  double bytesTotal_;
};

}  // namespace platform::net
