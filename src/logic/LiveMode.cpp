#include "logic/LiveMode.hpp"

#include <algorithm>

#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"

namespace logic {

bool LiveMode::forceUpdate = false;
std::vector<std::shared_ptr<Node>> LiveMode::liveNodes;
std::vector<std::shared_ptr<Link>> LiveMode::liveLinks;

namespace {
const platform::system::ResetRegistration resetOfLiveMode{"logic::LiveMode", &LiveMode::reset};
}  // namespace

void LiveMode::reset() {
  forceUpdate = false;
  while (!liveNodes.empty()) liveNodes.pop_back();
  while (!liveLinks.empty()) {
    liveLinks.back()->deactivate();
    liveLinks.pop_back();
  }
  render();
}

void LiveMode::render() {
  // The highlight is drawn into the open workbench; with no workbench there is nothing to draw.
}

void LiveMode::enableLink(const std::shared_ptr<Link>& link) {
  if (!link) return;
  link->liveStamp = platform::system::Clock::stamp();
  if (std::find(liveLinks.begin(), liveLinks.end(), link) == liveLinks.end()) liveLinks.push_back(link);
}

}  // namespace logic
