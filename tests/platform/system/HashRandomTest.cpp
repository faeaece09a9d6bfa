#include <gtest/gtest.h>

#include "platform/system/Hash.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::system;

TEST(Hash, Md5KnownDigests) {
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(md5Hex(toBytes("abc")), md5Hex("abc"));
}

TEST(Hash, Crc32KnownValue) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(Bytes{}), 0u);
}

TEST(Hash, Base64RoundTripsAndPads) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw=="}};
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(base64Encode(std::string_view(plain)), coded);
    auto back = base64Decode(coded);
    ASSERT_TRUE(back.has_value()) << coded;
    EXPECT_EQ(toString(*back), plain);
  }
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(base64Decode(base64Encode(all)), all);
  EXPECT_EQ(toString(*base64Decode("TWE")), "Ma");  // padding may be left out
}

TEST(Hash, Base64RejectsGarbage) {
  for (const char* bad : {"T", "TWE*", "TW E", "TQ===", "TWFu=", "=TWF", "TQ=A"}) {
    TraceCapture cap;
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    EXPECT_TRUE(cap.contains("invalid Base64")) << bad;
  }
}

TEST(RandomSource, SeededSequenceRepeatsAndStaysInRange) {
  Random::seed(1234);
  std::vector<double> first;
  for (int i = 0; i < 100; ++i) first.push_back(Random::random());
  Random::seed(1234);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::random(), first[static_cast<std::size_t>(i)]);
  bool seen[10] = {};
  for (int i = 0; i < 1000; ++i) {
    double r = Random::random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    int n = Random::randomInt(10);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 10);
    seen[n] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  EXPECT_EQ(Random::randomInt(0), 0);
  EXPECT_EQ(Random::randomInt(-5), 0);
}
