#pragma once
// Shared set-up of the sound tests: the packaged library of tests/fixtures/assets/sounds. The test runner
// stops every playback and resets the run state afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/SoundLibrary.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundMixer.hpp"
#include "platform/system/Bytes.hpp"
#include "platform/system/Clock.hpp"

namespace soundtest {

inline std::string fixtureRoot() {
  std::string path = MOBRA_FIXTURES;
  path += "/assets/sounds";
  return path;
}

inline std::string mediaFixture(const std::string& name) {
  std::string path = MOBRA_FIXTURES;
  path += "/media/";
  path += name;
  return path;
}

// The packaged id of "/assets/sound/achievement2.mp3" (MD5 worked out with md5sum).
inline const std::string kAchievementId = "assets/ddb350073715d7e96b312154a353bfa5.mp3.ogg";

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::assets::Assets::init(fixtureRoot())); }

  // The configuration of the fixture library.
  static void loadConfig() {
    auto config = std::make_shared<util::Config>();
    config->load();
  }

  // A 250 ms tone, decoded at once.
  static std::shared_ptr<platform::media::Sound> tone() {
    auto sound = platform::assets::Assets::getSound(kAchievementId);
    EXPECT_TRUE(sound);
    return sound;
  }
};

}  // namespace soundtest
