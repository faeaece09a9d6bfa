#pragma once
// The multiplayer debug overlay: one strip per peer on which handled input events leave marks. Hidden until
// switched on; while hidden it draws nothing.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class Bitmap;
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
  // A green mark in the upper half of the peer's strip; nothing while hidden or for a peer without a strip.
  void eventHandled(const std::optional<std::string>& peer);
  // A strip for a peer that entered the level.
  void peerJoined(const std::string& peer);
  // A black strip of GRAPH_W x GRAPH_H opaque pixels.
  static std::shared_ptr<platform::display::Bitmap> makeGraph();

  std::map<std::string, std::shared_ptr<platform::display::Bitmap>> graphs;  // by peer id
  int graphCount = 0;

 private:
  bool _enabled = false;
};

}  // namespace util
