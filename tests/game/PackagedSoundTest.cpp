// The shipped game, started as the program starts it, plays its packaged achievement sound through the
// world's sound library and the mixer to the end. Run with SDL_AUDIODRIVER=disk, the samples that reached
// the output are read back as well.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "assets/SoundLibrary.hpp"
#include "assets/ZemSound.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundMixer.hpp"

namespace {

using namespace shelltest;
using platform::Dynamic;

// The loudest 16-bit sample written to the disk driver's output so far.
int loudestOutputSample(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int loudest = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                  (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
  }
  return loudest;
}

class PackagedSound : public ShellTest {};

TEST_F(PackagedSound, TheShippedGamePlaysItsAchievementSoundToTheEnd) {
  ASSERT_TRUE(platform::media::SoundMixer::isAudioAvailable());
  auto& app = startApp();
  ASSERT_TRUE(platform::assets::Assets::init(std::string(MOBRA_BUILD_DIR)));
  Main::launch(app.stage());
  ASSERT_TRUE(runUntil([] { return Builder::startupComplete; }));
  auto world = game::World::get_instance();
  ASSERT_TRUE(world->soundLib);

  // The chime, a built-in sound: its place under the configured audio base.
  const std::string chime = assets::SoundLibrary::pathTo("effects/achievement2.mp3", assets::SoundType::S3);
  auto sound = world->soundLib->get(chime, false, assets::SoundType::S3);
  ASSERT_TRUE(sound);
  ASSERT_EQ(sound->state, assets::SoundState::Ready);
  EXPECT_EQ(world->soundLib->get(chime, false, assets::SoundType::S3), sound);
  const double length = sound->sound->get_length();
  EXPECT_GT(length, 300.0);

  int ended = 0;
  sound->play(false, std::nullopt, false,
              Dynamic::record({{"callback", Dynamic::function([&](const std::vector<Dynamic>&) {
                                  ++ended;
                                  return Dynamic();
                                })},
                               {"entity", "hud"},
                               {"node", "achievement"}}));
  ASSERT_EQ(sound->state, assets::SoundState::Playing);
  ASSERT_EQ(sound->channels.size(), 1u);

  // The mixer plays in real time: run frames until its end notice has come through.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(length) + 5000);
  while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
    app_->stepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(sound->channels.empty());

  if (const char* driver = SDL_GetCurrentAudioDriver(); driver && std::string(driver) == "disk") {
    const char* out = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(out);
    EXPECT_GT(loudestOutputSample(out), 2000) << "nothing audible reached " << out;
  }

  world->unload();
  EXPECT_TRUE(world->soundLib->sounds.empty());
}

}  // namespace
