#pragma once
// Peer messages: an envelope with a type, the sender's level and the encoded payload, and the payloads it
// carries. Both travel through the binary serializer: the payload is encoded alone into the envelope's `data`,
// and the envelope is encoded again by the transport.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/zbits/Serializable.hpp"
#include "platform/system/Bytes.hpp"

namespace core {
class Entity;
}

namespace zbits {
class Schema;
class Serializer;
}

namespace server {

class PeerMsg final : public zbits::Serializable {
 public:
  static std::int32_t clid;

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
  explicit PeerMsg(zbits::Blank b) : Serializable(b) {}
  PeerMsg(const PeerMsg&) = default;
  PeerMsg& operator=(const PeerMsg&) = default;

  std::int32_t msgType = 0;
  std::int32_t levelId = 0;
  std::optional<platform::system::Bytes> data;  // the encoded payload; none for the election types

  std::int32_t getCLID() const override { return clid; }
  void serialize(zbits::Serializer& s) override;
  void unserialize(zbits::Serializer& s) override;
  std::shared_ptr<zbits::Schema> getSerializeSchema() override;
};

// The base of every payload; it writes nothing of its own.
class PeerMsgPayload : public zbits::Serializable {
 public:
  static std::int32_t clid;

  PeerMsgPayload() = default;
  explicit PeerMsgPayload(zbits::Blank b) : Serializable(b) {}

  std::int32_t getCLID() const override { return clid; }
  void serialize(zbits::Serializer&) override {}
  void unserialize(zbits::Serializer&) override {}
  std::shared_ptr<zbits::Schema> getSerializeSchema() override;
};

// The serialisable operations of a payload class, all driven by its `fields(visit)`, which names each field
// in wire order: writing, reading and the schema cannot disagree.
template <class Self>
class PayloadOf : public PeerMsgPayload {
 public:
  std::int32_t getCLID() const override { return Self::clid; }
  void serialize(zbits::Serializer& s) override;
  void unserialize(zbits::Serializer& s) override;
  std::shared_ptr<zbits::Schema> getSerializeSchema() override;

 protected:
  PayloadOf() = default;
  explicit PayloadOf(zbits::Blank b) : PeerMsgPayload(b) {}
};

// Presence in a level, and despawns of shared objects.
class PeerMsgEvent : public PayloadOf<PeerMsgEvent> {
 public:
  static std::int32_t clid;
  static constexpr std::int32_t LEAVE_LVL = 2;  // value: the level left
  static constexpr std::int32_t IN_LVL = 3;     // value: the level the sender is in
  static constexpr std::int32_t DESPAWN = 4;    // value: the shared object's entity id

  PeerMsgEvent(std::int32_t event, std::int32_t value) : event(event), value(value) {}
  explicit PeerMsgEvent(zbits::Blank b) : PayloadOf(b) {}

  std::int32_t event = 0;
  std::int32_t value = 0;

  template <class V>
  void fields(V&& v) {
    v("event", event);
    v("value", value);
  }
};

// A key went down or up on the sender's machine.
class PeerMsgKeypress : public PayloadOf<PeerMsgKeypress> {
 public:
  static std::int32_t clid;

  PeerMsgKeypress(std::int32_t keyCode, std::int32_t charCode, bool down)
      : keyCode(keyCode), charCode(charCode), down(down) {}
  explicit PeerMsgKeypress(zbits::Blank b) : PayloadOf(b) {}

  std::int32_t keyCode = 0;
  std::int32_t charCode = 0;
  bool down = false;

  template <class V>
  void fields(V&& v) {
    v("keyCode", keyCode);
    v("charCode", charCode);
    v("down", down);
  }
};

// A click on an entity of the sender's (its id), or anywhere (`global`, entity 0).
class PeerMsgMouseClick : public PayloadOf<PeerMsgMouseClick> {
 public:
  static std::int32_t clid;

  PeerMsgMouseClick(std::int32_t event, bool global, std::int32_t entityId = 0)
      : event(event), global(global), entityId(entityId) {}
  explicit PeerMsgMouseClick(zbits::Blank b) : PayloadOf(b) {}

  std::int32_t event = 0;  // the kind of mouse event: the clicking block's output index
  bool global = false;
  std::int32_t entityId = 0;

  template <class V>
  void fields(V&& v) {
    v("event", event);
    v("global", global);
    v("entityId", entityId);
  }
};

// The sender's pointer and view scroll, stamped with the logic frame it was made in.
class PeerMsgMouseMove : public PayloadOf<PeerMsgMouseMove> {
 public:
  static std::int32_t clid;

  PeerMsgMouseMove(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy);
  explicit PeerMsgMouseMove(zbits::Blank b) : PayloadOf(b) {}

  std::int32_t f = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t sx = 0;
  std::int32_t sy = 0;

