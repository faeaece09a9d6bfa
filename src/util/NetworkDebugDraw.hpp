#pragma once
// The multiplayer debug overlay: a panel of status lines (transport, user id, signalling, channel, host,
// peers, traffic) and one scrolling strip per level peer on which received events and states leave marks.
// Hidden until switched on (Ctrl+Shift+M); while hidden it keeps the texts it is given but draws no marks.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class Bitmap;
}
namespace com::corvix::components {
class Label;
}

namespace util {

class NetworkDebugDraw : public platform::display::Sprite {
 public:
  static constexpr int GRAPH_W = 200;
  static constexpr int GRAPH_H = 30;

  // Made on first use, not attached to the display.
  static const std::shared_ptr<NetworkDebugDraw>& get_instance();
  static void reset();

  bool get_enabled() const { return _enabled; }
  // Shown on the application's overlay layer while enabled; enabling again brings it to the front.
  bool set_enabled(bool value);

  void setRtcState(const std::string& text);
  void setHostState(const std::string& text);
  void setSignalState(const std::string& text);
  void setUID(const std::string& text);
  void setPeers(const std::string& text);
  void setChannel(const std::string& text);
  void setIo(std::int64_t bytesIn, std::int64_t bytesOut);

  // Scrolls every strip one pixel left while enabled.
  void think();
  void eventIn(const std::string& peer);
  // 0 applied, 1 skipped for its frame gap, 2 older than the last applied.
  void stateIn(const std::string& peer, std::int32_t outcome);
  void eventHandled(const std::optional<std::string>& peer);
  void peerJoined(const std::string& peer);
  void peerLeft(const std::string& peer);
  void arrange();
  static std::shared_ptr<platform::display::Bitmap> makeGraph();

  std::map<std::string, std::shared_ptr<platform::display::Bitmap>> graphs;  // by peer id
  int graphCount = 0;

  // The status lines, top to bottom, and the name label of each peer's strip.
  std::shared_ptr<com::corvix::components::Label> rtc, uid, signal, channel, host, peers, io;
  std::map<std::string, std::shared_ptr<com::corvix::components::Label>> labels;
  // Where the next status line went while building; the strips start below the last one.
  int ypos = 10;

 private:
  // The panel and its lines; needs the overlay shared, so it runs just after construction.
  void build();
  void mark(const std::string& peer, bool top, bool bottom, std::uint32_t color);

  bool _enabled = false;
};

}  // namespace util
