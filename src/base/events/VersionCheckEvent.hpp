#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::dynamic {
template <class T>
class PropertyTable;
}

namespace events {

// A version check against the web API has finished.
class VersionCheckEvent : public platform::events::Event {
 public:
  static constexpr const char* VERSION_CHECK_COMPLETE = "VersionCheckComplete";

  explicit VersionCheckEvent(bool needsUpdate, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;

  // The plain fields by name.
  static const platform::dynamic::PropertyTable<VersionCheckEvent>& properties();

  // the server holds another version
  bool needsUpdate = false;
};

}  // namespace events
