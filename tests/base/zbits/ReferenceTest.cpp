/*
 * Exercises the serializer itself: class registration, shared and cyclic references, structures,
 * type descriptors and schemas. The small classes here are registered by
 * registerReferenceTestClasses, which has to run before a Serializer is first constructed, because
 * that freezes the registry. An object is written in full once and as its uid alone when it
 * appears again. The counters UID and SEQ are static and shared by the tests, so those that depend
 * on them set them first.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"
#include "base/zbits/ZbitsSupport.hpp"
#include "base/zbits/ZbitsTestClasses.hpp"
#include "platform/system/Hash.hpp"

using zbits::Bytes;
using zbits::Dynamic;
using zbits::PropType;
using zbits::PropTypeDesc;
using zbits::Serializer;
using zbitstest::bytes;
using zbitstest::hex;

namespace zbitstest {

// A final class with a value and a reference to another node, possibly itself.
class Node : public zbits::Serializable {
 public:
  static std::int32_t clid;
  Node() = default;
  // The form used when reading: it takes no uid from the counter, since the stream supplies one.
  explicit Node(zbits::Blank b) : Serializable(b) {}
  std::int32_t value = 0;
  std::shared_ptr<Node> next;
  std::int32_t getCLID() const override { return clid; }
  // No field names are written, so unserialize has to read the same fields in the same order.
  void serialize(Serializer& s) override {
    s.addInt(value);
    // A known reference carries no class id, which works because the class is final and the reader
    // names Node itself.
    s.addKnownRef(next);
  }
  void unserialize(Serializer& s) override {
    value = s.getInt();
    next = s.getKnownRef<Node>();
  }
  std::shared_ptr<zbits::Schema> getSerializeSchema() override {
    auto schema = std::make_shared<zbits::Schema>();
    schema->add("value", PropTypeDesc::PInt());
    schema->add("next", PropTypeDesc::PSerializable("test.Node"));
    // Looked up by index, so the answer is meaningful only once registration has replaced the
    // initial -1 in clid.
    schema->isFinal = Serializer::isClassFinal(clid);
    return schema;
  }
};
std::int32_t Node::clid = -1;

// A structure: a name and a back reference to a structure.
class Point : public zbits::StructSerializable {
 public:
  std::int32_t x = 0;
  // Holds a structure as a Dynamic, which lets it be null or point back to the structure it
  // belongs to.
  Dynamic other;
  void serialize(Serializer& s) override {
    s.addInt(x);
    s.addStruct(other);
  }
  void unserialize(Serializer& s) override {
    x = s.getInt();
    other = s.getStruct();
  }
};

// Reads one field fewer than it writes.
class Sloppy : public zbits::StructSerializable {
 public:
  void serialize(Serializer& s) override { s.addInt(1); }
  void unserialize(Serializer&) override {}
};

// Has to be called while the registry is still open; after the first Serializer a registration
// throws.
void registerReferenceTestClasses() {
  Serializer::registerClass<Node>("test.Node");
  Serializer::registerStruct<Point>("test.Point");
  Serializer::registerStruct<Sloppy>("test.Sloppy");
}

}  // namespace zbitstest

namespace {

using zbitstest::Node;
using zbitstest::Point;

TEST(ZbitsClasses, HashAndUids) {
  EXPECT_EQ(Serializer::hash("abc"), 37445);
  EXPECT_EQ(Serializer::hash(""), 2);
  // Wraps in 32 bits on a long name instead of overflowing.
  EXPECT_GE(Serializer::hash(std::string(1000, 'z')), 1);
  // The range 1 to 65423 fits the two bytes a class id takes on the wire, and 0 does not occur for
  // this name.
  EXPECT_LE(Serializer::hash(std::string(1000, 'z')), 65423);

  Serializer::resetCounters();
  EXPECT_EQ(Serializer::allocUID(), 1);
  // The ordinary constructor draws from the same counter as allocUID, so a Node made between two
  // calls uses up a number.
  EXPECT_EQ(Node().uid, 2);
  EXPECT_EQ(Node(zbits::Blank{}).uid, 0);  // a blank object waits for its reader
  Serializer::SEQ = 3;
  // SEQ fills the top byte and the counter the lower ones. The counter stood at 2, as the blank
  // node took nothing, so this is 3 << 24 plus 3.
  EXPECT_EQ(Serializer::allocUID(), 0x03000003);
  Serializer::resetCounters();
  // A plain 1 shows that resetCounters clears SEQ as well as the counter.
  EXPECT_EQ(Serializer::allocUID(), 1);
}

TEST(ZbitsClasses, RegistryIsFrozenByTheFirstSerializer) {
  Serializer s;
  EXPECT_TRUE(Serializer::classIdsBuilt());
  const auto count = Serializer::classes().size();
  // Caught by hand so that the text can be compared; ADD_FAILURE covers the case that nothing is
  // thrown.
  try {
    Serializer::registerClass<Node>("test.Late");
    ADD_FAILURE() << "registered late";
  } catch (const zbits::Error& e) {
    EXPECT_STREQ(e.what(), "Too late to register class");
  }
  EXPECT_EQ(Serializer::classes().size(), count);
  EXPECT_TRUE(Serializer::isClassFinal(Node::clid));
  EXPECT_EQ(Serializer::classIndex("test.Node"), Node::clid);
}

TEST(ZbitsReferences, SharedAndSelfReferencesSurvive) {
  Serializer s;
  auto node = std::make_shared<Node>();
  node->uid = 5;
  node->value = 7;
  node->next = node;
  // Final class: uid, fields; the second appearance is the uid alone.
  const Bytes b = s.serialize(node);
  EXPECT_EQ(hex(b), "05 07 05");
  // The node owns itself through next, so without this its reference count would never reach zero.
  node->next.reset();

  // Lowered so that the value 5 checked below can come only from the uid that was read.
  Serializer::UID = 0;
  auto back = s.unserialize<Node>(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->uid, 5);
  EXPECT_EQ(back->value, 7);
  EXPECT_EQ(back->next, back);
  EXPECT_EQ(Serializer::UID, 5);
  back->next.reset();  // the cycle would keep it
}

TEST(ZbitsReferences, ReadUidsRaiseTheCounter) {
  Serializer s;
  Serializer::UID = 5;
  // uid 512, value 1, next none.
  auto n = s.unserialize<Node>(bytes("80 00 02 00 00 01 00"));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->uid, 512);
  EXPECT_EQ(Serializer::allocUID(), 513);
  // A lower uid leaves it; uid 0 is none and reads nothing more.
  EXPECT_TRUE(s.unserialize<Node>(bytes("03 01 00")));
  // The counter stands at 513 because of the allocUID call above, and reading uid 3 must not pull
  // it down.
  EXPECT_EQ(Serializer::UID, 513);
  EXPECT_FALSE(s.unserialize<Node>(bytes("00 FF")));
  EXPECT_EQ(s.inPos(), 1);
}

TEST(ZbitsReferences, AnyReferencesCarryTheClassIndex) {
  Serializer s;
  s.begin();
  auto node = std::make_shared<Node>();
  node->uid = 9;
  s.addAnyRef(node);
  const Bytes b = s.end();
  const auto index = static_cast<std::uint8_t>(Node::clid);
  // Uid 9, the class index in two bytes with the high one first, the value 0, and 0 for no next
  // node. The index stands where a known reference goes straight to the fields.
  EXPECT_EQ(b, (Bytes{9, 0, index, 0, 0}));
  s.setInput(b, 0);
  auto back = std::dynamic_pointer_cast<Node>(s.getAnyRef());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->uid, 9);

  // An index no class has is refused.
  Serializer r;
  r.refs().reset();
  const Bytes unknown = bytes("0A 7F FF 00 00");
  r.setInput(unknown, 0);
  EXPECT_THROW(r.getAnyRef(), zbits::Error);
}

TEST(ZbitsReferences, RemappedWritesTakeNewUids) {
  Serializer s;
  auto node = std::make_shared<Node>();
  node->uid = 4;
  EXPECT_TRUE(s.setRemapIds(true));
  // Remapping gives the node the next free number, 41, and stores it in the node itself. formerUid
  // is then the way back to the old 4, and the result of setRemapIds follows the new setting.
  Serializer::UID = 40;
  s.serialize(node);
  EXPECT_EQ(node->uid, 41);
  EXPECT_EQ(s.formerUid(*node), 4);
  EXPECT_FALSE(s.setRemapIds(false));
  EXPECT_FALSE(s.remapIds());
}

TEST(ZbitsReferences, NestingOfReferencesIsBounded) {
  // A chain of 100,000 nodes, each new: refused past the depth limit, never a stack overflow.
  Bytes chain;
  for (int i = 0; i < 100000; ++i) {
    chain.push_back(0x80);
    const std::int32_t uid = i + 1;
    // Writes the uid in the five-byte form, low byte first, even where one byte would do. The uids
    // differ, so no link counts as a reference to an earlier node.
    for (int k = 0; k < 4; ++k) chain.push_back(static_cast<std::uint8_t>(uid >> (8 * k)));
    // This is the value; the next field is the node that follows, so each pass nests one level
    // deeper. The 0 after the loop ends the chain.
    chain.push_back(0);
  }
  chain.push_back(0);
  Serializer s;
  EXPECT_THROW(s.unserialize<Node>(chain), zbits::Error);
}

TEST(ZbitsReferences, AClassMayHandItsRefusalOn) {
  using zbitstest::Record;
  using P = zbits::PropTypeDesc;
  // A record in a record, the inner one's count cut short: refused at the inner one, whichever way either reads.
  const Bytes bytes = zbitstest::bytes("01 07 02 80 01");
  const Bytes good = zbitstest::bytes("03 07 04 08 00");  // uids of its own: the refused ones stay known
  // The layout is static, shared by all records, and refers to Record by name, so records nest to
  // any depth with one description.
  Record::layout.fields = {{"count", P::PInt()}, {"next", P::PSerializable("zbitstest.Record")}};
  for (const bool handsOn : {false, true}) {
    Record::layout.handsOn = handsOn;
    Serializer thrower;
    thrower.setInput(bytes, 0);
    try {
      thrower.getRef(Record::clid);
      ADD_FAILURE() << handsOn;
    } catch (const zbits::Error& e) {
      EXPECT_STREQ(e.what(), zbits::kOutsideBounds) << handsOn;
    }
    // The position stays at index 3, on the 80 that begins the cut count: a refused integer is not
    // partly consumed.
    EXPECT_EQ(thrower.inPos(), 3) << handsOn;

    Serializer teller;
    teller.setInput(bytes, 0);
    // Handed back when the class hands it on; thrown through when the class's own reading throws it.
    std::string refusal;
    try {
      // On a handed-back refusal the result is empty and the reason is in the string. Reaching the
      // line after it means that nothing was thrown, which is right only when handsOn is set.
      EXPECT_FALSE(teller.tryGetRef(Record::clid, refusal));
      EXPECT_TRUE(handsOn);
    } catch (const zbits::Error& e) {
      EXPECT_FALSE(handsOn);
      refusal = e.what();
    }
    EXPECT_EQ(refusal, zbits::kOutsideBounds) << handsOn;
    EXPECT_EQ(teller.inPos(), 3) << handsOn;

    // Once handed back, the refusal is gone: the same serializer reads a good stream.
    teller.setInput(good, 0);
    const auto read = teller.tryGetRef(Record::clid, refusal);
    // Two separate checks: the read succeeded, and it gave an object, as a stream may also hold a
    // null reference.
    ASSERT_TRUE(read && *read) << handsOn;
    const auto& outer = static_cast<const Record&>(**read);
    EXPECT_EQ(outer.values.field("count").toInt(), 7);
    const auto inner = std::static_pointer_cast<Record>(outer.values.field("next").asHost<zbits::Serializable>());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->values.field("count").toInt(), 8);
    EXPECT_EQ(teller.inPos(), static_cast<std::int32_t>(good.size()));
  }
}

TEST(ZbitsStructs, WrittenOnceAndReadAsTheSameInstance) {
  Serializer s;
  s.begin();
  auto p = std::make_shared<Point>();
  p->x = 3;
  // Wrapped under the base type, and asked for under the same type when it is read back; the
  // concrete class is reached by a cast afterwards.
  const Dynamic value = Dynamic::host(std::shared_ptr<zbits::StructSerializable>(p));
  p->other = value;  // refers back to itself
  s.addStruct(value);
  s.addStruct(value);
  s.addStruct(Dynamic());
  const Bytes b = s.end();
  p->other = Dynamic();
  // Tag 3, name, x, the back reference 02 00, the end byte; then 02 00 and 00.
  EXPECT_EQ(hex(b), "03 0B 74 65 73 74 2E 50 6F 69 6E 74 03 02 00 FF 02 00 00");

  s.setInput(b, 0);
  const Dynamic first = s.getStruct();
  const Dynamic second = s.getStruct();
  EXPECT_TRUE(s.getStruct().isNull());
  auto read = std::dynamic_pointer_cast<Point>(first.asHost<zbits::StructSerializable>());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->x, 3);
  EXPECT_EQ(second.asHost<zbits::StructSerializable>(), read);
  EXPECT_EQ(read->other.asHost<zbits::StructSerializable>(), read);
  // The structure that was read refers to itself too, so this cycle also has to be cut by hand.
  read->other = Dynamic();
}

TEST(ZbitsStructs, RefusesWhatNoRegisteredClassReads) {
  const auto readStruct = [](const std::string& text) {
    Serializer s;
    const Bytes b = bytes(text);
    s.setInput(b, 0);
    return s.getStruct();
  };
  EXPECT_TRUE(readStruct("02 05").isNull());  // an index past the known structures
  // A name that is not registered, a class that stops before the end byte, and an unknown tag.
  // Sloppy writes 01 but reads nothing, so the reader finds 01 where it expects FF.
  const struct {
    std::string bytes, error;
  } cases[] = {
      {"03 04 73 74 64", "Missing struct class std"},
      {"03 0C 74 65 73 74 2E 53 6C 6F 70 70 79 01 FF", "Invalid customUnserialize for test.Sloppy"},
      {"04", "assert"},
  };
  for (const auto& c : cases) {
    try {
      readStruct(c.bytes);
      ADD_FAILURE() << c.bytes;
    } catch (const zbits::Error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  // A structure of no registered class cannot be written.
  class Unknown : public zbits::StructSerializable {
    void serialize(Serializer&) override {}
    void unserialize(Serializer&) override {}
  };
  Serializer s;
  s.begin();
  EXPECT_THROW(s.addStruct(Dynamic::host(std::shared_ptr<zbits::StructSerializable>(std::make_shared<Unknown>()))),
               zbits::Error);
}

TEST(ZbitsTypes, ExactBytes) {
  using T = PropTypeDesc;
  // Makes a list with a single field record; the name and the type may each be missing.
  auto record = [](std::optional<std::string> name, PropType type, bool opt) {
    return std::make_shared<const std::vector<std::optional<zbits::FieldRecord>>>(
        std::vector<std::optional<zbits::FieldRecord>>{zbits::FieldRecord{std::move(name), std::move(type), opt}});
  };
  // The leading byte is the constructor's index plus one, so 00 is free for null; arguments follow
  // in order. A record starts with a byte that tells what it holds: 04 for name and type, 03 for a
  // type alone, 01 for neither. The opt byte is written in each of these cases.
  const struct {
    PropType type;
    std::string bytes, text;
  } cases[] = {
      {nullptr, "00", "null"},
      {T::PInt(), "01", "PInt"},
      {T::PStruct(), "12", "PStruct"},
      {T::PArray(T::PString()), "09 04", "PArray(PString)"},
      {T::PMap(T::PInt(), T::PString()), "08 01 04", "PMap(PInt,PString)"},
      {T::PNull(T::PFlags(T::PEnum("a.B"))), "0D 11 07 04 61 2E 42", "PNull(PFlags(PEnum(a.B)))"},
      {T::PObj(record("x", T::PInt(), false)), "0A 02 04 02 78 00 01", "PObj([{name : x, opt : false, type : PInt}])"},
      {T::PObj(record(std::nullopt, T::PBool(), false)), "0A 02 03 00 03", "PObj([{name : null, opt : false, type : PBool}])"},
      {T::PObj(record(std::nullopt, nullptr, true)), "0A 02 01 01", "PObj([{name : null, opt : true, type : null}])"},
      {T::PObj(nullptr), "0A 00", "PObj(null)"},
  };
  for (const auto& c : cases) {
    const Bytes b = zbitstest::write([&](Serializer& s) { zbits::enumSer::zbits_PropTypeDesc::doSerialize(s, c.type); });
    EXPECT_EQ(hex(b), c.bytes) << c.text;
    EXPECT_EQ(zbits::toString(c.type), c.text);
    Serializer s;
    s.setInput(b, 0);
    const PropType back = zbits::enumSer::zbits_PropTypeDesc::doUnserialize(s);
    EXPECT_EQ(zbits::toString(back), c.text);
    EXPECT_EQ(s.inPos(), static_cast<std::int32_t>(b.size()));
    // Descriptors of this kind are left out because their record lists compare by identity, and
    // reading builds a new list. Their text was compared above instead.
    if (c.type && c.type->kind() != PropTypeDesc::Kind::PObj) {
      EXPECT_TRUE(PropTypeDesc::equal(back, c.type)) << c.text;
    }
  }
  EXPECT_EQ(zbits::toString(T::PEnum("zbits.PropTypeDesc")), "PEnum(zbits.PropTypeDesc)");
  // The name has 18 characters, stored as 19, hence 13 in hex.
  EXPECT_EQ(hex(zbitstest::write([](Serializer& s) {
              zbits::enumSer::zbits_PropTypeDesc::doSerialize(s, T::PEnum("zbits.PropTypeDesc"));
            })).substr(0, 5),
            "07 13");
  // Argument-free constructors are shared constants; record lists compare by identity.
  EXPECT_EQ(T::PInt(), T::PInt());
  EXPECT_FALSE(T::equal(T::PObj(record("x", T::PInt(), false)), T::PObj(record("x", T::PInt(), false))));
  EXPECT_FALSE(T::equal(T::PInt(), T::PFloat()));
}

TEST(ZbitsTypes, RefusesBadInput) {
  // With 18 constructors the highest index byte is 12 in hex, so 13 is the first one refused. The
  // huge record count must fail before anything of that size is allocated.
  const struct {
    Bytes bytes;
    std::string error;
  } cases[] = {
      {bytes("13"), "Invalid enum index 19"},
      {bytes("FF"), "Invalid enum index 255"},
      {bytes("06 05 61"), zbits::kOutsideBounds},          // a name past the end
      {bytes("0A 80 FF FF FF 7F 01"), zbits::kOutsideBounds},  // a record count far above the bytes left
      {Bytes(100000, 0x09), "Nesting too deep"},              // PArray(PArray(...
  };
  for (const auto& c : cases) {
    Serializer s;
    s.setInput(c.bytes, 0);
    try {
      zbits::enumSer::zbits_PropTypeDesc::doUnserialize(s);
      ADD_FAILURE() << c.error;
    } catch (const zbits::Error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

Bytes checkSumInput(zbits::Schema& schema) {
  return zbitstest::write([&](Serializer& s) {
    // A constant 0 goes in front of the schema's own bytes, in place of a uid, so schemas that
    // differ only in uid give the same sum.
    s.addInt(0);
    schema.serialize(s);
  });
}

TEST(ZbitsSchemas, CheckSums) {
  using T = PropTypeDesc;
  zbits::Schema empty;
  // The leading 0, the final flag, then two empty lists, each stored as 01.
  EXPECT_EQ(hex(checkSumInput(empty)), "00 00 01 01");
  EXPECT_EQ(empty.checkSum(), static_cast<std::int32_t>(platform::system::crc32(bytes("00 00 01 01"))));

  // The schema class's own: 00 01 04, three names, 04 03 09 04 09 07 13 "zbits.PropTypeDesc".
  auto own = zbits::Schema().getSerializeSchema();
  own->isFinal = true;
  const Bytes in = checkSumInput(*own);
  EXPECT_EQ(hex(in).substr(0, 8), "00 01 04");
  // The three types: a count of 04, then 03 for a Bool, 09 04 for an array of strings, and 09 07
  // 13 for an array of an enumeration whose name follows.
  EXPECT_NE(hex(in).find("04 03 09 04 09 07 13"), std::string::npos);
  EXPECT_EQ(own->checkSum(), static_cast<std::int32_t>(platform::system::crc32(in)));

  // The envelope's layout: 8B 36 A7 0C little-endian.
  zbits::Schema envelope;
  envelope.add("msgType", T::PInt());
  envelope.add("levelId", T::PInt());
  envelope.add("data", T::PBytes());
  envelope.isFinal = true;
  EXPECT_EQ(envelope.checkSum(), 0x0CA7368B);
  // Not the uid, but the order and the final flag count.
  envelope.uid = 77;
  EXPECT_EQ(envelope.checkSum(), 0x0CA7368B);
  // Names and types are parallel lists, so both are swapped to move whole fields; the sum has to
  // change even though the set of fields is the same.
  std::swap((*envelope.fieldsNames)[0], (*envelope.fieldsNames)[2]);
  std::swap((*envelope.fieldsTypes)[0], (*envelope.fieldsTypes)[2]);
  EXPECT_NE(envelope.checkSum(), 0x0CA7368B);

  // A schema reads back as it was written.
  Serializer s;
  // Starts at 1 to skip the constant 0 that checkSumInput puts in front, which is not part of what
  // the schema wrote.
  s.setInput(in, 1);
  zbits::Schema back(zbits::Blank{});
  back.unserialize(s);
  EXPECT_EQ(back.checkSum(), own->checkSum());
}

TEST(ZbitsSchemas, TheTypeEnumerationDescribesItself) {
  auto schema = zbits::enumSer::zbits_PropTypeDesc::getSchema();
  // One entry for each constructor, in index order, which is also the order of the bytes above:
  // PInt at 0 is written as 01 and PStruct at 17 as 12 in hex.
  ASSERT_EQ(schema->fieldsNames->size(), 18u);
  EXPECT_FALSE(schema->isFinal);
  EXPECT_EQ((*schema->fieldsNames)[0], "PInt");
  EXPECT_EQ((*schema->fieldsNames)[17], "PStruct");
  // A constructor without arguments has no type. Those with arguments describe them as a PObj
  // record list.
  EXPECT_EQ((*schema->fieldsTypes)[0], nullptr);
  EXPECT_EQ(zbits::toString((*schema->fieldsTypes)[7]), "PObj([{name : , opt : false, type : PEnum(zbits.PropTypeDesc)}])");
  EXPECT_EQ(zbits::toString((*schema->fieldsTypes)[5]), "PObj([{name : , opt : false, type : PString}])");
  // Entry 9 is PObj, written as 0A. Its argument is an array of records with name, opt and type,
  // where type refers back to this enumeration by name and so ends the recursion.
  EXPECT_EQ(zbits::toString((*schema->fieldsTypes)[9]),
            "PObj([{name : , opt : false, type : PArray(PObj([{name : name, opt : false, type : PString},"
            "{name : opt, opt : false, type : PBool},{name : type, opt : false, type : PEnum(zbits.PropTypeDesc)}]))}])");
}

}  // namespace
