/*
 * Pins down the byte format of Serializer and its behaviour on bad input, for plain values,
 * collections and Dynamic trees. Writing goes through a callback run in one pass that yields the
 * bytes; reading starts with setInput and moves a position forward through the get calls. Tables
 * of exact bytes fix the format, round trips cover the extremes, and refusal tests check the error
 * text together with the position left behind. The tests on passes and nesting show what a
 * serializer keeps from one use to the next.
 */
#include "base/zbits/Serializer.hpp"

#include "base/zbits/ZbitsSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::Dynamic;
using zbits::Bytes;
using zbits::Serializer;

using zbitstest::hex;
using zbitstest::write;

// Runs `read` over `bytes` and expects it to be refused with `text`.
void expectError(const Bytes& bytes, const std::function<void(Serializer&)>& read, const std::string& text,
                 std::int32_t posAfter) {
  Serializer s;
  s.setInput(bytes, 0);
  try {
    read(s);
    ADD_FAILURE() << "no error for " << hex(bytes);
  } catch (const zbits::Error& e) {
    EXPECT_EQ(e.what(), text) << hex(bytes);
  }
  // The position is checked after a refusal as well: posAfter is the number of bytes taken before
  // the failure.
  EXPECT_EQ(s.inPos(), posAfter) << hex(bytes);
}

TEST(ZbitsPrimitives, ExactBytes) {
  // An int from 0 to 127 takes one byte; other values take 80 and four bytes, low byte first, so
  // 300 is 80 2C 01 00 00. Lengths and counts are stored plus one, which leaves 00 for null and 01
  // for empty. String lengths count bytes, so C3 A9 gets the prefix 03. A null block is written as
  // 00 whatever range is asked for.
  const struct {
    std::function<void(Serializer&)> write;
    std::string bytes;
  } cases[] = {
      {[](Serializer& s) { s.addInt(0); }, "00"},
      {[](Serializer& s) { s.addInt(127); }, "7F"},
      {[](Serializer& s) { s.addInt(128); }, "80 80 00 00 00"},
      {[](Serializer& s) { s.addInt(300); }, "80 2C 01 00 00"},
      {[](Serializer& s) { s.addInt(-1); }, "80 FF FF FF FF"},
      {[](Serializer& s) { s.addInt32(0x01020304); }, "04 03 02 01"},
      {[](Serializer& s) { s.addInt64(0x0102030405060708LL); }, "08 07 06 05 04 03 02 01"},
      {[](Serializer& s) { s.addFloat(1.5); }, "00 00 C0 3F"},
      {[](Serializer& s) { s.addFloat(0.1); }, "CD CC CC 3D"},
      {[](Serializer& s) { s.addDouble(1.5); }, "00 00 00 00 00 00 F8 3F"},
      {[](Serializer& s) { s.addBool(true), s.addBool(false); }, "01 00"},
      {[](Serializer& s) { s.addByte(0x1FF); }, "FF"},
      {[](Serializer& s) { s.addString("abc"); }, "04 61 62 63"},
      {[](Serializer& s) { s.addString("\xC3\xA9"); }, "03 C3 A9"},
      {[](Serializer& s) { s.addString(""); }, "01"},
      {[](Serializer& s) { s.addString(std::nullopt); }, "00"},
      {[](Serializer& s) { s.addBytes(Bytes{9, 8}); }, "03 09 08"},
      {[](Serializer& s) { s.addBytes(std::nullopt); }, "00"},
      {[](Serializer& s) { s.addBytesSub(Bytes{1, 2, 3, 4}, 1, 2); }, "03 02 03"},
      {[](Serializer& s) { s.addBytesSub(std::nullopt, 5, 5); }, "00"},
      {[](Serializer& s) {
         const std::vector<int> a{1, 300};
         s.addArray(&a, [&](int v) { s.addInt(v); });
       },
       "03 01 80 2C 01 00 00"},
      {[](Serializer& s) {
         const std::vector<int> empty;
         s.addVector(&empty, [&](int v) { s.addInt(v); });
         s.addArray(static_cast<const std::vector<int>*>(nullptr), [&](int v) { s.addInt(v); });
       },
       "01 00"},
      {[](Serializer& s) {
         // Keys and values alternate after the count: 03 for two entries, then 02 61 01 and 02 62
         // 02.
         const std::map<std::string, int> m{{"a", 1}, {"b", 2}};
         s.addMap(&m, [&](const std::string& k) { s.addString(k); }, [&](int v) { s.addInt(v); });
       },
       "03 02 61 01 02 62 02"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(write(c.write)), c.bytes);
}

TEST(ZbitsPrimitives, RoundTrips) {
  constexpr auto i32 = std::numeric_limits<std::int32_t>::min(), x32 = std::numeric_limits<std::int32_t>::max();
  constexpr auto i64 = std::numeric_limits<std::int64_t>::min(), x64 = std::numeric_limits<std::int64_t>::max();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The values include both sides of the step from 127 to 128, where the int form grows from one
  // byte to five.
  const std::vector<std::int32_t> ints{0, 1, 127, 128, 255, -1, -128, i32, x32};
  const std::vector<std::int64_t> longs{0, -1, i64, x64, 1LL << 32};
  const std::vector<double> doubles{0.0, -0.0, 0.1, -1e308, 5e-324, inf, -inf};
  const std::vector<std::optional<std::string>> texts{std::nullopt, "", "abc", "\xC3\xA9\xE2\x82\xAC", std::string(300, 'z')};
  const Bytes bytes = write([&](Serializer& s) {
    for (auto v : ints) s.addInt(v), s.addInt32(v);
    for (auto v : longs) s.addInt64(v);
    for (auto v : doubles) s.addDouble(v), s.addFloat(v);
    // NaN is kept out of the list because it does not equal itself and has to be tested with
    // isnan.
    s.addDouble(std::nan("")), s.addFloat(std::nan(""));
    for (const auto& t : texts) s.addString(t), s.addBytes(t ? std::optional(Bytes(t->begin(), t->end())) : std::nullopt);
  });
  Serializer s;
  s.setInput(bytes, 0);
  for (auto v : ints) {
    EXPECT_EQ(s.getInt(), v);
    EXPECT_EQ(s.getInt32(), v);
  }
  for (auto v : longs) EXPECT_EQ(s.getInt64(), v);
  for (auto v : doubles) {
    const double d = s.getDouble();
    EXPECT_EQ(d, v);
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(d), std::signbit(v));
    EXPECT_EQ(s.getFloat(), static_cast<double>(static_cast<float>(v)));  // single precision, widened
  }
  EXPECT_TRUE(std::isnan(s.getDouble()));
  EXPECT_TRUE(std::isnan(s.getFloat()));
  for (const auto& t : texts) {
    EXPECT_EQ(s.getString(), t);
    EXPECT_EQ(s.getBytes(), t ? std::optional(Bytes(t->begin(), t->end())) : std::nullopt);
  }
  EXPECT_EQ(s.inPos(), static_cast<std::int32_t>(bytes.size()));
}

