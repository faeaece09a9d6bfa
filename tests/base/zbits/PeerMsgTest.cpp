/*
 * Pins the byte form of the peer messages and checks that reading undoes writing. A PeerMsg
 * envelope holds a uid, type, level and optional data, where the data is a payload already
 * serialized on its own. Integers from 0 to 127 take one byte; others take the byte 80 and four
 * little-endian bytes. Counts and lengths are stored plus one, which leaves 00 for none. Payloads
 * also carry a two-byte class id after the uid, from which the reader picks the class to make.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"
#include "game/World.hpp"
#include "server/PeerMsg.hpp"
#include "server/PeerMsgSupport.hpp"
#include "server/SerialClasses.hpp"

// Named, so that its using-declarations stay out of the other tests of a unity batch.
namespace peermsg_bytes {

using namespace server;
using zbitstest::bytes;
using zbitstest::hex;
using peermsgtest::withUid;
using zbits::Serializer;

TEST(PeerMsgClasses, RegisteredInTheirFixedOrderWithTheirIds) {
  Serializer built;  // builds the ids
  EXPECT_EQ(peermsgtest::registeredClassesDiffer(), "");
  // Each class knows its index.
  const std::int32_t clids[] = {zbits::Schema::clid,      PeerMsg::clid,          PeerMsgPayload::clid,
                                PeerMsgEvent::clid,       PeerMsgKeypress::clid,  PeerMsgMouseClick::clid,
                                PeerMsgMouseMove::clid,   PeerMsgSharedVal::clid, PeerMsgSpawn::clid,
                                PeerMsgSpawnReq::clid,    PeerMsgState::clid};
  // The class index has to equal the position in this list, so reordering the registrations, or
  // inserting one in the middle, fails here.
  for (std::int32_t index = 0; index < static_cast<std::int32_t>(std::size(clids)); ++index)
    EXPECT_EQ(clids[index], index) << peermsgtest::kRegisteredClasses[index].name;
  // A second registration changes nothing, even once the registry is frozen.
  const std::size_t count = Serializer::classes().size();
  EXPECT_NO_THROW(server::registerSerialClasses());
  EXPECT_EQ(Serializer::classes().size(), count);
}

// gtest makes a new fixture, and so a new Serializer, for each test, but the static counters and
// the World fields outlive it.
class PeerMsgBytes : public ::testing::Test {
 protected:
  Serializer s;
  std::string encode(const std::shared_ptr<zbits::Serializable>& o) { return hex(s.serialize(o)); }
};

TEST_F(PeerMsgBytes, ExactEncodings) {
  // Set before any message is made: an envelope takes its level from currentLevelId, and state and
  // mouse move messages take their frame from here, at construction. Values assigned to those
  // members later are kept.
  game::World::currentLevelId = 300;
  game::World::frame = 7;
  // withUid fixes the uid, which would otherwise come from the running counter and make the bytes
  // depend on earlier tests.
  const auto event = withUid<PeerMsgEvent>(9, PeerMsgEvent::IN_LVL, 300);
  // Uid 9, the class id E3 AE, the event 3, then 300 in its five-byte form: nine bytes, so the
  // envelope around it stores the length as 0A.
  const std::string eventBytes = "09 E3 AE 03 80 2C 01 00 00";
  auto envelope = withUid<PeerMsg>(8, PeerMsg::EVENT);
  envelope->data = s.serialize(event);

  const struct {
    const char* name;
    std::shared_ptr<zbits::Serializable> object;
    std::string bytes;
  } cases[] = {
      {"a five-byte uid before the class id", withUid<PeerMsgEvent>(300, PeerMsgEvent::IN_LVL, 300),
       "80 2C 01 00 00 E3 AE 03 80 2C 01 00 00"},
      {"event payload", event, eventBytes},
      {"its envelope: no class id, the level, then the payload's length + 1", envelope,
       "08 0A 80 2C 01 00 00 0A " + eventBytes},
      {"election envelope without data", withUid<PeerMsg>(5, PeerMsg::ELECT_OK), "05 03 80 2C 01 00 00 00"},
      {"empty state: the frame, then five empty columns", withUid<PeerMsgState>(4), "04 E1 A2 07 01 01 01 01 01"},
      {"a negative id takes five bytes", withUid<PeerMsgSharedVal>(3, -2, 1, 127), "03 F0 D6 80 FE FF FF FF 01 7F"},
      {"keypress: the id keeps its leading zero byte", withUid<PeerMsgKeypress>(1, 39, 0, true), "01 00 46 27 00 01"},
      {"spawn with five arguments carries zeros", withUid<PeerMsgSpawn>(2, 6, 12, true, 128, 5),
       "02 DE 86 06 0C 01 80 80 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00"},
      {"mouse move stamped with the frame", withUid<PeerMsgMouseMove>(6, 1, 2, 3, 4), "06 C9 4C 07 01 02 03 04"},
      {"mouse click", withUid<PeerMsgMouseClick>(7, 2, false, 12), "07 41 B9 02 00 0C"},
      {"spawn request", withUid<PeerMsgSpawnReq>(10, 2, 200, 100, 7), "0A 8C 1E 02 80 C8 00 00 00 64 07"},
  };
  // One serializer writes all the cases, and event was already written once above. Its full bytes
  // are expected again, so a serialize() call must not remember objects from an earlier one.
  for (const auto& c : cases) EXPECT_EQ(encode(c.object), c.bytes) << c.name;
}

// What a state payload with rows looks like: floats as singles, every column with its own count.
TEST_F(PeerMsgBytes, StateColumnsInWireOrder) {
  auto state = withUid<PeerMsgState>(1);
  state->f = 2;
  state->eid = {5, 6};
  state->x = {10, -1};
  state->y = {20, 0};
  state->av = {1.5, 0};
  state->r = {90, 180};
  // Two rows make a count byte of 03 in each column. 180 is beyond one byte and becomes 80 B4 00
  // 00 00, while 1.5 is the little-endian single 00 00 C0 3F. Floats take four bytes even when
  // zero.
  EXPECT_EQ(encode(state),
            "01 E1 A2 02 03 05 06 03 0A 80 FF FF FF FF 03 14 00 03 00 00 C0 3F 00 00 00 00 03 5A 80 B4 00 00 00");
}

TEST_F(PeerMsgBytes, EveryPayloadReadsBackAsItsClassWithItsUidAndFields) {
  auto state = std::make_shared<PeerMsgState>();
  state->eid = {3, -4};
  state->x = {1, 2};
  state->y = {300, -300};
  // These values, like the speeds 0.5 and -2.25 below, are exact in single precision. A value such
  // as 0.1 would change on the wire.
  state->av = {0.25, -8};
  state->r = {45, 0};
  const std::vector<std::shared_ptr<PeerMsgPayload>> payloads = {
      std::make_shared<PeerMsgEvent>(PeerMsgEvent::DESPAWN, 77),
      std::make_shared<PeerMsgKeypress>(65, 97, true),
      std::make_shared<PeerMsgMouseClick>(1, true, 0),
      std::make_shared<PeerMsgMouseMove>(-5, 6, 700, 8),
      std::make_shared<PeerMsgSharedVal>(4, 2, -123456),
      std::make_shared<PeerMsgSpawn>(9, 1000, false, 3, 4, 0.5, -2.25, 270, 11, 12),
      std::make_shared<PeerMsgSpawnReq>(2, 200, 100, 7),
      state,
  };
  for (const auto& payload : payloads) {
    // A reference of the base type lets typeid report the real class of the object, both for the
    // trace and for the comparison with the copy.
    const PeerMsgPayload& sent = *payload;
    SCOPED_TRACE(typeid(sent).name());
    payload->uid = 200;  // five bytes
    const zbits::Bytes encoded = s.serialize(payload);
    // The payloads share uid 200, so a new reader is used for each: it has no earlier object filed
    // under that uid.
    Serializer reader;
    const auto read = reader.unserialize<PeerMsgPayload>(encoded);
    ASSERT_TRUE(read);
    const PeerMsgPayload& got = *read;
    EXPECT_EQ(typeid(got), typeid(sent));
    EXPECT_EQ(read->uid, 200);
    // The reader must stop exactly at the end; a field read too few or too many would show here
    // even if the others matched.
    EXPECT_EQ(reader.inPos(), static_cast<std::int32_t>(encoded.size()));
    // Written again, the copy gives the same bytes: every field came back.
    EXPECT_EQ(hex(reader.serialize(read)), hex(encoded));
  }
}

TEST_F(PeerMsgBytes, EnvelopeReadsBackWithAndWithoutData) {
  // No data, empty data and three bytes are stored with the length bytes 00, 01 and 04, so none
  // and empty stay distinct. The zero inside the last one must not end the data early.
  for (const std::optional<zbits::Bytes>& data : {std::optional<zbits::Bytes>{}, std::optional(zbits::Bytes{}),
                                                  std::optional(zbits::Bytes{1, 0, 0x46})}) {
    auto msg = withUid<PeerMsg>(3, PeerMsg::KEYBOARD);
    msg->levelId = -1;
    msg->data = data;
    const auto read = s.unserialize<PeerMsg>(s.serialize(msg));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->uid, 3);
    EXPECT_EQ(read->msgType, PeerMsg::KEYBOARD);
    EXPECT_EQ(read->levelId, -1);
    EXPECT_EQ(read->data, data);
  }
}

TEST_F(PeerMsgBytes, ReadingNamesTheClassAndRaisesTheCounter) {
  // Asked for the base, the reader makes the class the id names.
  const auto event = s.unserialize<PeerMsgPayload>(bytes("09 E3 AE 03 80 2C 01 00 00"));
  ASSERT_TRUE(std::dynamic_pointer_cast<PeerMsgEvent>(event));
  EXPECT_EQ(std::static_pointer_cast<PeerMsgEvent>(event)->value, 300);

  Serializer::UID = 5;
  // The uid bytes 80 00 02 00 00 are 512. Reading lifts the static counter to that value, so the
  // next message made here gets 513 and does not clash with an object received from a peer.
  s.unserialize<PeerMsgPayload>(bytes("80 00 02 00 00 E3 AE 03 01"));
  EXPECT_EQ(Serializer::UID, 512);
  EXPECT_EQ(PeerMsgEvent(2, 1).uid, 513);
}

TEST_F(PeerMsgBytes, InputThatDoesNotDecodeIsRefused) {
  // A keypress is no event.
  EXPECT_THROW(s.unserialize<PeerMsgEvent>(bytes("01 00 46 27 00 01")), zbits::Error);
  // An id under which no class is registered.
  EXPECT_THROW(s.unserialize<PeerMsgPayload>(bytes("01 12 34 00")), zbits::Error);
  // A list count past the input, and the least Int as a count or length.
  EXPECT_THROW(s.unserialize<PeerMsgState>(bytes("01 E1 A2 00 80 FF FF FF 7F")), zbits::Error);
  // Counts are stored plus one, so taking the one off the least integer would overflow; it has to
  // be refused before it serves as a size.
  EXPECT_THROW(s.unserialize<PeerMsgState>(bytes("01 E1 A2 00 80 00 00 00 80")), zbits::Error);
  EXPECT_THROW(s.unserialize<PeerMsg>(bytes("01 0A 00 80 00 00 00 80")), zbits::Error);
  // Every cut of an envelope ends early.
  const zbits::Bytes whole = bytes("08 0A 80 2C 01 00 00 0A 09 E3 AE 03 80 2C 01 00 00");
  // The envelope has 17 bytes, so this tries lengths 1 to 16. Cuts within the payload fail too,
  // because the envelope's length byte promises nine bytes.
  for (std::size_t n = 1; n < whole.size(); ++n)
    EXPECT_THROW(s.unserialize<PeerMsg>(std::span(whole).first(n)), zbits::Error) << n << " bytes";
}

// A column written as none reads as an empty one, so the columns stay the same length.
TEST_F(PeerMsgBytes, NoneColumnsReadAsEmpty) {
  // 00 is none, whereas an empty column would be 01. The 05 before them is the frame.
  const auto state = s.unserialize<PeerMsgState>(bytes("01 E1 A2 05 00 00 00 00 00"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->f, 5);
  EXPECT_TRUE(state->eid.empty() && state->x.empty() && state->y.empty() && state->av.empty() && state->r.empty());
}

TEST(PeerMsgText, SpawnAsTheSpawnTracesPrintIt) {
  // Of the ten arguments just the class, entity, pawn flag and last one are printed; position,
  // speed and rotation do not appear.
  EXPECT_EQ(PeerMsgSpawn(3, -12, true, 0, 0, 0, 0, 0, 0, 7).toString(), "[PeerMsgSpawn] cid:3 eid:-12 pawn:true attached:7");
  EXPECT_EQ(PeerMsgSpawn(0, 1, false, 0, 0).toString(), "[PeerMsgSpawn] cid:0 eid:1 pawn:false attached:0");
}

TEST(PeerMsgSchemas, FieldsInWireOrderWithTheirTypes) {
  Serializer built;
  // Names and types are two parallel lists read by the same index. A missing name prints as "?" so
  // that it cannot pass for a real one.
  const auto describe = [](zbits::Schema& schema) {
    std::string text = schema.isFinal ? "final" : "open";
    for (std::size_t i = 0; i < schema.fieldsNames->size(); ++i)
      text += " " + (*schema.fieldsNames)[i].value_or("?") + ":" + (*schema.fieldsTypes)[i]->toString();
    return text;
  };
  // The order of the fields is the order on the wire, so moving one changes the format. "final"
  // matches the envelope being written without a class id, while the "open" payloads carry one.
  const struct {
    std::function<std::shared_ptr<zbits::Serializable>()> make;
    std::string fields;
  } cases[] = {
      {[] { return std::make_shared<PeerMsg>(PeerMsg::HOST_PING); }, "final msgType:PInt levelId:PInt data:PBytes"},
      {[] { return std::make_shared<PeerMsgPayload>(); }, "open"},
      {[] { return std::make_shared<PeerMsgEvent>(1, 2); }, "open event:PInt value:PInt"},
      {[] { return std::make_shared<PeerMsgKeypress>(1, 2, true); }, "open keyCode:PInt charCode:PInt down:PBool"},
      {[] { return std::make_shared<PeerMsgSpawn>(1, 2, true, 3, 4); },
       "open classId:PInt entityId:PInt pawn:PBool x:PInt y:PInt vx:PFloat vy:PFloat r:PInt v:PInt attach:PInt"},
      {[] { return std::make_shared<PeerMsgState>(); },
       "open f:PInt eid:PArray(PInt) x:PArray(PInt) y:PArray(PInt) av:PArray(PFloat) r:PArray(PInt)"},
  };
  for (const auto& c : cases) {
    const auto schema = c.make()->getSerializeSchema();
    ASSERT_TRUE(schema);
    EXPECT_EQ(describe(*schema), c.fields);
  }
}

}  // namespace peermsg_bytes
