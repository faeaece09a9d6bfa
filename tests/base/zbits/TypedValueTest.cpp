#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/zbits/Serializer.hpp"
#include "base/zbits/ZbitsSupport.hpp"
#include "base/zbits/ZbitsTestClasses.hpp"

namespace {

using platform::Dynamic;
using platform::dynamic::MapKeys;
using zbits::Bytes;
using zbits::FieldRecord;
using zbits::PropType;
using zbits::PropTypeDesc;
using zbits::Serializer;
using zbitstest::recordType;

FieldRecord rec(std::string name, PropType type, bool opt = false) { return {std::move(name), std::move(type), opt}; }

Bytes typedBytes(const Dynamic& v, const PropType& t) {
  Serializer s;
  s.begin();
  s.writeValue(v, t);
  return s.end();
}

Dynamic textMap(std::initializer_list<std::pair<std::string, Dynamic>> entries) {
  Dynamic m = Dynamic::map(MapKeys::Text);
  for (const auto& [k, v] : entries) m.asMap()->set(k, v);
  return m;
}

Dynamic wideInt(std::int64_t v) { return Dynamic::host(std::make_shared<std::int64_t>(v)); }
Dynamic byteBlock(Bytes b) { return Dynamic::host(std::make_shared<Bytes>(std::move(b))); }

// What was written came back: host values by their contents, floats by their bits (NaN included).
bool sameTypedValue(const Dynamic& a, const Dynamic& b) {
  if (a.kind() != b.kind()) return false;
  if (auto x = a.asHost<std::int64_t>()) return b.asHost<std::int64_t>() && *x == *b.asHost<std::int64_t>();
  if (auto x = a.asHost<Bytes>()) return b.asHost<Bytes>() && *x == *b.asHost<Bytes>();
  if (auto x = a.asHost<const PropTypeDesc>())
    return b.asHost<const PropTypeDesc>() && x->toString() == b.asHost<const PropTypeDesc>()->toString();
  if (auto x = a.asHost<zbits::Serializable>()) return b.asHost<zbits::Serializable>() && x->uid == b.asHost<zbits::Serializable>()->uid;
  if (a.isFloat()) return std::memcmp(a.floatPtr(), b.floatPtr(), sizeof(double)) == 0;
  if (a.isList()) {
    if (a.length() != b.length()) return false;
    for (std::size_t i = 0; i < a.length(); ++i)
      if (!sameTypedValue(a.at(i), b.at(i))) return false;
    return true;
  }
  if (a.isObject()) {
    if (a.fields() != b.fields()) return false;
    for (const std::string& name : a.fields())
      if (!sameTypedValue(a.field(name), b.field(name))) return false;
    return true;
  }
  if (a.isMap()) {
    const auto ka = a.asMap()->keys();
    if (a.asMap()->keyKind() != b.asMap()->keyKind() || ka.size() != b.asMap()->size()) return false;
    for (const Dynamic& k : ka)
      if (!b.asMap()->exists(k) || !sameTypedValue(a.asMap()->get(k), b.asMap()->get(k))) return false;
    return true;
  }
  return a == b;
}

TEST(ZbitsTypedValue, ExactBytes) {
  const PropType abc = recordType({rec("a", PropTypeDesc::PInt()), rec("b", PropTypeDesc::PString()),
                            rec("c", PropTypeDesc::PString())});
  const struct {
    Dynamic value;
    PropType type;
    std::string bytes;
  } cases[] = {
      {Dynamic::record({{"a", 5}, {"b", nullptr}, {"c", "x"}}), abc, "03 05 02 78"},
      // Nullable fields all none: the mask 0, then the non-nullable field alone, even when it is none.
      {Dynamic::record({{"a", nullptr}}), abc, "01 00"},
      {Dynamic(), abc, "00"},
      {Dynamic::list({1, 200}), PropTypeDesc::PArray(PropTypeDesc::PInt()), "03 01 80 C8 00 00 00"},
      {Dynamic::list(), PropTypeDesc::PArray(PropTypeDesc::PInt()), "01"},
      {Dynamic(), PropTypeDesc::PVector(PropTypeDesc::PInt()), "00"},
      {Dynamic(), PropTypeDesc::PNull(PropTypeDesc::PInt()), "00"},
      {7, PropTypeDesc::PNull(PropTypeDesc::PInt()), "01 07"},
      {textMap({{"a", 1}}), PropTypeDesc::PMap(PropTypeDesc::PString(), PropTypeDesc::PInt()), "02 02 61 01"},
      {Dynamic::host(PropTypeDesc::PArray(PropTypeDesc::PString())), PropTypeDesc::PEnum("zbits.PropTypeDesc"), "09 04"},
      {1.5, PropTypeDesc::PFloat(), "00 00 C0 3F"},
      {true, PropTypeDesc::PBool(), "01"},
      {3, PropTypeDesc::PFlags(PropTypeDesc::PEnum("game.Mode")), "03"},
      {"x", PropTypeDesc::PAlias(PropTypeDesc::PString()), "02 78"},
      {wideInt(-2), PropTypeDesc::PInt64(), "FE FF FF FF FF FF FF FF"},
      {5, PropTypeDesc::PDynamic(), "03 05"},
      {byteBlock({0xAB}), PropTypeDesc::PBytes(), "02 AB"},
  };
  for (const auto& c : cases) {
    const std::string text = zbits::toString(c.type);
    EXPECT_EQ(zbitstest::hex(typedBytes(c.value, c.type)), c.bytes) << text;
    const Bytes bytes = zbitstest::bytes(c.bytes);
    Serializer s;
    s.setInput(bytes, 0);
    const Dynamic back = s.readValue(c.type);
    EXPECT_EQ(s.inPos(), static_cast<std::int32_t>(bytes.size())) << text;
    EXPECT_EQ(zbitstest::hex(typedBytes(back, c.type)), c.bytes) << text;
  }
  // Read back, the record leaves out the nullable field whose bit is clear.
  const Bytes bytes = zbitstest::bytes("03 05 02 78");
  Serializer s;
  s.setInput(bytes, 0);
  const Dynamic record = s.readValue(abc);
  EXPECT_EQ(record.fields(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(record.field("c").asText(), "x");
}

TEST(ZbitsTypedValue, RoundTrips) {
  using P = PropTypeDesc;
  constexpr auto i32 = std::numeric_limits<std::int32_t>::min();
  constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
  auto other = std::make_shared<zbitstest::Record>();
  other->values.setField("count", 9);
  auto pair = std::make_shared<zbitstest::Pair>();
  pair->a = 3;
  pair->b = -4;
  Dynamic intKeys = Dynamic::map(MapKeys::Int);
  intKeys.asMap()->set(i32, Dynamic::list({1}));
  intKeys.asMap()->set(7, Dynamic::list());
  const PropType point = recordType({rec("x", P::PInt()), rec("label", P::PString(), true)});
  const struct {
    Dynamic value;
    PropType type;
  } cases[] = {
      {i32, P::PInt()},
      {i32max, P::PInt()},
      {-1, P::PFlags(P::PEnum("game.Mode"))},
      {std::numeric_limits<double>::quiet_NaN(), P::PFloat()},
      {std::numeric_limits<double>::infinity(), P::PFloat()},
      {-std::numeric_limits<double>::infinity(), P::PFloat()},
      {false, P::PBool()},
      {Dynamic(), P::PString()},
      {"", P::PString()},
      {"é漢字", P::PString()},
      {Dynamic(), P::PBytes()},
      {byteBlock({}), P::PBytes()},
      {wideInt(std::numeric_limits<std::int64_t>::min()), P::PInt64()},
      {wideInt(std::numeric_limits<std::int64_t>::max()), P::PInt64()},
      {Dynamic::list({"a", nullptr, ""}), P::PArray(P::PNull(P::PString()))},
      {Dynamic::list({Dynamic::list(), Dynamic()}), P::PVector(P::PArray(P::PInt()))},
      {intKeys, P::PMap(P::PInt(), P::PArray(P::PInt()))},
      {Dynamic::map(MapKeys::Text), P::PMap(P::PString(), P::PString())},
      {Dynamic::record({{"x", i32max}, {"label", "p"}}), point},
      {Dynamic::record({{"x", 0}}), point},
      {Dynamic::host(std::shared_ptr<zbits::Serializable>(other)), P::PSerializable("zbitstest.Record")},
      {Dynamic(), P::PSerializable("zbitstest.Record")},
      {Dynamic::host(std::shared_ptr<zbits::StructSerializable>(pair)), P::PStruct()},
      {Dynamic::record({{"k", Dynamic::list({1.5, "t", nullptr})}}), P::PDynamic()},
      {Dynamic::host(P::PMap(P::PInt(), P::PNull(P::PSerializable("a.B")))), P::PEnum("zbits.PropTypeDesc")},
      {Dynamic(), P::PEnum("zbits.PropTypeDesc")},
      {"alias", P::PAlias(P::PAlias(P::PString()))},
  };
  for (const auto& c : cases) {
    const std::string text = zbits::toString(c.type) + " " + c.value.toText();
    const Bytes once = typedBytes(c.value, c.type);
    Serializer s;
    s.setInput(once, 0);
    const Dynamic back = s.readValue(c.type);
    EXPECT_EQ(s.inPos(), static_cast<std::int32_t>(once.size())) << text;
    if (c.value.asHost<zbits::StructSerializable>()) {
      // A structure comes back as a new instance of its class.
      auto read = std::dynamic_pointer_cast<zbitstest::Pair>(back.asHost<zbits::StructSerializable>());
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(read->a, 3);
      EXPECT_EQ(read->b, -4);
    } else if (auto o = back.asHost<zbits::Serializable>()) {
      EXPECT_EQ(o->uid, other->uid) << text;
      EXPECT_EQ(std::static_pointer_cast<zbitstest::Record>(o)->values.field("count").asInt(), 9);
    } else {
      EXPECT_TRUE(sameTypedValue(c.value, back)) << text << " read back as " << back.toText();
    }
    EXPECT_EQ(zbitstest::hex(typedBytes(back, c.type)), zbitstest::hex(once)) << text;
  }
}

TEST(ZbitsTypedValue, PresenceMaskWrapsEvery32NullableRecords) {
  std::vector<std::optional<FieldRecord>> records;
  records.push_back(rec("n", PropTypeDesc::PInt()));  // not nullable: takes no bit
  for (int i = 0; i < 33; ++i) records.push_back(rec("f" + std::to_string(i), PropTypeDesc::PString()));
  const PropType wide = recordType(records);
  // Records 0 and 32 share bit 0: either present writes both, the absent one as none.
  EXPECT_EQ(zbitstest::hex(typedBytes(Dynamic::record({{"n", 1}, {"f0", "a"}}), wide)), "02 01 02 61 00");
  EXPECT_EQ(zbitstest::hex(typedBytes(Dynamic::record({{"n", 1}, {"f32", "b"}}), wide)), "02 01 00 02 62");
  const Bytes bytes = zbitstest::bytes("02 01 00 02 62");
  Serializer s;
  s.setInput(bytes, 0);
  const Dynamic back = s.readValue(wide);
  EXPECT_EQ(back.fields(), (std::vector<std::string>{"n", "f0", "f32"}));
  EXPECT_TRUE(back.field("f0").isNull());
  EXPECT_EQ(back.field("f32").asText(), "b");

  // All 32 bits set would be written as 00, a none record: refused instead.
  Dynamic full = Dynamic::object();
  for (int i = 0; i < 32; ++i) full.setField("f" + std::to_string(i), "v");
  Serializer w;
  w.begin();
  try {
    w.writeValue(full, wide);
    ADD_FAILURE() << "a full mask was written";
  } catch (const zbits::Error& e) {
    EXPECT_STREQ(e.what(), "Record presence mask overflows");
  }
}

// Runs `f` and expects the error `text` with the read position where it was (`consumed` bytes on).
void expectTypedRefused(const Bytes& bytes, const std::function<void(Serializer&)>& f, const std::string& text,
                   std::int32_t consumed = 0) {
  Serializer s;
  s.begin();
  s.setInput(bytes, 0);
  try {
    f(s);
    ADD_FAILURE() << "no error for " << zbitstest::hex(bytes) << ", expected " << text;
  } catch (const zbits::Error& e) {
    EXPECT_EQ(e.what(), text) << zbitstest::hex(bytes);
  }
  EXPECT_EQ(s.inPos(), consumed) << zbitstest::hex(bytes) << " " << text;
}

// Enumerations known to the program for these tests: one whose values are never written, one plain, and one
// annotated the same way that still has a serializer of its own.
void registerTestEnums() {
  Serializer::registerEnumType("zbitstest.Hidden", {"skipSerialize"});
  Serializer::registerEnumType("zbitstest.Plain", {"other"});
  Serializer::registerEnumType("zbitstest.Coded", {"skipSerialize"});
  Serializer::registerEnum(
      "zbits.enumSer.zbitstest_Coded", [](Serializer& s, const Dynamic& v) { s.addInt(v.toInt() + 10); },
      [](Serializer& s) { return Dynamic(s.getInt() - 10); });
}

TEST(ZbitsTypedValue, AnEnumerationMarkedNotToBeSerializedReadsAsOneDiscardedInt) {
  using P = PropTypeDesc;
  registerTestEnums();
  // Short and long Ints alike are passed over, also inside lists; what follows is read as it stands.
  Serializer s;
  const Bytes bytes = zbitstest::bytes("07 80 01 02 03 04 03 05 80 00 00 00 01 09");
  s.setInput(bytes, 0);
  EXPECT_TRUE(s.readValue(P::PEnum("zbitstest.Hidden")).isNull());
  EXPECT_EQ(s.inPos(), 1);
  EXPECT_TRUE(s.readValue(P::PEnum("zbitstest.Hidden")).isNull());
  EXPECT_EQ(s.inPos(), 6);
  const Dynamic list = s.readValue(P::PArray(P::PEnum("zbitstest.Hidden")));
  ASSERT_TRUE(list.listPtr());
  ASSERT_EQ(list.listPtr()->size(), 2u);
  EXPECT_TRUE((*list.listPtr())[0].isNull());
  EXPECT_TRUE((*list.listPtr())[1].isNull());
  EXPECT_EQ(s.getInt(), 9);

  // A serializer of its own still serves an annotated enumeration.
  Serializer coded;
  const Bytes twelve = zbitstest::bytes("0C");
  coded.setInput(twelve, 0);
  EXPECT_EQ(coded.readValue(P::PEnum("zbitstest.Coded")).toInt(), 2);

  // A cut Int is the Int reader's refusal, thrown or told alike; nothing is written for such a value, and a known
  // enumeration without the annotation is refused as an unknown one.
  const Bytes cut = zbitstest::bytes("80 01 02");
  Serializer thrower, teller;
  thrower.setInput(cut, 0);
  teller.setInput(cut, 0);
  std::string thrown, refusal;
  try {
    thrower.readValue(P::PEnum("zbitstest.Hidden"));
  } catch (const zbits::Error& e) {
    thrown = e.what();
  }
  EXPECT_FALSE(thrown.empty());
  EXPECT_FALSE(teller.tryReadValue(P::PEnum("zbitstest.Hidden"), refusal));
  EXPECT_EQ(refusal, thrown);
  const Bytes some = zbitstest::bytes("09 04");
  expectTypedRefused(some, [](Serializer& w) { w.writeValue(1, P::PEnum("zbitstest.Hidden")); },
                     "No enum unserializer found for zbitstest.Hidden");
  expectTypedRefused(some, [](Serializer& w) { w.writeValue(Dynamic(), P::PEnum("zbitstest.Hidden")); },
                     "No enum unserializer found for zbitstest.Hidden");
  expectTypedRefused(some, [](Serializer& r) { r.readValue(P::PEnum("zbitstest.Plain")); },
                     "No enum unserializer found for zbitstest.Plain");
}

TEST(ZbitsTypedValue, RefusesWhatItCannotCarry) {
  using P = PropTypeDesc;
  const Bytes some = zbitstest::bytes("09 04");
  // Neither side touches the stream for a field that cannot be serialised or an enumeration without a serializer.
  expectTypedRefused(some, [](Serializer& s) { s.readValue(P::PUnknown()); }, "assert");
  expectTypedRefused(some, [](Serializer& s) { s.writeValue(1, P::PUnknown()); }, "assert");
  expectTypedRefused(some, [](Serializer& s) { s.readValue(P::PEnum("game.Color")); }, "No enum unserializer found for game.Color");
  expectTypedRefused(some, [](Serializer& s) { s.writeValue(1, P::PEnum("game.Color")); },
                "No enum unserializer found for game.Color");
  expectTypedRefused(some, [](Serializer& s) { s.readValue(P::PSerializable("game.Missing")); }, "Missing class game.Missing");
  expectTypedRefused(some, [](Serializer& s) { s.writeValue("x", P::PInt()); }, "Invalid value x for PInt");
  expectTypedRefused(some, [](Serializer& s) { s.writeValue(Dynamic::list(), P::PMap(P::PInt(), P::PInt())); },
                "Invalid value [] for PMap(PInt,PInt)");
  // A none key has no place in a map of texts.
  expectTypedRefused(zbitstest::bytes("02 00 01"), [](Serializer& s) { s.readValue(P::PMap(P::PString(), P::PInt())); },
                "Invalid key for a map of text keys: null", 3);
  // A record the stream described without a name cannot be filled.
  const PropType nameless = recordType({FieldRecord{std::nullopt, P::PInt(), false}});
  expectTypedRefused(some, [&](Serializer& s) { s.readValue(nameless); }, "Invalid field record", 1);
}

TEST(ZbitsTypedValue, CountsAreCheckedBeforeAnythingIsMade) {
  using P = PropTypeDesc;
  const PropType types[] = {P::PArray(P::PInt()), P::PVector(P::PInt()), P::PMap(P::PInt(), P::PInt())};
  // 0x7FFFFFFF with three bytes left, and a negative count.
  for (const char* bytes : {"80 FF FF FF 7F 01 01 01", "80 00 00 00 80 01 01 01"})
    for (const PropType& t : types)
      expectTypedRefused(zbitstest::bytes(bytes), [&](Serializer& s) { s.readValue(t); }, zbits::kOutsideBounds, 5);
  // The record list of a PObj type read as an enumeration value.
  expectTypedRefused(zbitstest::bytes("0A 80 FF FF FF 7F 01 01 01"), [](Serializer& s) { s.readValue(P::PEnum("zbits.PropTypeDesc")); },
                     zbits::kOutsideBounds, 6);
}

TEST(ZbitsTypedValue, NestingIsBounded) {
  using P = PropTypeDesc;
  // Types: PArray(PArray(…PInt)) as a stream of 09 tags.
  for (int depth : {Serializer::kMaxDepth + 1, 100000}) {
    Bytes tags(static_cast<std::size_t>(depth), 0x09);
    tags.push_back(0x01);
    Serializer s;
    s.setInput(tags, 0);
    EXPECT_THROW(s.readValue(P::PEnum("zbits.PropTypeDesc")), zbits::Error) << depth;
  }
  // Values: a list of lists nested past the bound, through a type as deep.
  PropType deep = P::PInt();
  Dynamic value = 1;
  for (int i = 0; i < Serializer::kMaxDepth; ++i) {
    deep = P::PArray(deep);
    value = Dynamic::list({value});
  }
  Serializer s;
  s.begin();
  EXPECT_THROW(s.writeValue(value, deep), zbits::Error);
  Bytes bytes(static_cast<std::size_t>(Serializer::kMaxDepth), 0x02);
  bytes.push_back(0x01);
  s.setInput(bytes, 0);
  EXPECT_THROW(s.readValue(deep), zbits::Error);
  // Within the bound both work, and a refusal leaves nothing counted behind.
  PropType shallow = P::PInt();
  for (int i = 0; i < Serializer::kMaxDepth - 1; ++i) shallow = P::PArray(shallow);
  s.setInput(bytes, 1);
  const Dynamic back = s.readValue(shallow);
  s.begin();
  s.writeValue(back, shallow);
  EXPECT_EQ(s.end().size(), bytes.size() - 1);
}

// The try forms against the throwing ones over streams good and bad: the same value or the same refusal, and
// the read position where the throwing form leaves it.
TEST(ZbitsTypedValue, TryFormsReadAsTheThrowingOnes) {
  using P = PropTypeDesc;
  const PropType record = recordType({rec("a", P::PInt()), rec("b", P::PNull(P::PString())), rec("c", P::PBytes())});
  const PropType nameless = recordType({FieldRecord{std::nullopt, P::PInt(), false}});
  const struct {
    PropType type;
    const char* bytes;
  } cases[] = {
      {P::PInt(), "80 2C 01 00 00"},
      {P::PInt(), "80 2C 01"},
      {P::PFloat(), "00 00 80 3F"},
      {P::PInt64(), "01 02 03 04 05 06 07"},
      {P::PString(), "03 61 62"},
      {P::PString(), "04 61 62"},
      {P::PArray(P::PNull(P::PInt())), "04 00 01 05 01"},
      {P::PArray(P::PNull(P::PInt())), "04 00 01 05 02"},
      {P::PVector(P::PInt()), "80 00 00 00 80 01"},
      {P::PMap(P::PString(), P::PFloat()), "02 02 61 00 00 00 40"},
      {P::PMap(P::PString(), P::PInt()), "02 00 01"},
      {record, "02 07 01 03 61 62 02 09"},
      {record, "01 07 02"},
      {nameless, "01 01"},
      {P::PAlias(P::PDynamic()), "07 02 03 05 09"},
      {P::PEnum("zbits.PropTypeDesc"), "08 0D"},
      {P::PEnum("zbits.PropTypeDesc"), "0A 03 03 02 61 00 01 05 00 01"},
      {P::PEnum("zbits.PropTypeDesc"), "0A 02 01 01 77"},
      {P::PEnum("zbits.PropTypeDesc"), "40"},
      {P::PEnum("game.Color"), "01"},
      {P::PUnknown(), "01"},
      // Structures and schemas are refused as the stream is: missing class, wrong end mark, unknown form, a name
      // list past the end, a type past the enumeration.
      {P::PStruct(), "03 02 78"},
      {P::PStruct(), "03 0F 7A 62 69 74 73 74 65 73 74 2E 50 61 69 72 01 02 07"},
      {P::PStruct(), "03 0F 7A 62 69 74 73 74 65 73 74 2E 50 61 69 72 01 02 FF"},
      {P::PStruct(), "04"},
      {P::PSerializable("zbits.Schema"), "07 00 05"},
      {P::PSerializable("zbits.Schema"), "07 00 02 02 61 02 40"},
      {P::PSerializable("zbits.Schema"), "07 01 02 02 61 02 01"},
  };
  for (const auto& c : cases) {
    const Bytes bytes = zbitstest::bytes(c.bytes);
    Serializer thrower, teller;
    thrower.setInput(bytes, 0);
    teller.setInput(bytes, 0);
    std::string thrown, refusal;
    Dynamic value;
    try {
      value = thrower.readValue(c.type);
    } catch (const zbits::Error& e) {
      thrown = e.what();
    }
    const std::optional<Dynamic> told = teller.tryReadValue(c.type, refusal);
    EXPECT_EQ(refusal, thrown) << c.bytes;
    EXPECT_EQ(told.has_value(), thrown.empty()) << c.bytes;
    EXPECT_EQ(teller.inPos(), thrower.inPos()) << c.bytes;
    if (told && thrown.empty()) {
      EXPECT_EQ(typedBytes(*told, c.type), typedBytes(value, c.type)) << c.bytes;
    }
  }
  // A type read alone: none for 00, a refusal with its text.
  Serializer s;
  const Bytes types = zbitstest::bytes("00 09 01 13");
  s.setInput(types, 0);
  std::string refusal;
  const std::optional<PropType> none = s.tryReadType(refusal);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  const std::optional<PropType> list = s.tryReadType(refusal);
  ASSERT_TRUE(list);
  EXPECT_EQ(zbits::toString(*list), "PArray(PInt)");
  EXPECT_FALSE(s.tryReadType(refusal));
  EXPECT_EQ(refusal, "Invalid enum index 19");
}

}  // namespace