TEST(ZbitsPrimitives, ReadsWhatTheWriterNeverMakes) {
  Serializer s;
  // A first byte other than 80 is the value itself, so C8 reads as 200, although the writer uses
  // the five-byte form from 128 upward.
  const Bytes bytes{0xC8, 0x81, 0xFF, 0x02};
  s.setInput(bytes, 0);
  EXPECT_EQ(s.getInt(), 200);
  EXPECT_EQ(s.getInt(), 129);
  EXPECT_EQ(s.getInt(), 255);
  EXPECT_TRUE(s.getBool());  // any byte but 0

  const Bytes tenth{0xCD, 0xCC, 0xCC, 0x3D};
  s.setInput(tenth, 0);
  const double single = s.getFloat();
  EXPECT_NEAR(single, 0.100000001490116, 1e-15);
  EXPECT_NE(single, 0.1);
}

TEST(ZbitsPrimitives, CollectionsReadNoneEmptyAndElements) {
  Serializer s;
  // 00 is a null collection, 01 an empty one, and 03 announces two elements, here 05 and the
  // five-byte 300.
  const Bytes bytes{0x00, 0x01, 0x03, 0x05, 0x80, 0x2C, 0x01, 0x00, 0x00};
  s.setInput(bytes, 0);
  auto readInt = [&] { return s.getInt(); };
  EXPECT_EQ(s.getArray(readInt), std::nullopt);
  EXPECT_EQ(s.getVector(readInt), std::vector<std::int32_t>{});
  EXPECT_EQ(s.getArray(readInt), (std::vector<std::int32_t>{5, 300}));
}

