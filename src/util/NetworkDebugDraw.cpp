/*
 * Shows connection status as text lines and network traffic as one scrolling strip per peer. The
 * single instance is made and built by get_instance; peerJoined then adds a strip, the event
 * methods paint marks near its right end through mark, and think shifts the strips left, so older
 * marks lie further left. Marks for a peer that has not joined are dropped. Painting and scrolling
 * depend on the enabled flag, while texts, joins and departures are handled even when the overlay
 * is hidden.
 */
#include "util/NetworkDebugDraw.hpp"

#include "base/RunState.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "widgets/components/Label.hpp"

namespace util {

namespace {
// A function-local static is constructed on first use, so the slot is valid whenever it is asked
// for. The reference lets reset empty it.
std::shared_ptr<NetworkDebugDraw>& overlaySlot() {
  static std::shared_ptr<NetworkDebugDraw> instance;
  return instance;
}
const platform::system::ResetRegistration resetOfNetworkDebugDraw{"util::NetworkDebugDraw", &NetworkDebugDraw::reset};

// Marks are one pixel wide at the right end of a strip; scrolling moves them left.
constexpr int kMarkX = 198;
constexpr std::uint32_t kEventColor = 0xFFFF0000;
constexpr std::uint32_t kHandledColor = 0xFF00FF00;
constexpr std::uint32_t kStateColor = 0xFF666666;
constexpr std::uint32_t kSkippedColor = 0xFFFFA500;
constexpr std::uint32_t kOlderColor = 0xFF0000FF;
constexpr int kLineStep = 12;
constexpr int kStripStep = 35;
}  // namespace

const std::shared_ptr<NetworkDebugDraw>& NetworkDebugDraw::get_instance() {
  auto& slot = overlaySlot();
  if (!slot) {
    slot = std::make_shared<NetworkDebugDraw>();
    slot->build();
  }
  return slot;
}

void NetworkDebugDraw::build() {
  using com::corvix::components::Label;
  ypos = 10;
  auto background = std::make_shared<platform::display::Shape>();
  addChild(background);
  auto me = std::static_pointer_cast<NetworkDebugDraw>(shared_from_this());
  // Holds the addresses of the label members so that the loop can assign each one.
  const std::pair<std::shared_ptr<Label>*, const char*> lines[] = {
      {&rtc, "RTC: "}, {&uid, "UID: "}, {&signal, "Signal: "}, {&channel, "Channel: "},
      {&host, "Host: "}, {&peers, "Peers: "}, {&io, "I/O: "}};
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    *lines[i].first = Label::create(me, 10, ypos, std::string(lines[i].second) + "<none>");
    // The last line does not advance ypos, which ends at 10 + 6 * 12 = 82, the top of the I/O
    // line.
    if (i + 1 < std::size(lines)) ypos += kLineStep;
  }
  // Drawn last because the height needs the final ypos, here 82 + 12 + 10 = 104. The shape was
  // added before the labels, so it still lies behind them.
  auto& g = background->get_graphics();
  g.beginFill(0x000000, 1.0);
  g.drawRect(0, 0, GRAPH_W, ypos + kLineStep + 10);
  g.endFill();
}

void NetworkDebugDraw::reset() {
  auto& slot = overlaySlot();
  // Detaches the overlay first; otherwise the layer's own reference could keep the old one on
  // screen.
  if (slot && slot->_enabled) slot->set_enabled(false);
  slot = nullptr;
}

bool NetworkDebugDraw::set_enabled(bool value) {
  auto me = std::static_pointer_cast<NetworkDebugDraw>(shared_from_this());
  const auto& overlay = RunState::overlay;
  // The parent check avoids removing a child the layer does not hold. Without a layer the flag
  // still changes, but nothing is shown.
  if (_enabled && overlay && me->get_parent() == overlay) overlay->removeChild(me);
  _enabled = value;
  if (_enabled && overlay) overlay->addChild(me);
  return _enabled;
}

void NetworkDebugDraw::setRtcState(const std::string& text) { rtc->set_text("RTC: " + text); }
void NetworkDebugDraw::setHostState(const std::string& text) { host->set_text("Host: " + text); }
void NetworkDebugDraw::setSignalState(const std::string& text) { signal->set_text("Signal: " + text); }
void NetworkDebugDraw::setUID(const std::string& text) { uid->set_text("UID: " + text); }
void NetworkDebugDraw::setPeers(const std::string& text) { peers->set_text("Peers: " + text); }
void NetworkDebugDraw::setChannel(const std::string& text) { channel->set_text("Channel: " + text); }

