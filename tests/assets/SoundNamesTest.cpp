#include "assets/SoundNames.hpp"

#include <gtest/gtest.h>

#include "platform/system/Trace.hpp"

namespace {

TEST(SoundNamesTest, OwnerPrefixIsTheTextBeforeTheFirstSlashWhenItEndsInU) {
  struct Case {
    const char* name;
    std::optional<std::string> prefix;
    const char* stripped;
    const char* trace;  // the line naming a first folder that is no owner, or none
  };
  const Case cases[] = {
      {"42u/boing.mp3", "42u", "boing.mp3", nullptr},
      {"sfx/boing.mp3", std::nullopt, "sfx/boing.mp3", "prefix found, but not a valid user:sfx"},
      {"boing.mp3", std::nullopt, "boing.mp3", nullptr},
      {"", std::nullopt, "", nullptr},
      {"/boing.mp3", std::nullopt, "/boing.mp3", "prefix found, but not a valid user:"},
      {"u/x", "u", "x", nullptr},
      {"a/b/c", std::nullopt, "a/b/c", "prefix found, but not a valid user:a"},
      {"menu/a/b.mp3", "menu", "a/b.mp3", nullptr},  // the rule is only the last letter
      {"sfx/7u/b.mp3", std::nullopt, "b.mp3", "prefix found, but not a valid user:sfx"},  // "u/" anywhere
      // An upload's own name keeps every "u/" of it: the whole rest after the first one.
      {"12u/menu/click", "12u", "menu/click", nullptr},
      {"12u/", "12u", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::system::TraceCapture trace;
    EXPECT_EQ(assets::SoundNames::getUserPrefix(c.name), c.prefix);
    EXPECT_EQ(assets::SoundNames::stripUserPrefix(c.name), c.stripped);
    if (c.trace)
      EXPECT_EQ(trace.messages(), std::vector<std::string>{c.trace});
    else
      EXPECT_TRUE(trace.messages().empty());
  }
}

}  // namespace
