#include "assets/SoundNames.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SoundNamesTest, OwnerPrefixIsTheTextBeforeTheFirstSlashWhenItEndsInU) {
  struct Case {
    const char* name;
    std::optional<std::string> prefix;
    const char* stripped;
  };
  const Case cases[] = {
      {"42u/boing.mp3", "42u", "boing.mp3"},
      {"sfx/boing.mp3", std::nullopt, "sfx/boing.mp3"},
      {"boing.mp3", std::nullopt, "boing.mp3"},
      {"/boing.mp3", std::nullopt, "/boing.mp3"},
      {"menu/a/b.mp3", "menu", "a/b.mp3"},    // the rule is only the last letter
      {"sfx/7u/b.mp3", std::nullopt, "b.mp3"},  // stripping looks for "u/" anywhere
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(assets::SoundNames::getUserPrefix(c.name), c.prefix);
    EXPECT_EQ(assets::SoundNames::stripUserPrefix(c.name), c.stripped);
  }
}

}  // namespace
