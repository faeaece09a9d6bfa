#pragma once
// Peer messages: an envelope with a type, the sender's level and the encoded payload, and the payloads the
// input routers send (key presses, mouse clicks). The byte encoding is the binary serializer's.
#include <cstdint>
#include <vector>

namespace server {

class PeerMsg {
 public:
  // Message types; 4 to 7 are unused.
  static constexpr std::int32_t HOST_PING = 1;
  static constexpr std::int32_t HOST_ELECT = 2;
  static constexpr std::int32_t ELECT_OK = 3;
  static constexpr std::int32_t SHARED_VAL = 8;
  static constexpr std::int32_t ENTITY_STATE = 9;
  static constexpr std::int32_t EVENT = 10;
  static constexpr std::int32_t SPAWN = 11;
  static constexpr std::int32_t MOUSE_MOVE = 12;
  static constexpr std::int32_t MOUSE_CLICK = 13;
  static constexpr std::int32_t SPAWN_REQ = 14;
  static constexpr std::int32_t KEYBOARD = 15;

  // The level is the world's current one when the message is made; senders fill `data` afterwards.
  explicit PeerMsg(std::int32_t msgType);

  std::int32_t msgType = 0;
  std::int32_t levelId = 0;
  std::vector<std::uint8_t> data;  // the encoded payload; empty for the election types
};

// The base of every payload.
class PeerMsgPayload {
 public:
  virtual ~PeerMsgPayload() = default;
};

// A key went down or up on the sender's machine.
class PeerMsgKeypress : public PeerMsgPayload {
 public:
  PeerMsgKeypress(std::int32_t keyCode, std::int32_t charCode, bool down)
      : keyCode(keyCode), charCode(charCode), down(down) {}

  std::int32_t keyCode = 0;
  std::int32_t charCode = 0;
  bool down = false;
};

// A click on an entity of the sender's (its id), or anywhere (`global`, entity 0).
class PeerMsgMouseClick : public PeerMsgPayload {
 public:
  PeerMsgMouseClick(std::int32_t event, bool global, std::int32_t entityId = 0)
      : event(event), global(global), entityId(entityId) {}

  std::int32_t event = 0;  // the kind of mouse event: the clicking block's output index
  bool global = false;
  std::int32_t entityId = 0;
};

// A run-time entity for the other peers to make too: its class, its id here, where it stands, and the id of the
// entity it hangs from (0 when free).
class PeerMsgSpawn : public PeerMsgPayload {
 public:
  PeerMsgSpawn(std::int32_t classId, std::int32_t entityId, std::int32_t x, std::int32_t y, std::int32_t attachedTo)
      : classId(classId), entityId(entityId), x(x), y(y), attachedTo(attachedTo) {}

  std::int32_t classId = 0;
  std::int32_t entityId = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t attachedTo = 0;
};

// A peer asks the host to make a shared object of a class at (x, y) with a start value.
class PeerMsgSpawnRequest : public PeerMsgPayload {
 public:
  PeerMsgSpawnRequest(std::int32_t classId, std::int32_t x, std::int32_t y, std::int32_t value)
      : classId(classId), x(x), y(y), value(value) {}

  std::int32_t classId = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t value = 0;
};

}  // namespace server
