#pragma once
#include <string>
#include <vector>

#include "platform/events/Event.hpp"

namespace platform::events {

// Files dropped on the program's window from the desktop, all of one drop, in the order the system gave
// them ("filesDropped", dispatched on the stage, neither bubbling nor cancelable).
class FileDropEvent : public Event {
 public:
  static constexpr const char* FILES_DROPPED = "filesDropped";
  // The most paths one drop carries; the rest are refused with a trace where the drop is taken in.
  static constexpr std::size_t MAX_FILES = 1024;

  explicit FileDropEvent(std::string type, std::vector<std::string> files = {});
  std::shared_ptr<Event> clone() const override { return cloneEvent(*this); }

  const std::vector<std::string>& get_files() const { return files_; }

 private:
  std::vector<std::string> files_;
};

}  // namespace platform::events
