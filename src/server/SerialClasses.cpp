/*
 * Fills the serializer's class registry with the schema, the peer message and its payloads, each
 * under a fixed name.
 */
#include "server/SerialClasses.hpp"

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"
#include "server/PeerMsg.hpp"

namespace server {

// Finding the message class is taken as proof that the whole list ran, since nothing below returns
// midway.
void registerSerialClasses() {
  using zbits::Serializer;
  // The registry itself says whether this ran: it is start-up state that no reset clears.
  if (Serializer::classIndex("server.PeerMsg")) return;
  // Putting a class in the middle of this list shifts the index of those after it.
  Serializer::registerClass<zbits::Schema>("zbits.Schema");
  Serializer::registerClass<PeerMsg>("server.PeerMsg");
  Serializer::registerClass<PeerMsgPayload>("server.PeerMsgPayload");
  // Must match the name registered just above, which the payload classes give as their base.
  constexpr const char* base = "server.PeerMsgPayload";
  Serializer::registerClass<PeerMsgEvent>("server.PeerMsgEvent", base);
  Serializer::registerClass<PeerMsgKeypress>("server.PeerMsgKeypress", base);
  Serializer::registerClass<PeerMsgMouseClick>("server.PeerMsgMouseClick", base);
  Serializer::registerClass<PeerMsgMouseMove>("server.PeerMsgMouseMove", base);
  Serializer::registerClass<PeerMsgSharedVal>("server.PeerMsgSharedVal", base);
  Serializer::registerClass<PeerMsgSpawn>("server.PeerMsgSpawn", base);
  Serializer::registerClass<PeerMsgSpawnReq>("server.PeerMsgSpawnReq", base);
  Serializer::registerClass<PeerMsgState>("server.PeerMsgState", base);
}

}  // namespace server
