/*
 * Checks how a saved stream is framed and how a load adapts it when a class has moved or its
 * fields have changed. The stream is a header (tag, version, class names with index and checksum),
 * a length-prefixed block of schemas, then the content. Streams come from beginSave, addKnownRef
 * and endSave, or from a header put together by recordHeader, and are read through beginLoad and
 * the reference reads. The static Record::layout is shared state that decides Record's fields at
 * that moment, so the conversion tests save under one layout and assign another before loading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/zbits/Convert.hpp"
#include "base/zbits/Serializer.hpp"
#include "base/zbits/ZbitsSupport.hpp"
#include "base/zbits/ZbitsTestClasses.hpp"
#include "server/PeerMsg.hpp"

namespace {

using platform::Dynamic;
using zbits::Bytes;
using zbits::Convert;
using zbits::FieldRecord;
using zbits::PropType;
using zbits::PropTypeDesc;
using zbits::Serializer;
using zbitstest::recordType;
using zbitstest::Layout;
using zbitstest::Record;


std::shared_ptr<Record> record(Dynamic values) {
  auto r = std::make_shared<Record>();
  r->values = std::move(values);
  return r;
}

// The records saved with `saved` as the layout of Record.
Bytes saveRecords(const Layout& saved, const std::vector<std::shared_ptr<Record>>& records) {
  // The layout stays set after the return, so a caller that wants to load under different fields
  // has to assign Record::layout again first.
  Record::layout = saved;
  Serializer s;
  s.beginSave();
  for (const auto& r : records) s.addKnownRef(r);
  return s.endSave();
}

std::int32_t checkSumOf(const Layout& layout) {
  Record::layout = layout;
  return Record().getSerializeSchema()->checkSum();
}

// A saved stream whose header lists Record under `saved` with checksum `sum`; `rest` writes what follows.
Bytes recordHeader(std::int32_t saved, std::int32_t sum, const std::function<void(Serializer&)>& rest) {
  // Plain begin and end add no frame of their own. The tag comes out as 04 48 58 53 because a
  // string's prefix is its length plus one, and the last zero byte reads as a null name that ends
  // the class list. The schema block's length is left to `rest`.
  Serializer w;
  w.begin();
  w.addString("HXS");
  w.addByte(1);
  w.addString("zbitstest.Record");
  w.addCLID(saved);
  w.addInt32(sum);
  w.addByte(0);
  rest(w);
  return w.end();
}

TEST(ZbitsSave, FramesTheContent) {
  Serializer s;
  s.beginSave();
  s.addInt(5);
  EXPECT_EQ(zbitstest::hex(s.endSave()), "04 48 58 53 01 00 00 05");

  // The argument of endSave is the offset in the content at which the header goes in. With two
  // content bytes the valid offsets are 0 to 2, the last one putting the header after everything.
  for (const auto& [position, bytes] : std::vector<std::pair<int, std::string>>{
           {0, "04 48 58 53 01 00 00 0A 0B"}, {1, "0A 04 48 58 53 01 00 00 0B"}, {2, "0A 0B 04 48 58 53 01 00 00"}}) {
    s.beginSave();
    s.addByte(0x0A);
    s.addByte(0x0B);
    EXPECT_EQ(zbitstest::hex(s.endSave(position)), bytes) << position;
  }
  // One past the last valid offset and a negative offset are both refused. The serializer is used
  // again after each refusal, so beginSave must be able to start over after an endSave that threw.
  for (int position : {3, -1}) {
    s.beginSave();
    s.addByte(0x0A);
    s.addByte(0x0B);
    // The inner try checks the text and rethrows, because EXPECT_THROW looks at the type only.
    EXPECT_THROW(
        try { s.endSave(position); } catch (const zbits::Error& e) {
          EXPECT_STREQ(e.what(), zbits::kOutsideBounds);
          throw;
        },
        zbits::Error);
  }
}

TEST(ZbitsSave, ListsEachClassWrittenOnceWithItsSchema) {
  const Layout layout = Record::layout;
  auto a = record(Dynamic::record({{"count", 1}, {"name", "a"}}));
  auto b = record(Dynamic::record({{"count", 2}}));
  // A schema object in the content is not a class of the content.
  Serializer s;
  s.beginSave();
  s.addKnownRef(a);
  s.addKnownRef(b);
  s.addKnownRef(Record().getSerializeSchema());
  const Bytes saved = s.endSave();

  const Bytes header = recordHeader(Record::clid, checkSumOf(layout), [](Serializer&) {});
  ASSERT_GT(saved.size(), header.size());
  EXPECT_EQ(zbitstest::hex(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(header.size()))), zbitstest::hex(header));

  // The schema block holds Record's schema alone: a load whose checksum differs reads exactly one.
  Serializer load;
  load.beginLoad(saved);
  // beginLoad leaves the position at the first content byte, which serves below as the expected
  // end of the schema block.
  const std::int32_t contentStart = load.inPos();
  Serializer block;
  block.setInput(saved, static_cast<std::int32_t>(header.size()));
  block.getInt();  // the block's length
  auto schema = std::static_pointer_cast<zbits::Schema>(block.getRef(zbits::Schema::clid));
  EXPECT_EQ(block.inPos(), contentStart);
  EXPECT_EQ(*schema->fieldsNames, (std::vector<std::optional<std::string>>{"count", "name"}));
  EXPECT_EQ(schema->checkSum(), checkSumOf(layout));

  // The content reads back after the header.
  EXPECT_FALSE(load.convert());
  EXPECT_FALSE(load.mapIndexes());
  auto ra = load.getKnownRef<Record>();
  auto rb = load.getKnownRef<Record>();
  EXPECT_EQ(ra->values.field("name").asText(), "a");
  EXPECT_EQ(rb->values.field("count").asInt(), 2);
  EXPECT_TRUE(rb->values.field("name").isNull());
  load.endLoad();
  EXPECT_EQ(load.inPos(), 0);
}

TEST(ZbitsSave, PeerMessageHeader) {
  auto message = std::make_shared<server::PeerMsg>(2);
  Serializer s;
  s.beginSave();
  s.addKnownRef(message);
  const Bytes saved = s.endSave();
  // Name, index 1 (high byte first) and the schema's checksum, then the end of the list.
  const std::string header = "04 48 58 53 01 0F " + zbitstest::hex(platform::system::toBytes("server.PeerMsg")) +
                             " 00 01 8B 36 A7 0C 00";
  // The 27 bytes are 4 for the tag, 1 for the version, 15 for the name with its prefix (14
  // characters, hence 0F), 2 for the index, 4 for the checksum and 1 for the end of the list. The
  // checksum is spelled out, so a schema change that alters it fails here.
  ASSERT_GT(saved.size(), 27u);
  EXPECT_EQ(zbitstest::hex(Bytes(saved.begin(), saved.begin() + 27)), header);
  // The schema block holds exactly one schema: the message follows it.
  Serializer block;
  block.setInput(saved, 27);
  const std::int32_t length = block.getInt();
  const std::int32_t start = block.inPos();
  auto schema = std::static_pointer_cast<zbits::Schema>(block.getRef(zbits::Schema::clid));
  EXPECT_EQ(block.inPos(), start + length);
  EXPECT_EQ(*schema->fieldsNames, (std::vector<std::optional<std::string>>{"msgType", "levelId", "data"}));
  auto back = block.getKnownRef<server::PeerMsg>();
  EXPECT_EQ(back->msgType, 2);
  EXPECT_EQ(block.inPos(), static_cast<std::int32_t>(saved.size()));
}

// What a refused header must leave as it was.
struct State {
  std::int32_t pos;
  std::size_t refs;
  bool convert;
  bool mapIndexes;
  bool operator==(const State&) const = default;
};
State stateOf(const Serializer& s) {
  auto& m = const_cast<Serializer&>(s);
  // 99 stands for a serializer without a reference table, which keeps that case apart from an
  // empty table.
  return {s.inPos(), m.refs() ? m.refs()->size() : 99u, s.convert().has_value(), s.mapIndexes().has_value()};
}

TEST(ZbitsSave, RefusedHeadersLeaveTheSerializerAsItWas) {
  const std::int32_t recordIndex = Record::clid;
  const std::int32_t goodSum = checkSumOf(Record::layout);
  // A schema with two names and one type.
  auto unevenSchema = [](Serializer& w) {
    // The schema goes into a buffer of its own because its length has to precede it. Here that
    // length is 16: uid 1, flag 1, names 12, type count 1 and type 1.
    Serializer body;
    body.begin();
    body.addInt(77);  // uid
    body.addBool(true);
    const std::vector<std::string> names{"count", "name"};
    body.addArray(&names, [&](const std::string& n) { body.addString(n); });
    // Counts are stored plus one, so 2 announces a single type against the two names.
    body.addInt(2);
    body.addByte(1);  // PInt
    const Bytes bytes = body.end();
    w.addInt(static_cast<std::int32_t>(bytes.size()));
    for (auto b : bytes) w.addByte(b);
  };
  // Flipping the lowest bit of the good checksum makes the load read the saved schema instead of
  // passing over it. The stream naming class X ends with its class list, so the missing class has
  // to be reported before a block length is needed. The block of length 1 holds just a zero, a
  // null reference where a schema is expected.
  const struct {
    Bytes bytes;
    std::string error;
  } cases[] = {
      {zbitstest::bytes("04 48 58 54 01 00 00"), "Invalid HXS data"},
      {zbitstest::bytes("00 01 00 00"), "Invalid HXS data"},
      {zbitstest::bytes("04 48 58 53 02 00 00"), "Unsupported HXS version 2"},
      {zbitstest::bytes("04 48 58 53 01 02 58 00 00 00 00 00 00 00"), "Missing class X found in HXS data"},
      {recordHeader(recordIndex, goodSum, [](Serializer& w) { w.addInt(0x7FFFFFFF); }), zbits::kOutsideBounds},
      {recordHeader(recordIndex, goodSum ^ 1, unevenSchema), "Invalid schema"},
      {recordHeader(recordIndex, goodSum ^ 1, [](Serializer& w) { w.addInt(1); w.addByte(0); }), "Missing schema in HXS data"},
      // A schema whose name list claims more names than there are bytes.
      {recordHeader(recordIndex, goodSum ^ 1, [](Serializer& w) { w.addInt(7); w.addInt(0x4D); w.addByte(1); w.addInt(0x7FFFFFFF); }),
       zbits::kOutsideBounds},
      // A schema cut short after its uid and final flag.
      {recordHeader(recordIndex, goodSum ^ 1, [](Serializer& w) { w.addInt(2); w.addByte(0x4D); w.addByte(1); }),
       zbits::kOutsideBounds},
  };
  const Bytes earlier = zbitstest::bytes("05 06 07");
  for (const auto& c : cases) {
    Serializer s;
    // The serializer is put in the middle of other input, so the state to keep is position 1, one
    // reference, no conversion plan and no index map.
    s.setInput(earlier, 0);
    s.refs()->emplace(5, std::make_shared<Record>());
    s.getByte();
    const State before = stateOf(s);
    try {
      s.beginLoad(c.bytes);
      ADD_FAILURE() << "loaded " << zbitstest::hex(c.bytes);
    } catch (const zbits::Error& e) {
      EXPECT_EQ(e.what(), c.error) << zbitstest::hex(c.bytes);
    }
    EXPECT_TRUE(stateOf(s) == before) << zbitstest::hex(c.bytes);
    // The try form: the same refusal, handed back (a schema's own reading too), and the same state.
    std::string refusal;
    EXPECT_FALSE(s.tryBeginLoad(c.bytes, refusal)) << zbitstest::hex(c.bytes);
    EXPECT_EQ(refusal, c.error) << zbitstest::hex(c.bytes);
    EXPECT_TRUE(stateOf(s) == before) << zbitstest::hex(c.bytes);
    EXPECT_EQ(s.getByte(), 6) << "the input is the earlier one";
  }
}

TEST(ZbitsSave, MovedClassesAreRemapped) {
  const std::int32_t now = Record::clid;
  for (const std::int32_t saved : {now + 2, 65535}) {
    const Bytes bytes = recordHeader(saved, checkSumOf(Record::layout), [&](Serializer& w) {
      // The checksum matches the current layout, so no saved schema is needed and the block is
      // just a length of 0.
      w.addInt(0);
      w.addInt(40);  // an any-reference: uid, the saved index, the fields
      w.addCLID(saved);
      w.addInt(7);
      w.addString("moved");
      w.addInt(41);  // one under an index nothing was saved at
      // For 65535 the next index would not fit into two bytes, so that case takes the one just
      // below.
      w.addCLID(saved == 65535 ? 65534 : saved + 1);
    });

    Serializer s;
    s.beginLoad(bytes);
    ASSERT_TRUE(s.mapIndexes());
    EXPECT_EQ(s.mapIndexes()->find(saved), now);
    EXPECT_EQ(s.mapIndexes()->find(0), 0);  // not listed, below the class count: itself
    EXPECT_FALSE(s.convert());
    auto o = std::dynamic_pointer_cast<Record>(s.getAnyRef());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->values.field("name").asText(), "moved");
    // The second reference carries an index that is neither in the header's list nor below the
    // class count, so the map has no class for it.
    EXPECT_THROW(s.getAnyRef(), zbits::Error);
  }
}

TEST(ZbitsConvert, TypeCompatibilityAndDefaults) {
  using P = PropTypeDesc;
  const auto records = std::make_shared<const std::vector<std::optional<FieldRecord>>>(
      std::vector<std::optional<FieldRecord>>{FieldRecord{"x", P::PInt(), false}});
  // Flags match an int whatever their enum, an alias matches the type beneath it, and such matches
  // carry through element, value and field types. Record fields must also agree in name and in the
  // optional flag. A nullable int is not an int, and a vector is not an array even when the
  // elements agree.
  const struct {
    PropType a, b;
    bool same;
  } pairs[] = {
      {P::PInt(), P::PFlags(P::PEnum("a.B")), true},
      {P::PFlags(P::PEnum("a.C")), P::PInt(), true},
      {P::PAlias(P::PInt()), P::PInt(), true},
      {P::PArray(P::PString()), P::PArray(P::PAlias(P::PString())), true},
      {P::PMap(P::PInt(), P::PFlags(P::PEnum("a.B"))), P::PMap(P::PInt(), P::PInt()), true},
      {recordType({FieldRecord{"x", P::PInt(), false}}), recordType({FieldRecord{"x", P::PFlags(P::PEnum("a.B")), false}}), true},
      {recordType({FieldRecord{"x", P::PInt(), false}}), recordType({FieldRecord{"x", P::PInt(), true}}), false},
      {recordType({FieldRecord{"x", P::PInt(), false}}), recordType({FieldRecord{"y", P::PInt(), false}}), false},
      {P::PInt(), P::PFloat(), false},
      {P::PString(), P::PBytes(), false},
      {P::PNull(P::PInt()), P::PInt(), false},
      {P::PVector(P::PInt()), P::PArray(P::PInt()), false},
      {P::PSerializable("a.B"), P::PSerializable("a.B"), true},
      {P::PEnum("a.B"), P::PEnum("a.C"), false},
  };
  for (const auto& p : pairs)
    EXPECT_EQ(Convert::sameType(p.a, p.b), p.same) << zbits::toString(p.a) << " " << zbits::toString(p.b);

  // Numbers and flags start at 0, bools at false, arrays and vectors empty, while strings, objects
  // and nullable types start at null. An alias takes the default of the type beneath it.
  const struct {
    PropType type;
    std::string text;
  } defaults[] = {
      {P::PInt(), "0"},     {P::PFlags(P::PEnum("a.B")), "0"}, {P::PFloat(), "0"},
      {P::PBool(), "false"}, {P::PString(), "null"},          {P::PArray(P::PInt()), "[]"},
      {P::PVector(P::PInt()), "[]"}, {P::PAlias(P::PBool()), "false"}, {P::PObj(records), "null"},
      {P::PNull(P::PInt()), "null"},
  };
  for (const auto& d : defaults) EXPECT_EQ(Convert::getDefault(d.type).toText(), d.text) << zbits::toString(d.type);
  EXPECT_EQ(*Convert::getDefault(P::PInt64()).asHost<std::int64_t>(), 0);
  // The key type decides the key kind of a default map: int and string keys have their own, and a
  // bool key falls to the object kind.
  EXPECT_EQ(Convert::getDefault(P::PMap(P::PInt(), P::PInt())).asMap()->keyKind(), platform::dynamic::MapKeys::Int);
  EXPECT_EQ(Convert::getDefault(P::PMap(P::PString(), P::PInt())).asMap()->keyKind(), platform::dynamic::MapKeys::Text);
  EXPECT_EQ(Convert::getDefault(P::PMap(P::PBool(), P::PInt())).asMap()->keyKind(), platform::dynamic::MapKeys::Object);
}

TEST(ZbitsConvert, ChangedLayoutsReadIntoTheCurrentOne) {
  using P = PropTypeDesc;
  const Layout saved{{{"count", P::PInt()}, {"name", P::PString()}}};
  const struct {
    Layout now;
    // A plan has one entry for each current field: s keeps place and type, @n takes the saved
    // field at position n, a type after the colon marks a changed type, and insert supplies a
    // default. Reading name, count, extra from a saved count, name therefore gives
    // [@1,@0,insert:0].
    std::string plan;
    std::string values;  // the record read, or the error of the load
  } cases[] = {
      {{{{"name", P::PString()}, {"count", P::PInt()}, {"extra", P::PInt()}}}, "[@1,@0,insert:0]",
       "{name: n, count: 5, extra: 0}"},
      {{{{"count", P::PInt()}, {"extra", P::PInt()}}}, "[s,insert:0]", "{count: 5, extra: 0}"},
      {{{{"count", P::PInt()}, {"name", P::PString()}, {"note", P::PString()}}}, "[s,s,insert:null]",
       "{count: 5, name: n, note: null}"},
      {{{{"count", P::PFlags(P::PEnum("game.Mode"))}, {"name", P::PString()}}}, "[s,s]", "{count: 5, name: n}"},
      {{{{"count", P::PFloat()}, {"name", P::PString()}}}, "[@0:PFloat,s]", "Cannot convert 5 from PInt to PFloat"},
      {{{{"count", P::PInt()}, {"name", P::PString()}}, false}, "", "TODO : handle final flag change"},
  };
  const Bytes bytes = saveRecords(saved, {record(Dynamic::record({{"count", 5}, {"name", "n"}}))});
  for (const auto& c : cases) {
    // The new layout must be in place before beginLoad, which builds the plan by setting the saved
    // schema against the current one.
    Record::layout = c.now;
    Serializer s;
    std::string got;
    try {
      s.beginLoad(bytes);
      ASSERT_TRUE(s.convert());
      // Plans are looked up by class index. The change from int to float still gets a plan and
      // fails only when the value 5 is read, whereas a changed final flag is refused in beginLoad,
      // so its empty plan text is not compared.
      EXPECT_EQ((*s.convert())[static_cast<std::size_t>(Record::clid)]->toString(), c.plan);
      got = s.getKnownRef<Record>()->values.toText();
    } catch (const zbits::Error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.values) << c.plan;
  }
}

TEST(ZbitsConvert, RecordFieldsGainAndLoseFields) {
  using P = PropTypeDesc;
  const PropType before = recordType({FieldRecord{"x", P::PInt(), false}, FieldRecord{"gone", P::PString(), false}});
  // The saved field `gone` has no counterpart in these types and is dropped. A new optional field
  // is left out of the result and a new required one gets its default, so the same saved value
  // becomes {x: 3} or {x: 3, z: 0}.
  const struct {
    PropType now;
    std::string values;
  } cases[] = {
      {recordType({FieldRecord{"x", P::PInt(), false}, FieldRecord{"z", P::PString(), true}}), "{x: 3}"},
      {recordType({FieldRecord{"x", P::PInt(), false}, FieldRecord{"z", P::PInt(), false}}), "{x: 3, z: 0}"},
      {recordType({FieldRecord{"x", P::PFloat(), false}}), "Cannot convert 3 from PInt to PFloat"},
  };
  const Bytes bytes =
      saveRecords({{{"pos", before}}}, {record(Dynamic::record({{"pos", Dynamic::record({{"x", 3}, {"gone", "g"}})}}))});
  for (const auto& c : cases) {
    Record::layout = {{{"pos", c.now}}};
    Serializer s;
    std::string got;
    try {
      s.beginLoad(bytes);
      got = s.getKnownRef<Record>()->values.field("pos").toText();
    } catch (const zbits::Error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.values);
    // The try form hands the same refusal back instead of throwing it.
    Serializer t;
    std::string refusal, handed;
    // A refusal can come from the header or later from the object itself, so both steps are
    // checked in turn.
    EXPECT_NO_THROW({
      if (!t.tryBeginLoad(bytes, refusal))
        handed = refusal;
      else if (const auto o = t.tryGetRef(Record::clid, refusal); !o)
        handed = refusal;
      else
        handed = std::static_pointer_cast<Record>(*o)->values.field("pos").toText();
    });
    EXPECT_EQ(handed, c.values);
  }
}

TEST(ZbitsConvert, ConvertedObjectsKeepTheirReferences) {
  using P = PropTypeDesc;
  const PropType ref = P::PSerializable("zbitstest.Record");
  auto a = record(Dynamic::record({{"name", "a"}}));
  auto b = record(Dynamic::record({{"name", "b"}}));
  auto pair = std::make_shared<zbitstest::Pair>();
  pair->a = 8;
  // The pair is wrapped once and put into both records, so its identity can be compared after the
  // load. It is held under the base type because asHost asks for that type below.
  const Dynamic shared = Dynamic::host(std::shared_ptr<zbits::StructSerializable>(pair));
  a->values.setField("next", Dynamic::host(std::shared_ptr<zbits::Serializable>(b)));
  b->values.setField("next", Dynamic::host(std::shared_ptr<zbits::Serializable>(a)));
  a->values.setField("pair", shared);
  b->values.setField("pair", shared);
  const Bytes bytes =
      saveRecords({{{"name", P::PString()}, {"next", ref}, {"pair", P::PStruct()}}}, {a});

  // Reversing the field order changes the schema, which sends the records through a conversion
  // plan.
  Record::layout = {{{"pair", P::PStruct()}, {"next", ref}, {"name", P::PString()}}};
  Serializer s;
  s.beginLoad(bytes);
  auto ra = s.getKnownRef<Record>();
  auto rb = std::static_pointer_cast<Record>(ra->values.field("next").asHost<zbits::Serializable>());
  ASSERT_TRUE(rb);
  EXPECT_EQ(rb->values.field("name").asText(), "b");
  // The way back from b to a is met while a is still being read, so a converted object has to be
  // known by its reference before its fields are complete.
  EXPECT_EQ(rb->values.field("next").asHost<zbits::Serializable>(), ra);
  EXPECT_EQ(ra->values.field("pair").asHost<zbits::StructSerializable>(),
            rb->values.field("pair").asHost<zbits::StructSerializable>());
  EXPECT_EQ(std::static_pointer_cast<zbitstest::Pair>(ra->values.field("pair").asHost<zbits::StructSerializable>())->a, 8);
  EXPECT_EQ(s.inPos(), static_cast<std::int32_t>(bytes.size()));
  s.endLoad();
  EXPECT_FALSE(s.convert());
  for (auto* o : {a.get(), b.get(), ra.get(), rb.get()}) o->values = Dynamic();  // the cycles end with the test
}

}  // namespace
