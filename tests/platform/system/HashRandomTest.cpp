/*
 * Compares MD5, CRC-32 and Base64 with known answers and checks that the random source repeats and
 * stays in range. Base64 is run both ways, and rejected input must give an empty optional plus a
 * trace message. Random keeps one static sequence that seed() restarts, so its test seeds again
 * before it compares draws.
 */
#include <gtest/gtest.h>

#include "platform/system/Hash.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::system;

TEST(Hash, Md5KnownDigests) {
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(md5Hex(toBytes("abc")), md5Hex("abc"));
  const std::pair<const char*, const char*> rfc[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, digest] : rfc) EXPECT_EQ(md5Hex(std::string_view(text)), digest) << text;
  // Lengths about the 64-byte blocks, where the padding takes one last block or two.
  const std::pair<std::size_t, const char*> lengths[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},  {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {120, "5f61c0ccad4cac44c75ff505e1f1e537"}, {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"}};
  // Padding adds at least one byte and an 8-byte length: 55 + 9 = 64 fills one block exactly,
  // while 56 spills into a second. 119 and 120 do the same one block later.
  for (const auto& [n, digest] : lengths) EXPECT_EQ(md5Hex(std::string(n, 'a')), digest) << n;
  // 768 bytes, or 12 full blocks, with each byte value three times: a zero must not end the input,
  // and values from 0x80 up must not be taken as negative.
  Bytes all;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(md5Hex(all), "e6899eaaf06fd702f3ed3f988eb19362");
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
  // A lone character carries 6 bits, less than a byte. The others hold a character outside the
  // alphabet, a space, too much padding, or padding ahead of data.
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
    // A failed ASSERT leaves the test, so n is a valid index by the time seen[n] is written.
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 10);
    seen[n] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  EXPECT_EQ(Random::randomInt(0), 0);
  EXPECT_EQ(Random::randomInt(-5), 0);
}
