#include "logic/LiveMode.hpp"

#include <algorithm>
#include <cmath>

#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"

namespace logic {

bool LiveMode::forceUpdate = false;
std::vector<std::shared_ptr<Node>> LiveMode::liveNodes;
std::vector<std::shared_ptr<Link>> LiveMode::liveLinks;
std::weak_ptr<core::Entity> LiveMode::_watching;
bool LiveMode::_watchingSet = false;

namespace {
const platform::system::ResetRegistration resetOfLiveMode{"logic::LiveMode", [] {
                                                            LiveMode::reset();
                                                            LiveMode::set_watching(nullptr);
                                                          }};

// Restamps an element already listed (its stamp is positive); lists it otherwise. Time-outs set the stamp to -1
// as the element leaves, so nothing is listed twice.
// Whether a highlight stamped at `stamp` has outlived the delay at `now`. Counted in whole milliseconds of
// the timer: in seconds, 1.6 - 1.0 comes out above 0.6 and would end a highlight exactly at the delay.
bool liveExpired(double now, double stamp) {
  return std::llround(now * 1000) - std::llround(stamp * 1000) > std::llround(LiveMode::HIGHLIGHT_DELAY * 1000);
}

template <class T>
void liveListOnce(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
  const bool listed = item->liveStamp > 0;
  item->liveStamp = LiveMode::now();
  // A stamp taken at time 0 is not positive either: look before listing again.
  if (!listed && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
}  // namespace

bool LiveMode::watching(const std::shared_ptr<core::Entity>& entity) {
  if (!_watchingSet) return true;
  return !_watching.owner_before(entity) && !entity.owner_before(_watching) && entity != nullptr;
}

void LiveMode::set_watching(const std::shared_ptr<core::Entity>& entity) {
  _watching = entity;
  _watchingSet = entity != nullptr;
}

double LiveMode::now() { return platform::system::Clock::getTimer() / 1000.0; }

void LiveMode::think(double now) {
  // From the end, so removing keeps the indices still to visit.
  for (std::size_t i = liveNodes.size(); i-- > 0;) {
    if (i >= liveNodes.size()) continue;  // a time-out may have reset the lists
    if (liveExpired(now, liveNodes[i]->liveStamp)) {
      const auto node = liveNodes[i];
      liveNodes.erase(liveNodes.begin() + static_cast<std::ptrdiff_t>(i));
      timeoutNode(*node);
    }
  }
  for (std::size_t i = liveLinks.size(); i-- > 0;) {
    if (i >= liveLinks.size()) continue;
    const auto link = liveLinks[i];
    if (liveExpired(now, link->liveStamp)) {
      liveLinks.erase(liveLinks.begin() + static_cast<std::ptrdiff_t>(i));
      timeoutLink(*link);
    } else {
      GraphHooks::editor().scrollLink(*link);
    }
  }
  render();
}

void LiveMode::timeoutNode(Node& node) {
  node.liveStamp = -1;
  lightNode(node, false);
}

void LiveMode::timeoutLink(Link& link) {
  link.liveStamp = -1;
  // A link never drawn has no picture to switch back; it only stops counting as active.
  if (GraphHooks::editor().linkDrawn(link))
    link.deactivate();
  else
    link.isActive = false;
}

void LiveMode::reset() {
  forceUpdate = false;
  while (!liveNodes.empty()) {
    const auto node = liveNodes.back();
    liveNodes.pop_back();
    timeoutNode(*node);
  }
  while (!liveLinks.empty()) {
    const auto link = liveLinks.back();
    liveLinks.pop_back();
    timeoutLink(*link);
  }
  render();
}

void LiveMode::render() {
  GraphHooks::editor().renderLive(forceUpdate);
}

void LiveMode::enableNode(const std::shared_ptr<Node>& node) {
  if (node) liveListOnce(liveNodes, node);
}

void LiveMode::enableLink(const std::shared_ptr<Link>& link) {
  if (link) liveListOnce(liveLinks, link);
}

void LiveMode::lightNode(Node& node, bool on) {
  GraphHooks::editor().lightNode(node, on);
}

void LiveMode::lightLink(Link& link, bool on) {
  GraphHooks::editor().lightLink(link, on);
}

bool LiveMode::shows(const Node& node) { return GraphHooks::editor().showsLive(node); }

}  // namespace logic
