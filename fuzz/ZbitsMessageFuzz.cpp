// Peer messages from arbitrary bytes: the first byte picks the envelope or a payload class and the rest is read
// as it. Reading gives the message or a zbits::Error with a text, never a crash; a message read encodes to
// bytes that read back and encode to the same bytes again.
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>

#include "base/zbits/Serializer.hpp"
#include "server/PeerMsg.hpp"
#include "server/SerialClasses.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server::registerSerialClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace server;
  if (size == 0) return 0;
  const std::int32_t* const classes[] = {
      &PeerMsg::clid,          &PeerMsgPayload::clid,    &PeerMsgEvent::clid,     &PeerMsgKeypress::clid,
      &PeerMsgMouseClick::clid, &PeerMsgMouseMove::clid, &PeerMsgSharedVal::clid, &PeerMsgSpawn::clid,
      &PeerMsgSpawnReq::clid,  &PeerMsgState::clid,
  };
  const std::int32_t clid = *classes[data[0] % std::size(classes)];
  if (clid < 0) std::abort();  // set-up did not register the classes: nothing would ever be read

  // A fresh serializer reads as unserialize does; refusals of the stream come back as values, those of the
  // classes' own reading are still thrown.
  zbits::Serializer reader;
  reader.setInput(std::span<const std::uint8_t>(data + 1, size - 1), 0);
  std::string refusal;
  std::shared_ptr<zbits::Serializable> message;
  try {
    std::optional<std::shared_ptr<zbits::Serializable>> read = reader.tryGetRef(clid, refusal);
    if (!read) {
      if (refusal.empty()) std::abort();  // a refusal always says why
      return 0;
    }
    message = std::move(*read);
  } catch (const zbits::Error& e) {
    if (*e.what() == '\0') std::abort();  // a refusal always says why
    return 0;
  }
  if (!message) return 0;

  zbits::Serializer writer;
  const zbits::Bytes once = writer.serialize(message);
  const auto copy = writer.unserialize(once, clid);
  if (!copy) std::abort();
  const zbits::Serializable &read = *message, &again = *copy;
  if (typeid(again) != typeid(read) || writer.serialize(copy) != once) std::abort();
  return 0;
}