  template <class V>
  void fields(V&& v) {
    v("f", f);
    v("x", x);
    v("y", y);
    v("sx", sx);
    v("sy", sy);
  }
};

// One shared block value of an entity at the sender.
class PeerMsgSharedVal : public PayloadOf<PeerMsgSharedVal> {
 public:
  static std::int32_t clid;

  PeerMsgSharedVal(std::int32_t entity, std::int32_t index, std::int32_t value)
      : entity(entity), index(index), value(value) {}
  explicit PeerMsgSharedVal(zbits::Blank b) : PayloadOf(b) {}

  std::int32_t entity = 0;
  std::int32_t index = 0;
  std::int32_t value = 0;

  template <class V>
  void fields(V&& v) {
    v("entity", entity);
    v("index", index);
    v("value", value);
  }
};

// A run-time entity for the other peers to make too: its class, its id here, whether it is the sender's pawn,
// where it stands and moves, and the id of the entity it hangs from (0 when free).
class PeerMsgSpawn : public PayloadOf<PeerMsgSpawn> {
 public:
  static std::int32_t clid;

  PeerMsgSpawn(std::int32_t classId, std::int32_t entityId, bool pawn, std::int32_t x, std::int32_t y,
               double vx = 0, double vy = 0, std::int32_t r = 0, std::int32_t v = 0, std::int32_t attach = 0)
      : classId(classId), entityId(entityId), pawn(pawn), x(x), y(y), vx(vx), vy(vy), r(r), v(v), attach(attach) {}
  explicit PeerMsgSpawn(zbits::Blank b) : PayloadOf(b) {}

  std::int32_t classId = 0;
  std::int32_t entityId = 0;
  bool pawn = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  double vx = 0;  // travels as a single
  double vy = 0;
  std::int32_t r = 0;
  std::int32_t v = 0;
  std::int32_t attach = 0;

  // "[PeerMsgSpawn] cid:3 eid:12 pawn:true attached:0", for the spawn traces.
  std::string toString() const;

  template <class V>
  void fields(V&& f) {
    f("classId", classId);
    f("entityId", entityId);
    f("pawn", pawn);
    f("x", x);
    f("y", y);
    f("vx", vx);
    f("vy", vy);
    f("r", r);
    f("v", v);
    f("attach", attach);
  }
};

// A peer asks the host to make a shared object of a class at (x, y) with a start value.
class PeerMsgSpawnReq : public PayloadOf<PeerMsgSpawnReq> {
 public:
  static std::int32_t clid;

  PeerMsgSpawnReq(std::int32_t classId, std::int32_t x, std::int32_t y, std::int32_t v)
      : classId(classId), x(x), y(y), v(v) {}
  explicit PeerMsgSpawnReq(zbits::Blank b) : PayloadOf(b) {}

  std::int32_t classId = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t v = 0;

  template <class V>
  void fields(V&& f) {
    f("classId", classId);
    f("x", x);
    f("y", y);
    f("v", v);
  }
};

// Entity states, one column per field and one row per entity: the columns stay the same length.
class PeerMsgState : public PayloadOf<PeerMsgState> {
 public:
  static std::int32_t clid;

  // No rows yet; stamped with the world's logic frame.
  PeerMsgState();
  // The rows of every live entity of `all` (none for a plain peer; the host passes the registry's shared
  // entities) and of the live entities of `mine` that belong to this peer (its pawns), each as appendState
  // takes it. The lists are the registry's weak ones: entities that are gone are skipped.
  PeerMsgState(const std::vector<std::weak_ptr<core::Entity>>* all,
               const std::vector<std::weak_ptr<core::Entity>>& mine);
  explicit PeerMsgState(zbits::Blank b) : PayloadOf(b) {}

  // Adds the entity's row unless it is at rest with nothing new to say: no body and not marked dirty, or a
  // sleeping body not marked dirty. Positions and rotations are rounded, halves up; the mark is cleared.
  void appendState(core::Entity& e);

  std::int32_t f = 0;
  std::vector<std::int32_t> eid;
  std::vector<std::int32_t> x;
  std::vector<std::int32_t> y;
  std::vector<double> av;  // angular velocities, as singles on the wire
  std::vector<std::int32_t> r;

  void unserializeInit() override;

  template <class V>
  void fields(V&& v) {
    v("f", f);
    v("eid", eid);
    v("x", x);
    v("y", y);
    v("av", av);
    v("r", r);
  }
};

extern template class PayloadOf<PeerMsgEvent>;
extern template class PayloadOf<PeerMsgKeypress>;
extern template class PayloadOf<PeerMsgMouseClick>;
extern template class PayloadOf<PeerMsgMouseMove>;
extern template class PayloadOf<PeerMsgSharedVal>;
extern template class PayloadOf<PeerMsgSpawn>;
extern template class PayloadOf<PeerMsgSpawnReq>;
extern template class PayloadOf<PeerMsgState>;

}  // namespace server
