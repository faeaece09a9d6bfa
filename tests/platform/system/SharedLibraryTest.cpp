/*
 * Opens libraries by name and binds typed function pointers from them, checking that failures
 * return false and that problem() gives a readable reason.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/system/SharedLibrary.hpp"

using platform::system::SharedLibrary;

TEST(SharedLibrary, FindsFunctionsAndSaysWhyWhenItCannot) {
  SharedLibrary missing;
  EXPECT_FALSE(missing.open("libmobra-absent.so.0", "the test library"));
  EXPECT_NE(missing.problem().find("the test library libmobra-absent.so.0 could not be loaded"), std::string::npos)
      << missing.problem();
  // The pointer starts at a real function, so the null check below proves that a failed bind
  // clears it.
  std::size_t (*length)(const char*) = &std::strlen;
  EXPECT_FALSE(missing.bind(length, "strlen"));  // nothing opened: nothing found, and no crash
  EXPECT_EQ(length, nullptr);

  SharedLibrary c;
  ASSERT_TRUE(c.open("libc.so.6", "the C library"));
  ASSERT_TRUE(c.bind(length, "strlen"));
  EXPECT_EQ(length("four"), 4u);
  void (*none)() = nullptr;
  EXPECT_FALSE(c.bind(none, "mobra_no_such_function"));
  EXPECT_FALSE(c.bind(none, "mobra_second_missing"));
  EXPECT_EQ(c.problem(), "the C library has no mobra_no_such_function");  // the first one missing
}
