#pragma once
// Small helpers shared by the display tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayObject.hpp"
#include "platform/events/Listener.hpp"

namespace displaytest {

inline platform::events::Listener on(std::function<void(platform::events::Event&)> fn) {
  return platform::events::Listener(std::move(fn));
}

// Records "<name>:<type>" for every event of the given types reaching an object.
struct Recorder {
  std::vector<std::string> log;
  void watch(const std::shared_ptr<platform::display::DisplayObject>& obj, const std::string& name,
             const std::vector<std::string>& types, bool capture = false) {
    for (const auto& t : types)
      obj->addEventListener(t, on([this, name](platform::events::Event& e) { log.push_back(name + ":" + e.get_type()); }),
                            capture);
  }
};

}  // namespace displaytest
