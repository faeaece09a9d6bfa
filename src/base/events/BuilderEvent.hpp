#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Event.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace platform::dynamic {
template <class T>
class PropertyTable;
}

namespace events {

// A general event: the sender names the type and attaches any value.
class BuilderEvent : public platform::events::Event {
 public:
  explicit BuilderEvent(std::string type, platform::Dynamic data = {}, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;

  // The plain fields by name.
  static const platform::dynamic::PropertyTable<BuilderEvent>& properties();

  platform::Dynamic data;
};

}  // namespace events