// Bytes of the last second as kilobits.
void NetworkDebugDraw::setIo(std::int64_t bytesIn, std::int64_t bytesOut) {
  namespace num = platform::system::num;
  // For example, 12500 bytes / 1000 * 8 gives 100Kb.
  io->set_text("I/O: " + num::numberToString(static_cast<double>(bytesIn) / 1000 * 8) + "Kb in, " +
               num::numberToString(static_cast<double>(bytesOut) / 1000 * 8) + "Kb out");
}

void NetworkDebugDraw::think() {
  if (!_enabled) return;
  // A mark at x = 198 moves to 197, and 198 takes over column 199, which mark never paints.
  for (const auto& [peer, graph] : graphs)
    if (graph)
      if (const auto& data = graph->get_bitmapData()) data->scroll(-1, 0);
}

void NetworkDebugDraw::mark(const std::string& peer, bool top, bool bottom, std::uint32_t color) {
  if (!_enabled) return;
  auto it = graphs.find(peer);
  if (it == graphs.end() || !it->second) return;
  const auto& data = it->second->get_bitmapData();
  if (!data) return;
  const int half = GRAPH_H / 2;
  // With a height of 30 the top half starts at 0 and the bottom half at 15, each 15 high; both
  // together fill 30. Marks made between two scrolls share the column, so a later one paints over
  // an earlier one.
  data->fillRect(platform::geom::Rectangle(kMarkX, top ? 0 : half, 1, top && bottom ? GRAPH_H : half), color);
}

void NetworkDebugDraw::eventIn(const std::string& peer) { mark(peer, true, true, kEventColor); }

void NetworkDebugDraw::stateIn(const std::string& peer, std::int32_t outcome) {
  // Outcomes other than 1 and 2 get the plain state colour.
  mark(peer, false, true, outcome == 2 ? kOlderColor : outcome == 1 ? kSkippedColor : kStateColor);
}

void NetworkDebugDraw::eventHandled(const std::optional<std::string>& peer) {
  if (peer) mark(*peer, true, false, kHandledColor);
}

void NetworkDebugDraw::peerJoined(const std::string& peer) {
  // A peer that comes back replaces its old strip and name rather than leaving them behind.
  if (auto old = graphs.find(peer); old != graphs.end() && old->second && contains(old->second))
    removeChild(old->second);
  if (auto old = labels.find(peer); old != labels.end() && old->second && contains(old->second))
    removeChild(old->second);
  auto graph = makeGraph();
  graph->set_y(graphCount * GRAPH_H);
  graphs[peer] = graph;
  addChild(graph);
  auto me = std::static_pointer_cast<NetworkDebugDraw>(shared_from_this());
  // Made after the strip is added, so that the name lies over it.
  auto name = com::corvix::components::Label::create(me, 0, 0, peer);
  name->set_y(graph->get_y());
  labels[peer] = name;
  ++graphCount;
  // Strips follow the map's peer id order, not the order of joining, so a newcomer can move the
  // others down.
  arrange();
}

void NetworkDebugDraw::peerLeft(const std::string& peer) {
  if (auto it = graphs.find(peer); it != graphs.end()) {
    if (it->second && contains(it->second)) removeChild(it->second);
    graphs.erase(it);
  }
  if (auto it = labels.find(peer); it != labels.end()) {
    if (it->second && contains(it->second)) removeChild(it->second);
    labels.erase(it);
  }
  // Closes the gap the departed peer left.
  arrange();
}

void NetworkDebugDraw::arrange() {
  // Starts 40 below the last text line, at 82 + 40 = 122. Later strips sit at 157, 192 and so on,
  // leaving 5 pixels between strips 30 high.
  double y = ypos + 40;
  for (const auto& [peer, graph] : graphs) {
    if (graph) graph->set_y(y);
    if (auto it = labels.find(peer); it != labels.end() && it->second) it->second->set_y(y);
    y += kStripStep;
  }
}

std::shared_ptr<platform::display::Bitmap> NetworkDebugDraw::makeGraph() {
  return std::make_shared<platform::display::Bitmap>(
      std::make_shared<platform::display::BitmapData>(GRAPH_W, GRAPH_H, false, 0xFF000000));
}

}  // namespace util
