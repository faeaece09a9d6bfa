#pragma once
// Shows the frame rate in a label: the prefix, then whole frames per second. It counts enter-frame events and,
// once at least a second has passed, turns the count into a rate and shows it at once. It measures from its
// construction on a stage, or from `start`, until it leaves the stage or `stop` is called.
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/components/Component.hpp"

namespace platform::events {
class Event;
}

namespace com::corvix::components {

class Label;

class FPSMeter : public Component {
 public:
  static std::shared_ptr<FPSMeter> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                          double xpos = 0, double ypos = 0, const std::string& prefix = "FPS:");
  FPSMeter() = default;  // use create()

  // Writes prefix and rate into the label.
  void draw() override;

  void start();
  void stop();
  void onEnterFrame(platform::events::Event& event);
  void onRemovedFromStage(platform::events::Event& event);

  const std::string& get_prefix() const { return _prefix; }
  // Shown with the next measured rate (or any redraw).
  const std::string& set_prefix(const std::string& value);
  std::int32_t get_fps() const { return _fps; }
  const std::shared_ptr<Label>& get_label() const { return _label; }

 protected:
  void addChildren() override;

  std::shared_ptr<Label> _label;
  std::int32_t _startTime = 0;
  std::int32_t _frames = 0;
  std::string _prefix;
  std::int32_t _fps = 0;
};

}  // namespace com::corvix::components
