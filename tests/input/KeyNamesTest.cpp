// The display names of key codes.
#include <gtest/gtest.h>

#include "input/KeyNames.hpp"

namespace {

// Checks that some codes have fixed names and others are read as characters: 65 gives "A", while
// -2, the surrogate 0xD800 and 0x110000, beyond Unicode's range, give the replacement character.
TEST(KeyNamesTest, NamedKeysThenTheCharacterOfTheCode) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, ""},          {-1, "Any"},         {8, "Backspace"},       {27, "Esc"},         {32, "Spacebar"},
      {37, "Left"},     {19, "Pause/Break"}, {222, "\""},            {220, "\\"},         {65, "A"},
      {97, "a"},        {0x20AC, "€"},       {-2, "\xEF\xBF\xBD"},   {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(ui::KeyNames::codeToString(code), name) << code;
}

}  // namespace
