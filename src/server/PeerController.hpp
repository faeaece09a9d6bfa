#pragma once
// The peer layer of a multiplayer session and its host election: which peer acts for the shared objects.
#include <memory>

namespace server {

class HostController {
 public:
  bool get_isHost() const { return _isHost; }
  bool set_isHost(bool value) { return _isHost = value; }

 private:
  bool _isHost = false;
};

class PeerController {
 public:
  std::shared_ptr<HostController> hostController = std::make_shared<HostController>();
};

}  // namespace server
