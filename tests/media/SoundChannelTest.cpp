/*
 * Plays sounds on the real mixer and checks how a channel ends, stops, tells its position and
 * holds its transform. A test loads a sound, starts a channel, puts an EventCount on it and then
 * pumps, since "soundComplete" is delivered from SoundMixer::pump(). That an event does not come,
 * or does not come twice, is shown by playing one more tone to its end. The mixer is reached
 * through static functions, so its channels and its own transform are shared by whatever plays in
 * the process.
 */
#include <gtest/gtest.h>

#include "media/MediaTestSupport.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/system/Clock.hpp"

using namespace mediatest;
using platform::media::Sound;
using platform::media::SoundChannel;
using platform::media::SoundMixer;
using platform::media::SoundTransform;
using platform::system::Clock;

namespace {

class SoundChannelTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the bodies may take a working
  // mixer for granted.
  void SetUp() override { ASSERT_TRUE(SoundMixer::isAudioAvailable()); }

  static std::shared_ptr<Sound> loaded(const Bytes& bytes) {
    auto sound = Sound::fromBytes(bytes);
    // Delivers the pending load event here, so later pumps in a test concern playback.
    SoundMixer::pump();
    return sound;
  }
};

TEST_F(SoundChannelTest, LoopingSoundPlaysOnUntilStoppedAndSendsNoSoundComplete) {
  auto sound = loaded(makeWav(30));
  // 999999 repeats of 30 ms come to about 30,000 seconds, so this channel cannot run out during
  // the test.
  auto channel = sound->play(0, 999999);
  ASSERT_TRUE(channel);
  EventCount complete;
  complete.listen(*channel, "soundComplete");
  // Many times the sound's length, and past the end of the half-second buffer it loops from.
  ASSERT_TRUE(pumpPastTone(700));
  EXPECT_TRUE(channel->isPlaying());
  EXPECT_EQ(complete.count, 0);
  // The helper's tone has ended by now and given its channel back, which leaves this one.
  EXPECT_EQ(SoundMixer::activeChannelCount(), 1);

  channel->stop();
  EXPECT_FALSE(channel->isPlaying());
  const double stoppedAt = channel->get_position();
  ASSERT_TRUE(pumpPastTone());
  EXPECT_EQ(complete.count, 0);
  EXPECT_EQ(SoundMixer::activeChannelCount(), 0);
  EXPECT_EQ(channel->get_position(), stoppedAt);
  channel->stop();  // again: nothing
}

TEST_F(SoundChannelTest, SoundThatEndsByItselfSendsOneSoundComplete) {
  auto sound = loaded(readFixture("tone.ogg"));
  auto channel = sound->play();
  ASSERT_TRUE(channel);
  EventCount complete;
  complete.listen(*channel, "soundComplete");
  ASSERT_TRUE(pumpUntil([&] { return complete.count > 0; }));
  // The wait above returns at the first event; this one gives a second event time to show itself.
  ASSERT_TRUE(pumpPastTone());
  EXPECT_EQ(complete.count, 1);
  EXPECT_EQ(complete.target, channel);
  // Still usable after the end.
  EXPECT_FALSE(channel->isPlaying());
  EXPECT_NEAR(channel->get_position(), sound->get_length(), 0.01);
  channel->stop();
  channel->set_soundTransform(SoundTransform(0.5));
  SoundMixer::pump();
  EXPECT_EQ(complete.count, 1);
}

TEST_F(SoundChannelTest, EveryPlaybackEndingTogetherIsReportedOnce) {
  // Shorter than a mixing buffer: SDL_mixer alone would not report the looped ones.
  auto sound = loaded(makeWav(5));
  std::vector<std::shared_ptr<SoundChannel>> channels;
  // Sized once and not grown: listen() captures the address of its EventCount, which a
  // reallocation would leave dangling.
  std::vector<EventCount> counts(24);
  for (int i = 0; i < 24; ++i) {
    // i % 4 gives 0 to 3 repeats, so runs of 5, 10, 15 and 20 ms, six channels of each.
    auto channel = sound->play(0, i % 4);
    ASSERT_TRUE(channel) << i;
    counts[i].listen(*channel, "soundComplete");
    channels.push_back(channel);
  }
  // The channels need not be kept by the caller to report their end.
  channels.clear();
  auto allDone = [&] {
    for (auto& c : counts)
      if (c.count == 0) return false;
    return true;
  };
  ASSERT_TRUE(pumpUntil(allDone));
  ASSERT_TRUE(pumpPastTone());
  for (int i = 0; i < 24; ++i) EXPECT_EQ(counts[i].count, 1) << i;
  EXPECT_EQ(SoundMixer::activeChannelCount(), 0);
}

