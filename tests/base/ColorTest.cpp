#include "base/Color.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using util::Color;

constexpr std::int32_t argb(std::uint32_t v) { return static_cast<std::int32_t>(v); }

TEST(Color, FromString) {
  struct Case {
    std::optional<std::string> text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {std::nullopt, 0},
      {"0xff0000", 0x00FF0000},           // six digits: alpha 0
      {"16711680", 0x00FF0000},           // the same number in decimal
      {"0XFF00FF00", Color::GREEN},       // eight digits: full ARGB
      {"#ff0000", 0},                     // no digit read
      {"", 0},
      {"0x", 0},                          // prefix without digits
      {"0x  +1f", 0x1F},                  // white space and a sign after the prefix
      {"0x-1", argb(0xFFFFFFFF)},         // minus negates in 32 bits
      {"0xFFFFFFFFF", argb(0xFFFFFFFF)},  // saturates above 32 bits
      {" -12px", -12},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
  };
  for (const auto& c : cases) {
    auto text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    EXPECT_EQ(Color::fromString(text).value, c.expected) << (c.text ? *c.text : "<none>");
  }
}

TEST(Color, Constructors) {
  EXPECT_EQ(Color::fromARGBi(255, 255, 0, 0), Color::RED);
  EXPECT_EQ(Color::RED, -65536);
  EXPECT_EQ(Color::fromARGBi(0, 256, 0, 0), 0x01000000);      // excess red lands in alpha
  EXPECT_EQ(Color::fromARGBi(0, 0, -1, 0), argb(0xFFFFFF00));  // negative green sets every bit above
  EXPECT_EQ(Color::fromARGBf(1.0, 0.5, 0.5, 0.5), argb(0xFF7F7F7F));
  EXPECT_EQ(Color::fromARGBf(0.999, 0, 0, 0).get_ai(), 254);  // truncated, not rounded
  EXPECT_EQ(Color::_new(Color::CYAN).value, argb(0xFF00FFFF));
}

TEST(Color, ChannelsReadAndWrite) {
  Color white = Color::WHITE;
  EXPECT_EQ(white.get_ai(), 255);
  EXPECT_EQ(white.get_af(), 1.0);
  EXPECT_EQ(white.get_bi(), 255);

  EXPECT_EQ(white.set_rf(0.5), 0.5);
  EXPECT_EQ(white.value, argb(0xFF7FFFFF));

  Color c = 0x11223344;
  EXPECT_EQ(c.set_ai(0xAA), 0xAA);
  EXPECT_EQ(c.set_gi(0x00), 0);
  EXPECT_EQ(c.value, argb(0xAA220044));
  EXPECT_EQ(c.get_ri(), 0x22);
  c.set_bf(1.0);
  EXPECT_EQ(c.value, argb(0xAA2200FF));
}

}  // namespace
