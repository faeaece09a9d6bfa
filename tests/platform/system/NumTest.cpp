/*
 * Pins down the rules of the num helpers with tables of inputs and expected results: conversion to
 * 32-bit integers, wrapping arithmetic, and reading and writing numbers as text. Many cases sit on
 * edges where plain C++ arithmetic would be undefined or where text stops being a number. Reading
 * and writing meet in the shortest-form test, which parses the written text back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/system/Num.hpp"

namespace num = platform::system::num;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

TEST(NumToInt, TruncatesInRangeAndKeepsLow32BitsBeyond) {
  struct Case {
    double in;
    std::int32_t out;
  };
  // Outside the 32-bit range the value goes through a 64-bit integer and keeps the low 32 bits.
  // Past 64 bits the result is 0, not the remainder: 1e19 modulo 2^32 is not 0. NaN stands apart
  // and gives kMin.
  const Case cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {2.7, 2},
      {-2.7, -2},
      {2147483647.0, kMax},
      {-2147483647.0, -kMax},
      {2147483647.9, kMax},        // just outside: 64-bit 2147483647
      {2147483648.0, kMin},        // 0x80000000
      {-2147483648.0, kMin},
      {-2147483649.0, kMax},       // 0xFFFFFFFF7FFFFFFF
      {4294967301.5, 5},           // 2^32 + 5
      {1e10, 1410065408},          // 10000000000 - 2 * 2^32
      {9007199254740992.0, 0},     // 2^53
      {9007199254740994.0, 2},     // 2^53 + 2
      {-9007199254740994.0, -2},
      {1e19, 0},                   // beyond 64 bits
      {-1e300, 0},
      {kInf, 0},
      {-kInf, 0},
      {kNaN, kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(num::toInt(c.in), c.out) << "toInt(" << c.in << ")";
}

TEST(NumArithmetic, WrapsWithoutUndefinedBehaviour) {
  EXPECT_EQ(num::add(kMax, 1), kMin);
  EXPECT_EQ(num::sub(kMin, 1), kMax);
  EXPECT_EQ(num::mul(65536, 65536), 0);
  EXPECT_EQ(num::mul(kMax, 2), -2);
  EXPECT_EQ(num::neg(kMin), kMin);
  EXPECT_EQ(num::shl(1, 31), kMin);
  EXPECT_EQ(num::shl(1, 32), 1);  // count modulo 32
  EXPECT_EQ(num::shr(-8, 1), -4);
  EXPECT_EQ(num::ushr(-1, 28), 15);
  // Division truncates toward zero and the remainder takes the sign of the dividend. A zero
  // divisor gives 0, and kMin / -1, whose true result 2^31 does not fit, wraps back to kMin.
  EXPECT_EQ(num::div(-7, 2), -3);
  EXPECT_EQ(num::div(7, 0), 0);
  EXPECT_EQ(num::div(kMin, -1), kMin);
  EXPECT_EQ(num::mod(-7, 3), -1);
  EXPECT_EQ(num::mod(7, 0), 0);
  EXPECT_EQ(num::mod(kMin, -1), 0);
}

TEST(NumParseInt, FollowsTheTextToIntegerRule) {
  struct Case {
    const char* in;
    // An empty optional keeps "no number here" apart from a parsed 0; parseIntOr0() folds the two
    // together.
    std::optional<std::int32_t> out;
  };
  const Case cases[] = {
      {"42", 42},
      {"  -17abc", -17},
      {"\t\n+5", 5},
      {"1.9", 1},
      {"007", 7},
      {"0x1F", 31},
      {"0XfFz", 255},
      {"0xFFFFFFFF", -1},     // unsigned hexadecimal, seen as 32 bits
      {"-0x10", -16},
      {"0x", 0},              // the 0 is a digit
      {"2147483648", kMin},   // wraps at 32 bits
      {"4294967297", 1},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {"abc", std::nullopt},
      {"x12", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(num::parseInt(c.in), c.out) << "parseInt(\"" << c.in << "\")";
  EXPECT_EQ(num::parseIntOr0("abc"), 0);
}

TEST(NumParseFloat, ReadsTheLongestLeadingNumber) {
  struct Case {
    const char* in;
    double out;
  };
  // An exponent without digits is left unread, so "1e" gives 1. Unlike in parseInt(), 0x is no
  // prefix here: reading stops at the x and gives 0.
  const Case cases[] = {
      {"3.5", 3.5},
      {"  -2.5e3xyz", -2500},
      {".5", 0.5},
      {"5.", 5},
      {"+.5e-1", 0.05},
      {"1e", 1},
      {"1e+", 1},
      {"1,5", 1},
      {"0x10", 0},
      {"1e999", kInf},
      {"-1e999", -kInf},
      {"1e-999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(num::parseFloat(c.in), c.out) << "parseFloat(\"" << c.in << "\")";
  // The words inf and NaN are refused, though strtod() would accept them. The check uses isnan()
  // because NaN compares unequal even to itself.
  for (const char* bad : {"", "  ", "-", ".", "-.e5", "abc", "inf", "NaN", "e5"})
    EXPECT_TRUE(std::isnan(num::parseFloat(bad))) << "parseFloat(\"" << bad << "\")";
}

TEST(NumToString, WritesFifteenSignificantDigits) {
  struct Case {
    double in;
    const char* out;
  };
  // 1e14 has 15 digits and is written out; 1e15 needs 16 and switches to an exponent. 0.1 + 0.2 is
  // 0.30000000000000004, which rounds to 0.3 at 15 digits.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {12.0, "12"},
      {12.5, "12.5"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {2147483648.0, "2147483648"},
      {1e14, "100000000000000"},
      {1e15, "1e+15"},
      {9007199254740993.0, "9.00719925474099e+15"},
      {1e21, "1e+21"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {81.9, "81.9"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(num::numberToString(c.in), c.out);
  EXPECT_EQ(num::intToString(-2147483648LL), "-2147483648");
}

TEST(NumToString, ShortestFormReadsBackExactly) {
  EXPECT_EQ(num::numberToShortestString(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(num::numberToShortestString(100), "100");
  EXPECT_EQ(num::numberToShortestString(1e21), "1e+21");
  EXPECT_EQ(num::numberToShortestString(kNaN), "NaN");
  // Fifteen digits would not bring back 0.1 + 0.2 or 1.0 / 3.0. The last two values are the
  // smallest positive double and the largest finite one.
  for (double v : {0.1 + 0.2, 1.0 / 3.0, 9007199254740993.0, 5e-324, 1.7976931348623157e308})
    EXPECT_EQ(num::parseFloat(num::numberToShortestString(v)), v);
}

TEST(NumPredicates, WholeAndFitsInt) {
  EXPECT_TRUE(num::isWhole(3.0));
  EXPECT_FALSE(num::isWhole(3.5));
  EXPECT_FALSE(num::isWhole(kInf));
  EXPECT_TRUE(num::fitsInt(-2147483648.0));
  EXPECT_FALSE(num::fitsInt(2147483648.0));
  // Comparisons with NaN are false, so a check written as "not out of range" would let it through.
  EXPECT_FALSE(num::fitsInt(kNaN));
}