TEST(ZbitsPrimitives, TruncatedOrLyingInputIsRefused) {
  const std::string oob = zbits::kOutsideBounds;
  auto readInt = [](Serializer& s) { s.getArray([&] { return s.getInt(); }); };
  const struct {
    Bytes bytes;
    std::function<void(Serializer&)> read;
    // For 80 1 2 3 the marker byte is given back too, hence 0. The count in 03 01 claims two
    // elements while one byte remains, and the position 1 shows that it is refused before the
    // first element is read.
    std::int32_t posAfter;
  } cases[] = {
      // A missing fixed-width read leaves the position where it was.
      {{}, [](Serializer& s) { s.getByte(); }, 0},
      {{}, [](Serializer& s) { s.getBool(); }, 0},
      {{}, [](Serializer& s) { s.getInt(); }, 0},
      {{0x80}, [](Serializer& s) { s.getInt(); }, 0},
      {{0x80, 1, 2, 3}, [](Serializer& s) { s.getInt(); }, 0},
      {{1, 2, 3}, [](Serializer& s) { s.getInt32(); }, 0},
      {{1, 2, 3}, [](Serializer& s) { s.getFloat(); }, 0},
      {{1, 2, 3, 4, 5, 6, 7}, [](Serializer& s) { s.getInt64(); }, 0},
      {{1, 2, 3, 4, 5, 6, 7}, [](Serializer& s) { s.getDouble(); }, 0},
      // A length or count beyond the input, or negative, is refused after its prefix.
      {{0x05, 0x61}, [](Serializer& s) { s.getString(); }, 1},
      {{0x80, 0xFF, 0xFF, 0xFF, 0xFF}, [](Serializer& s) { s.getBytes(); }, 5},
      {{0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}, readInt, 5},
      {{0x80, 0xFE, 0xFF, 0xFF, 0xFF}, readInt, 5},
      {{0x03, 0x01}, readInt, 1},
      // Skips stay inside the input.
      {{1, 2}, [](Serializer& s) { s.skip(3); }, 0},
      {{1, 2}, [](Serializer& s) { s.skip(-1); }, 0},
  };
  for (const auto& c : cases) expectError(c.bytes, c.read, oob, c.posAfter);

  Serializer s;
  const Bytes two{1, 2};
  s.setInput(two, 0);
  s.skip(2);
  // A negative skip is allowed as long as it lands inside the input: it goes from 2 back to 1,
  // where the byte 2 is read.
  s.skip(-1);
  EXPECT_EQ(s.getByte(), 2);
  s.setInput(two, -1);  // a negative start reads nothing
  EXPECT_THROW(s.getByte(), zbits::Error);
}

TEST(ZbitsPrimitives, RefusedRangeLeavesOutputAlone) {
  const Bytes block{1, 2, 3};
  // The block has three bytes, so a start of 4 is refused even with length 0. For 0x7FFFFFFF and 1
  // the sum would overflow a 32-bit int, so the range cannot be judged by a plain pos + len in
  // that type.
  for (auto [pos, len] : {std::pair{-1, 1}, {0, -1}, {2, 2}, {4, 0}, {0x7FFFFFFF, 1}}) {
    Serializer s;
    s.begin();
    s.addByte(0xAA);
    EXPECT_THROW(s.addBytesSub(block, pos, len), zbits::Error) << pos << "," << len;
    // The range is checked before the length prefix goes out, so only the AA written earlier is
    // there.
    EXPECT_EQ(hex(s.end()), "AA");
  }
}

TEST(ZbitsPrimitives, PassesOwnTheirState) {
  Serializer s;
  EXPECT_THROW(s.addByte(1), zbits::Error);  // no pass begun
  s.begin();
  s.addByte(1);
  EXPECT_EQ(s.end(), Bytes{1});
  EXPECT_THROW(s.addInt(1), zbits::Error);  // the pass has ended
  // end drops the reference table, and setInput below provides one again.
  EXPECT_FALSE(s.refs());

  // A new input keeps the references already read; a new writing pass starts without them.
  const Bytes input{7};
  s.setInput(input, 0);
  s.refs()->emplace(5, nullptr);
  s.setInput(input, 0);
  EXPECT_EQ(s.refs()->count(5), 1u);
  s.begin();
  EXPECT_TRUE(s.refs()->empty());
}

// Dynamic values

Dynamic read(const Bytes& bytes) {
  Serializer s;
  s.setInput(bytes, 0);
  Dynamic v = s.getDynamic();
  // Reading has to stop exactly at the end, so a decoder that takes too few bytes fails even when
  // the value looks right.
  EXPECT_EQ(s.inPos(), static_cast<std::int32_t>(bytes.size())) << hex(bytes);
  return v;
}

Bytes writeDynamic(const Dynamic& v) {
  return write([&](Serializer& s) { s.addDynamic(v); });
}

Dynamic bytesValue(Bytes b) { return Dynamic::host(std::make_shared<Bytes>(std::move(b))); }

