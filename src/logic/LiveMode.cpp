#include "logic/LiveMode.hpp"

#include <algorithm>

#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"

namespace logic {

LiveMode::Hooks LiveMode::hooks;
bool LiveMode::forceUpdate = false;
std::vector<std::shared_ptr<Node>> LiveMode::liveNodes;
std::vector<std::shared_ptr<Link>> LiveMode::liveLinks;
std::weak_ptr<core::Entity> LiveMode::_watching;
bool LiveMode::_watchingSet = false;

namespace {
const platform::system::ResetRegistration resetOfLiveMode{"logic::LiveMode", [] {
                                                            LiveMode::reset();
                                                            LiveMode::set_watching(nullptr);
                                                            LiveMode::hooks = {};
                                                          }};

template <class T>
void listOnce(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
  item->liveStamp = platform::system::Clock::stamp();
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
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
  if (hooks.render) hooks.render(forceUpdate);
}

void LiveMode::enableNode(const std::shared_ptr<Node>& node) {
  if (node) listOnce(liveNodes, node);
}

void LiveMode::enableLink(const std::shared_ptr<Link>& link) {
  if (link) listOnce(liveLinks, link);
}

void LiveMode::lightNode(Node& node, bool on) {
  if (hooks.lightNode) hooks.lightNode(node, on);
}

void LiveMode::lightLink(Link& link, bool on) {
  if (hooks.lightLink) hooks.lightLink(link, on);
}

bool LiveMode::shows(const Node& node) { return hooks.shows && hooks.shows(node); }

}  // namespace logic
