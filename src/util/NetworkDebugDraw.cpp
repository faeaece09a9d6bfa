#include "util/NetworkDebugDraw.hpp"

#include "app/RunState.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Resets.hpp"

namespace util {

namespace {
std::shared_ptr<NetworkDebugDraw>& overlaySlot() {
  static std::shared_ptr<NetworkDebugDraw> instance;
  return instance;
}
const platform::system::ResetRegistration resetOfNetworkDebugDraw{"util::NetworkDebugDraw", &NetworkDebugDraw::reset};

// Marks are drawn at the right end of a strip; scrolling moves them left.
const platform::geom::Rectangle markRectTop{198, 0, 1, 15};
constexpr std::uint32_t kHandledColor = 0xFF00FF00;
}  // namespace

const std::shared_ptr<NetworkDebugDraw>& NetworkDebugDraw::get_instance() {
  auto& slot = overlaySlot();
  if (!slot) slot = std::make_shared<NetworkDebugDraw>();
  return slot;
}

void NetworkDebugDraw::reset() {
  auto& slot = overlaySlot();
  if (slot && slot->_enabled) slot->set_enabled(false);
  slot = nullptr;
}

bool NetworkDebugDraw::set_enabled(bool value) {
  auto me = std::static_pointer_cast<NetworkDebugDraw>(shared_from_this());
  const auto& overlay = RunState::overlay;
  if (_enabled && overlay && me->get_parent() == overlay) overlay->removeChild(me);
  _enabled = value;
  if (_enabled && overlay) overlay->addChild(me);
  return _enabled;
}

void NetworkDebugDraw::eventHandled(const std::optional<std::string>& peer) {
  if (!_enabled || !peer) return;
  auto it = graphs.find(*peer);
  if (it == graphs.end() || !it->second) return;
  if (auto data = it->second->get_bitmapData()) data->fillRect(markRectTop, kHandledColor);
}

void NetworkDebugDraw::peerJoined(const std::string& peer) {
  auto graph = makeGraph();
  graph->set_y(graphCount * GRAPH_H);
  if (auto old = graphs[peer]; old && contains(old)) removeChild(old);
  graphs[peer] = graph;
  addChild(graph);
  ++graphCount;
}

void NetworkDebugDraw::setRtcState(const std::string&) {}
void NetworkDebugDraw::setHostState(const std::string&) {}
void NetworkDebugDraw::setSignalState(const std::string&) {}
void NetworkDebugDraw::setUID(const std::string&) {}
void NetworkDebugDraw::setPeers(const std::string&) {}
void NetworkDebugDraw::setChannel(const std::string&) {}
void NetworkDebugDraw::setIo(std::int64_t, std::int64_t) {}
void NetworkDebugDraw::think() {}
void NetworkDebugDraw::eventIn(const std::string&) {}
void NetworkDebugDraw::stateIn(const std::string&, std::int32_t) {}
void NetworkDebugDraw::peerLeft(const std::string&) {}
void NetworkDebugDraw::arrange() {}

std::shared_ptr<platform::display::Bitmap> NetworkDebugDraw::makeGraph() {
  return std::make_shared<platform::display::Bitmap>(
      std::make_shared<platform::display::BitmapData>(GRAPH_W, GRAPH_H, false, 0xFF000000));
}

}  // namespace util