// Structural equality that also takes NaN to NaN, -0 apart from 0, and byte blocks by content.
bool same(const Dynamic& a, const Dynamic& b) {
  // Different kinds do not match, so an int 1 and a float 1.0 are unequal, and from here on
  // testing the kind of a covers b as well.
  if (a.kind() != b.kind()) return false;
  if (a.isFloat())
    return std::isnan(a.asFloat()) ? std::isnan(b.asFloat())
                                   : a.asFloat() == b.asFloat() && std::signbit(a.asFloat()) == std::signbit(b.asFloat());
  if (a.isList()) {
    if (a.length() != b.length()) return false;
    for (std::size_t i = 0; i < a.length(); ++i)
      if (!same(a.at(i), b.at(i))) return false;
    return true;
  }
  if (a.isObject()) {
    // Equal field counts, plus each name of a found in b, mean the same set of names; their order
    // does not matter.
    if (a.fields().size() != b.fields().size()) return false;
    for (const auto& name : a.fields())
      if (!b.hasField(name) || !same(a.field(name), b.field(name))) return false;
    return true;
  }
  // Both hosts are dereferenced as Bytes, so only host values that hold Bytes may be compared
  // here.
  if (a.isHost()) return *a.asHost<Bytes>() == *b.asHost<Bytes>();
  return a == b;
}

TEST(ZbitsDynamic, ExactBytes) {
  // A tag byte comes first: 0 null, 1 false, 2 true, 3 int, 4 float, 5 object, 6 text, 7 list, 8
  // bytes. Objects and lists store their plain count, while text and bytes keep the length plus
  // one. The record {x: 1} is thus 05, 01 for one field, 02 78 for its name and 03 01 for its
  // value.
  const struct {
    Dynamic value;
    std::string bytes;
  } cases[] = {
      {Dynamic(), "00"},
      {false, "01"},
      {true, "02"},
      {5, "03 05"},
      {-1, "03 80 FF FF FF FF"},
      {1.5, "04 00 00 C0 3F"},
      {Dynamic::object(), "05 00"},
      {Dynamic::record({{"x", 1}}), "05 01 02 78 03 01"},
      {"", "06 01"},
      {Dynamic::list(), "07 00"},
      {Dynamic::list({"a", Dynamic()}), "07 02 06 02 61 00"},
      {Dynamic::list({Dynamic::list({1})}), "07 01 07 01 03 01"},
      {bytesValue({}), "08 01"},
      {bytesValue({0xAB}), "08 02 AB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(writeDynamic(c.value)), c.bytes);
    Bytes encoded = writeDynamic(c.value);
    EXPECT_TRUE(same(read(encoded), c.value)) << c.bytes;
  }
  // Floats keep single precision only.
  EXPECT_EQ(read(writeDynamic(0.1)).asFloat(), static_cast<double>(0.1f));
}

TEST(ZbitsDynamic, RoundTrips) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // These values survive the trip unchanged: 128 needs the five-byte int form, the infinities and
  // -0.0 exist in single precision too, and the last two entries mix empty names, texts and
  // containers with nesting.
  const Dynamic values[] = {
      std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max(),
      128,
      std::nan(""),
      inf,
      -inf,
      -0.0,
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
      Dynamic::list({Dynamic(), "", Dynamic::list(), Dynamic::object(), bytesValue({})}),
      Dynamic::record({{"", 1}, {"n", Dynamic()}, {"deep", Dynamic::record({{"l", Dynamic::list({true, false})}})}}),
  };
  for (const auto& v : values) EXPECT_TRUE(same(read(writeDynamic(v)), v)) << v.toText();
}