TEST_F(SoundChannelTest, NoFreeMixingChannelGivesNone) {
  auto sound = loaded(readFixture("tone.ogg"));
  std::vector<std::shared_ptr<SoundChannel>> channels;
  std::vector<EventCount> counts(SoundMixer::MAX_CHANNELS);
  for (int i = 0; i < SoundMixer::MAX_CHANNELS; ++i) {
    channels.push_back(sound->play(0, 999999));
    ASSERT_TRUE(channels.back()) << i;
    counts[i].listen(*channels.back(), "soundComplete");
  }
  // With every channel busy, play() answers null and does not take over a running one.
  EXPECT_EQ(sound->play(), nullptr);

  SoundMixer::stopAll();
  // The helper needs a free channel for its own tone, so this also shows that stopAll() gave
  // channels back.
  ASSERT_TRUE(pumpPastTone());
  for (int i = 0; i < SoundMixer::MAX_CHANNELS; ++i) {
    EXPECT_FALSE(channels[i]->isPlaying());
    EXPECT_EQ(counts[i].count, 0);
  }
  EXPECT_TRUE(sound->play());
}

TEST_F(SoundChannelTest, PositionFollowsTheClockAndRestartsOnEachLoop) {
  struct ManualClock {
    // Read before the constructor body switches the mode, so the destructor can restore it even
    // when an ASSERT leaves the test early.
    bool was = Clock::isManual();
    ManualClock() { Clock::setManual(true); }
    ~ManualClock() { Clock::setManual(was); }
  } manual;
  auto sound = loaded(readFixture("tone.ogg"));  // 250 ms
  auto channel = sound->play(100, 2);            // three runs of 100..250
  ASSERT_TRUE(channel);
  EXPECT_DOUBLE_EQ(channel->get_position(), 100);
  const struct {
    double advance;
    double position;
  } steps[] = {{50, 150}, {110, 110}, {100, 210}, {150, 210}, {40, 250}, {500, 250}};
  // One run lasts 150 ms. After 50 + 110 = 160 ms the second run is 10 ms in, at 110; after 410 ms
  // the third is 110 ms in, at 210; from 450 ms on the position stays at 250.
  for (const auto& step : steps) {
    Clock::advance(step.advance);
    EXPECT_NEAR(channel->get_position(), step.position, 1e-6) << "after +" << step.advance;
  }
  channel->stop();

  auto fresh = sound->play(0, 999999);
  Clock::advance(80);
  fresh->stop();
  Clock::advance(80);
  EXPECT_NEAR(fresh->get_position(), 80, 1e-6);  // kept from the stop
}

TEST_F(SoundChannelTest, StartingAtOrPastTheEndEndsOnTheNextPump) {
  auto sound = loaded(readFixture("tone.ogg"));
  auto channel = sound->play(400);
  ASSERT_TRUE(channel);
  EXPECT_FALSE(channel->isPlaying());
  EventCount complete;
  complete.listen(*channel, "soundComplete");
  // The channel was over before the listener was added, yet the first pump reports it; the second
  // must not repeat it.
  SoundMixer::pump();
  SoundMixer::pump();
  EXPECT_EQ(complete.count, 1);
  EXPECT_NEAR(channel->get_position(), sound->get_length(), 0.01);
  EXPECT_EQ(SoundMixer::activeChannelCount(), 0);
}

TEST_F(SoundChannelTest, TransformIsKeptAsGivenAndChangesLive) {
  auto sound = loaded(readFixture("tone.ogg"));
  const SoundTransform loud(1.5, -1);
  auto channel = sound->play(0, 999999, &loud);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->get_soundTransform(), loud);  // above 1 is kept, though it plays at full
  SoundTransform t = channel->get_soundTransform();
  t.volume = 0.25;
  t.pan = 0.5;
  channel->set_soundTransform(t);
  EXPECT_EQ(channel->get_soundTransform(), t);
  // The mixer's own transform is separate from the channel's and does not stop it.
  SoundMixer::set_soundTransform(SoundTransform(0.5));
  EXPECT_EQ(SoundMixer::get_soundTransform().volume, 0.5);
  EXPECT_TRUE(channel->isPlaying());
  EXPECT_EQ(sound->play(0, 0, nullptr)->get_soundTransform(), SoundTransform());
}

}  // namespace
