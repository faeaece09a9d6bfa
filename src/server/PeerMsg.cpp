/*
 * Encodes and decodes the peer envelope and its payloads, describes them as schemas, and gathers
 * entity states into columns. The envelope spells out its fields by hand in three methods, while a
 * payload's `fields` is run with one of three visitors: Writer and Reader move values through the
 * serializer, SchemaFields records names and types. New messages take their level or frame from
 * the world's static state, so they must be made while that state is the one to report.
 */
#include "server/PeerMsg.hpp"

#include <cmath>

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"
#include "core/Entity.hpp"
#include "core/IPhysics.hpp"
#include "game/World.hpp"
#include "platform/display/Tile.hpp"
#include "platform/system/Num.hpp"

namespace server {

using zbits::PropTypeDesc;
using zbits::Serializer;

// -1 until registered: an unregistered class is refused by the serializer rather than taken for class 0.
std::int32_t PeerMsg::clid = -1;
std::int32_t PeerMsgPayload::clid = -1;
std::int32_t PeerMsgEvent::clid = -1;
std::int32_t PeerMsgKeypress::clid = -1;
std::int32_t PeerMsgMouseClick::clid = -1;
std::int32_t PeerMsgMouseMove::clid = -1;
std::int32_t PeerMsgSharedVal::clid = -1;
std::int32_t PeerMsgSpawn::clid = -1;
std::int32_t PeerMsgSpawnReq::clid = -1;
std::int32_t PeerMsgState::clid = -1;

PeerMsg::PeerMsg(std::int32_t msgType) : msgType(msgType), levelId(game::World::currentLevelId) {}

// The order of these calls is the wire format: unserialize reads in the same order and
// getSerializeSchema lists it, so a field added to one must go at the same place in all three.
void PeerMsg::serialize(Serializer& s) {
  s.addInt(msgType);
  s.addInt(levelId);
  // A message without a payload passes nullopt rather than an empty span, which keeps "none" apart
  // from "zero bytes". The span only views `data`; the message still owns the bytes.
  s.addBytes(data ? std::optional<std::span<const std::uint8_t>>(*data) : std::nullopt);
}

void PeerMsg::unserialize(Serializer& s) {
  msgType = s.getInt();
  levelId = s.getInt();
  data = s.getBytes();
}

std::shared_ptr<zbits::Schema> PeerMsg::getSerializeSchema() {
  auto schema = std::make_shared<zbits::Schema>();
  schema->add("msgType", PropTypeDesc::PInt());
  schema->add("levelId", PropTypeDesc::PInt());
  schema->add("data", PropTypeDesc::PBytes());
  schema->isFinal = Serializer::isClassFinal(clid);
  return schema;
}

// Gives a schema without fields, which PayloadOf takes as its start and fills.
std::shared_ptr<zbits::Schema> PeerMsgPayload::getSerializeSchema() {
  auto schema = std::make_shared<zbits::Schema>();
  schema->isFinal = Serializer::isClassFinal(clid);
  return schema;
}

namespace {

// One visitor per operation over a payload's fields; the field's C++ type picks the encoding.
struct Writer {
  Serializer& s;
  void operator()(const char*, std::int32_t v) const { s.addInt(v); }
  void operator()(const char*, bool v) const { s.addBool(v); }
  void operator()(const char*, double v) const { s.addFloat(v); }
  void operator()(const char*, const std::vector<std::int32_t>& v) const {
    s.addArray(&v, [this](std::int32_t e) { s.addInt(e); });
  }
  void operator()(const char*, const std::vector<double>& v) const {
    s.addArray(&v, [this](double e) { s.addFloat(e); });
  }
};

// A none list is read as empty: the columns are plain vectors, and no sender writes none.
struct Reader {
  Serializer& s;
  // Non-const references bind only to the exact type, so a payload field of a type other than
  // these five fails to compile here, even where Writer would accept it by promotion, as with a
  // float.
  void operator()(const char*, std::int32_t& v) const { v = s.getInt(); }
  void operator()(const char*, bool& v) const { v = s.getBool(); }
  void operator()(const char*, double& v) const { v = s.getFloat(); }
  void operator()(const char*, std::vector<std::int32_t>& v) const {
      v = s.getArray([this] { return s.getInt(); }).value_or(std::vector<std::int32_t>{});
  }
  void operator()(const char*, std::vector<double>& v) const {
      v = s.getArray([this] { return s.getFloat(); }).value_or(std::vector<double>{});
  }
};

// Looks only at each field's name and static type; the values are ignored, so a blank object gives
// the same schema as a filled one.
struct SchemaFields {
  zbits::Schema& schema;
  void operator()(const char* name, std::int32_t) const { schema.add(name, PropTypeDesc::PInt()); }
  void operator()(const char* name, bool) const { schema.add(name, PropTypeDesc::PBool()); }
  void operator()(const char* name, double) const { schema.add(name, PropTypeDesc::PFloat()); }
  void operator()(const char* name, const std::vector<std::int32_t>&) const {
    schema.add(name, PropTypeDesc::PArray(PropTypeDesc::PInt()));
  }
  void operator()(const char* name, const std::vector<double>&) const {
    schema.add(name, PropTypeDesc::PArray(PropTypeDesc::PFloat()));
  }
};

}  // namespace

template <class Self>
void PayloadOf<Self>::serialize(Serializer& s) {
  PeerMsgPayload::serialize(s);
  // `fields` is a template and cannot be virtual; the cast reaches it and is valid because Self
  // derives from PayloadOf<Self>.
  static_cast<Self*>(this)->fields(Writer{s});
}

template <class Self>
void PayloadOf<Self>::unserialize(Serializer& s) {
  PeerMsgPayload::unserialize(s);
  static_cast<Self*>(this)->fields(Reader{s});
}

template <class Self>
std::shared_ptr<zbits::Schema> PayloadOf<Self>::getSerializeSchema() {
  auto schema = PeerMsgPayload::getSerializeSchema();
  static_cast<Self*>(this)->fields(SchemaFields{*schema});
  // Replaces the flag the base call set from PeerMsgPayload's own class id.
  schema->isFinal = Serializer::isClassFinal(Self::clid);
  return schema;
}

// The template bodies are visible only in this source, and the header declares these
// instantiations extern. A new payload class needs a line in both places, or its users fail to
// link.
template class PayloadOf<PeerMsgEvent>;
template class PayloadOf<PeerMsgKeypress>;
template class PayloadOf<PeerMsgMouseClick>;
template class PayloadOf<PeerMsgMouseMove>;
template class PayloadOf<PeerMsgSharedVal>;
template class PayloadOf<PeerMsgSpawn>;
template class PayloadOf<PeerMsgSpawnReq>;
template class PayloadOf<PeerMsgState>;

PeerMsgMouseMove::PeerMsgMouseMove(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy)
    : f(game::World::frame), x(x), y(y), sx(sx), sy(sy) {}

std::string PeerMsgSpawn::toString() const {
  return "[PeerMsgSpawn] cid:" + std::to_string(classId) + " eid:" + std::to_string(entityId) +
         " pawn:" + (pawn ? "true" : "false") + " attached:" + std::to_string(attach);
}

PeerMsgState::PeerMsgState() : f(game::World::frame) {}

PeerMsgState::PeerMsgState(const std::vector<std::weak_ptr<core::Entity>>* all,
                           const std::vector<std::weak_ptr<core::Entity>>& mine)
    : PeerMsgState() {
  // A null `all` skips this pass, leaving only the sender's own entities. Each lock keeps its
  // entity alive while its row is taken.
  if (all)
    for (const auto& weak : *all)
      if (const auto e = weak.lock()) appendState(*e);
  for (const auto& weak : mine)
    if (const auto e = weak.lock(); e && e->isMine) appendState(*e);
}

namespace {

// To the nearest whole number, halves up (2.5 gives 3, -2.5 gives -2); beyond 32 bits it wraps.
std::int32_t roundHalfUp(double v) { return platform::system::num::toInt(std::floor(v + 0.5)); }

}  // namespace

void PeerMsgState::appendState(core::Entity& e) {
  const std::shared_ptr<core::IPhysics> body = e.physics;
  // An awake body gets a row on every call, dirty or not; a sleeping or missing body gets one only
  // when marked.
  if (!e.netStateDirty && (!body || body->get_sleeping())) return;
  // From here on each path must push exactly one value to every column, since row i is index i in
  // all five; a return in between would shift later rows onto the wrong entity.
  eid.push_back(e.get_id());
  if (!body) {
    x.push_back(0);
    y.push_back(0);
    av.push_back(0);
    r.push_back(e.tile ? roundHalfUp(e.tile->get_rotation()) : 0);
  } else {
    // An attachment sends 0, 0 as its position, but still its body's own spin and rotation.
    if (e.isAttachment()) {
      x.push_back(0);
      y.push_back(0);
    } else {
      const math::Vector2D pos = body->get_pos();
      // A body at (10.5, -3.5) is sent as (11, -3).
      x.push_back(roundHalfUp(pos.x));
      y.push_back(roundHalfUp(pos.y));
    }
    av.push_back(body->getAngularVelocity());
    r.push_back(roundHalfUp(body->get_rot()));
  }
  e.netStateDirty = false;
}

// Drops all rows together so the columns stay equal in length; `f` is left as it is.
void PeerMsgState::unserializeInit() {
  eid.clear();
  x.clear();
  y.clear();
  av.clear();
  r.clear();
}

}  // namespace server
