#include "logic/LiveMode.hpp"

#include "logic/Node.hpp"
#include "platform/system/Resets.hpp"

namespace logic {

bool LiveMode::forceUpdate = false;
std::vector<std::shared_ptr<Node>> LiveMode::liveNodes;

namespace {
const platform::system::ResetRegistration resetOfLiveMode{"logic::LiveMode", &LiveMode::reset};
}  // namespace

void LiveMode::reset() {
  forceUpdate = false;
  while (!liveNodes.empty()) liveNodes.pop_back();
  // Links join the highlighting once they exist.
  render();
}

void LiveMode::render() {
  // The highlight is drawn into the open workbench; with no workbench there is nothing to draw.
}

}  // namespace logic