TEST(ZbitsDynamic, RefusesWhatItCannotCarry) {
  // The enum sits behind an int in a list, so its refusal comes from inside a container and not
  // from the outermost value.
  const struct {
    Dynamic value;
    std::string error;
  } cases[] = {
      {Dynamic::function([](const std::vector<Dynamic>&) { return Dynamic(); }), "Unsupported dynamic Function"},
      {Dynamic::map(platform::dynamic::MapKeys::Text), "Unsupported dynamic Map"},
      {Dynamic::host(std::make_shared<int>(1)), "Unsupported dynamic Host"},
      {Dynamic::list({1, Dynamic::enumValue("E", "A", 0)}), "Unsupported dynamic Enum"},
  };
  for (const auto& c : cases) {
    Serializer s;
    s.begin();
    try {
      s.addDynamic(c.value);
      ADD_FAILURE() << c.error;
    } catch (const zbits::Error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(ZbitsDynamic, RefusesBadInput) {
  auto get = [](Serializer& s) { s.getDynamic(); };
  const std::string oob = zbits::kOutsideBounds;
  // The tag counts as read even when its payload is missing, so 03 alone leaves the position at 1.
  // A count of 0x7FFFFFFF costs six bytes, the tag and a five-byte int, before it is refused. In
  // 05 01 00 00 the single field has a null name, and position 3 lies just behind it.
  const struct {
    Bytes bytes;
    std::string error;
    std::int32_t posAfter;
  } cases[] = {
      {{0x09}, "Invalid dynamic prefix 9", 1},
      {{0xFF}, "Invalid dynamic prefix 255", 1},
      {{}, oob, 0},
      {{0x03}, oob, 1},
      {{0x04, 0, 0}, oob, 1},
      {{0x07, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}, oob, 6},
      {{0x05, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}, oob, 6},
      {{0x07, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}, oob, 6},
      {{0x07, 0x02, 0x00}, oob, 2},
      {{0x05, 0x01, 0x00, 0x00}, "Invalid dynamic field name", 3},
      {{0x06, 0x03, 0x61}, oob, 2},
  };
  for (const auto& c : cases) {
    expectError(c.bytes, get, c.error, c.posAfter);
    // The try form hands back the same refusal, with the read position where the throw leaves it.
    Serializer s;
    s.setInput(c.bytes, 0);
    std::string refusal;
    EXPECT_FALSE(s.tryGetDynamic(refusal)) << hex(c.bytes);
    EXPECT_EQ(refusal, c.error) << hex(c.bytes);
    EXPECT_EQ(s.inPos(), c.posAfter) << hex(c.bytes);
  }
  // And the value of a stream it accepts, null among them.
  const Bytes record = write([](Serializer& s) {
    s.addDynamic(Dynamic::list({Dynamic(), 3, Dynamic::list({"a"})}));
    s.addDynamic(Dynamic());
  });
  Serializer s;
  s.setInput(record, 0);
  std::string refusal;
  const std::optional<Dynamic> first = s.tryGetDynamic(refusal);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->toText(), "[null,3,[a]]");
  // A null value comes back as a filled optional that holds null, which is how it differs from a
  // refusal.
  const std::optional<Dynamic> second = s.tryGetDynamic(refusal);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->isNull());
  EXPECT_EQ(s.inPos(), static_cast<std::int32_t>(record.size()));
  EXPECT_EQ(refusal, "");
}

TEST(ZbitsDynamic, NestingIsBounded) {
  // Each level is 07 01, a list of one element, and the innermost value is null: depth 2 gives 07
  // 01 07 01 00.
  auto nested = [](int depth) {
    Bytes bytes;
    for (int i = 0; i < depth; ++i) bytes.insert(bytes.end(), {0x07, 0x01});
    bytes.push_back(0x00);
    return bytes;
  };
  Serializer s;
  const Bytes deepest = nested(Serializer::kMaxDepth);
  s.setInput(deepest, 0);
  EXPECT_TRUE(s.getDynamic().isList());
  // One level beyond the limit fixes the exact border. 100000 levels take only 200001 bytes, so it
  // is the depth and not the input's size that has to stop the recursion.
  for (int depth : {Serializer::kMaxDepth + 1, 100000}) {
    const Bytes tooDeep = nested(depth);
    s.setInput(tooDeep, 0);
    EXPECT_THROW(s.getDynamic(), zbits::Error) << depth;
    s.setInput(tooDeep, 0);
    std::string refusal;
    EXPECT_FALSE(s.tryGetDynamic(refusal));
    EXPECT_EQ(refusal, "Nesting too deep") << depth;
  }
  // The refusal unwinds fully: the same serializer reads the deepest value again.
  s.setInput(deepest, 0);
  EXPECT_TRUE(s.getDynamic().isList());

  // A list that holds itself is refused on writing, and the serializer still writes afterwards.
  Dynamic loop = Dynamic::list();
  loop.push(loop);
  s.begin();
  EXPECT_THROW(s.addDynamic(loop), zbits::Error);
  // Clearing takes the list out of itself and so ends the cycle.
  loop.asList()->clear();
  // begin starts a fresh pass after the failed one, and the exact bytes show that nothing of the
  // refused list is left in the output.
  s.begin();
  s.addDynamic(Dynamic::list({Dynamic::list()}));
  EXPECT_EQ(hex(s.end()), "07 01 07 00");
}

}  // namespace
