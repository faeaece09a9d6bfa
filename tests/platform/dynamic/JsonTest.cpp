#include <gtest/gtest.h>

#include <limits>

#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

TEST(Json, ParseKeepsTextOrderAndNumberKinds) {
  auto v = Json::parse(R"( {"b":1, "a":2.5, "c":3000000000, "d":-2147483648, "e":1e2, "f":-0,
                            "g":[true,false,null,"x"], "b2":{}} )");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->fields(), (std::vector<std::string>{"b", "a", "c", "d", "e", "f", "g", "b2"}));
  EXPECT_TRUE(v->field("b").isInt());
  EXPECT_TRUE(v->field("a").isFloat());
  EXPECT_TRUE(v->field("c").isFloat());
  EXPECT_EQ(v->field("c").asFloat(), 3000000000.0);
  EXPECT_TRUE(v->field("d").isInt());
  EXPECT_EQ(v->field("d").asInt(), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(v->field("e").isFloat());
  EXPECT_EQ(v->field("g").length(), 4u);
  EXPECT_TRUE(v->field("g").at(2).isNull());
  EXPECT_TRUE(v->field("b2").isObject());

  auto dup = Json::parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->fields(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(dup->field("a"), Dynamic(3));

  for (const char* scalar : {"42", "\"s\"", "null", "[]"}) EXPECT_TRUE(Json::parse(scalar).has_value()) << scalar;
}

// A short text met again in a document is shared, and changing one of its values in place changes that one only.
TEST(Json, RepeatedTextsStaySeparateValues) {
  auto v = Json::parse(R"([{"kind":"crate"},{"kind":"crate"},"crate"])");
  ASSERT_TRUE(v.has_value());
  Dynamic first = v->at(0);
  first.asObject()->find("kind")->textMut()->append("s");
  (*v->listPtr())[2].textMut()->insert(0, "a ");
  EXPECT_EQ(Json::stringify(*v), R"([{"kind":"crates"},{"kind":"crate"},"a crate"])");
}

TEST(Json, StringEscapesBothWays) {
  auto v = Json::parse(R"("q\"b\\s\/n\n\u00e9\ud83d\ude00\ud800x")");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->asText(), "q\"b\\s/n\n\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx");  // lone surrogate: U+FFFD

  EXPECT_EQ(Json::stringify(Dynamic("a\"b\\c\n\t\x01\x1F\xC3\xA9/")), R"("a\"b\\c\n\t\u0001\u001f)" "\xC3\xA9/\"");
  auto back = Json::parse(Json::stringify(Dynamic("\x01\x7F\r")));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->asText(), "\x01\x7F\r");
}

// Texts are read and written a word at a time, the last bytes as a padded word: a byte that needs an escape is
// met at every place in a word, beside bytes that only look like it in some bits (0x7F, 0x80, 0xA2, 0xDC, 0xFF), in
// texts of every length up to more than two words.
TEST(Json, EscapesAtEveryPlaceOfALongText) {
  const struct {
    char raw;
    const char* written;
  } cases[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\x01', "\\u0001"}, {'\x1F', "\\u001f"}};
  for (const auto& c : cases) {
    for (std::size_t length = 1; length <= 19; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[(at + 5) % length] = "\xA2\xDC\xA2"[at % 3];  // a quote and a backslash with the high bit set
        text[(at + 9) % length] = "\x7F\x80\xFF"[at % 3];
        text[at] = c.raw;
        std::string written = text;
        written.replace(at, 1, c.written);
        EXPECT_EQ(Json::stringify(Dynamic(text)), "\"" + written + "\"") << length << " " << at;
        auto back = Json::parse("\"" + written + "\"");
        ASSERT_TRUE(back) << length << " " << at;
        EXPECT_EQ(back->asText(), text) << length << " " << at;
      }
    }
  }
  std::string error;
  EXPECT_FALSE(Json::parse("\"abcdefgh\\nijklmnop\\", &error));  // an escape, then no closing quote
  EXPECT_EQ(error, "unterminated string at position 20");
}

TEST(Json, StringifyIsCompactWithStandardNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  Dynamic rec = Dynamic::object();
  rec.setField("whole", 10.0);
  rec.setField("frac", 0.1);
  rec.setField("big", 1e21);
  rec.setField("nan", std::numeric_limits<double>::quiet_NaN());
  rec.setField("inf", -inf);
  rec.setField("fn", Dynamic::function([](const std::vector<Dynamic>&) { return Dynamic(); }));
  rec.setField("host", Dynamic::host(std::make_shared<int>(3)));
  rec.setField("list", Dynamic::list({1, "two", Dynamic::object(), Dynamic::list()}));
  EXPECT_EQ(Json::stringify(rec),
            R"({"whole":10,"frac":0.1,"big":1e+21,"nan":null,"inf":null,"fn":null,"host":null,)"
            R"("list":[1,"two",{},[]]})");

  const std::string text = R"({"z":[1,2.5,{"y":null,"x":"s"}],"a":true})";
  EXPECT_EQ(Json::stringify(*Json::parse(text)), text);
}

TEST(Json, IndentedOutput) {
  auto v = Json::parse(R"({"a":[1,2],"b":{}})");
  EXPECT_EQ(Json::stringify(*v, "\t"), "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t],\n\t\"b\": {}\n}");
}

TEST(Json, BadTextGivesAnErrorNotAnException) {
  for (const char* bad : {"", "   ", "{", "[1,]", "{\"a\" 1}", "{\"a\":1,}", "01", "1.", ".5", "-", "1e", "tru",
                          "nul", "1 2", "\"abc", "\"\\x\"", "\"\\u12G4\"", "{a:1}", "[1 2]", "\xEF\xBB\xBF{}"}) {
    std::string error;
    EXPECT_FALSE(Json::parse(bad, &error).has_value()) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_FALSE(Json::parse(bad).has_value()) << bad;  // refused the same when no reason is asked for
  }
  std::string error;
  Json::parse("{\"a\":[1,2,}", &error);
  EXPECT_NE(error.find("position 10"), std::string::npos) << error;
}

TEST(Json, NestingIsLimited) {
  auto nested = [](int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); };
  EXPECT_TRUE(Json::parse(nested(Json::kMaxDepth)).has_value());
  std::string error;
  EXPECT_FALSE(Json::parse(nested(100000), &error).has_value());
  EXPECT_NE(error.find("too deep"), std::string::npos);

  platform::system::TraceCapture cap;
  Dynamic self = Dynamic::object();
  self.setField("me", self);  // printing a value that holds itself ends, with a trace
  std::string out = Json::stringify(self);
  EXPECT_TRUE(cap.contains("nested too deep"));
  EXPECT_NE(out.find("null"), std::string::npos);
  self.deleteField("me");  // break the cycle so the object can be freed
}
