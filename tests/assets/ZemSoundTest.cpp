/*
 * Drives a sound object through playing, stopping, volume changes, loading and failing, and checks
 * its state, its channel list and its trace output. Most tests start from a sound whose data and
 * Ready state are set by hand; the load tests read a fixture file and pump the mixer to get the
 * outcome. The end of a play is brought about by dispatching the completion event on a channel.
 * The completion record passed to play() then writes entity and node into a list that the fixture
 * owns.
 */
#include "assets/ZemSound.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/SoundTestSupport.hpp"
#include "base/events/AudioEvent.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/system/Trace.hpp"

namespace {

using assets::SoundState;
using assets::ZemSound;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::system::Clock;
using platform::system::TraceCapture;

// A completion record whose callback writes down what it was handed.
struct Ends {
  // Entity and node of each finished play, in the order the callbacks ran, so back() is the latest
  // end.
  std::vector<std::pair<std::string, std::string>> calls;
  // The callback captures this object by raw pointer, so the object has to exist whenever a
  // channel may still finish. Reading the arguments with at() turns a callback given fewer than
  // two of them into an exception.
  Dynamic record(const std::string& entity, const std::string& node) {
    return Dynamic::record({{"callback", Dynamic::function([this](const std::vector<Dynamic>& args) {
                               calls.emplace_back(args.at(0).toText(), args.at(1).toText());
                               return Dynamic();
                             })},
                            {"entity", entity},
                            {"node", node}});
  }
};

// Counts events of one type.
struct Count {
  int n = 0;
  // Set when the received event is an AudioEvent; other event classes are counted but leave it as
  // it was.
  std::shared_ptr<ZemSound> loaded;
  // The listener refers to this counter by raw pointer, so the counter must still exist at each
  // dispatch of the given type.
  void listen(ZemSound& sound, const std::string& type) {
    sound.addEventListener(type, Listener(Listener::Fn([this](Event& e) {
      ++n;
      if (auto* a = dynamic_cast<events::AudioEvent*>(&e)) loaded = a->fSound;
    })));
  }
};

// Ends a play without waiting for audio. The tests look at the result straight after the call, so
// they rely on the sound's handler running inside the dispatch.
void channelEnds(const std::shared_ptr<platform::media::SoundChannel>& channel) {
  channel->dispatchEvent(std::make_shared<Event>(Event::SOUND_COMPLETE));
}

class ZemSoundTest : public soundtest::SoundTest {
 protected:
  // Skips load() by filling in the two fields that play() depends on, so no "SoundLoaded" event is
  // involved.
  std::shared_ptr<ZemSound> readySound() {
    auto s = std::make_shared<ZemSound>();
    s->sound = tone();
    s->state = SoundState::Ready;
    return s;
  }
  // As a fixture member it outlives the sounds that a test body creates, which keeps the pointer
  // in the callbacks valid.
  Ends ends;
};

TEST_F(ZemSoundTest, StartsEmptyAndNamesItself) {
  auto s = std::make_shared<ZemSound>();
  // A new sound has no state at all, which is different from Ready.
  EXPECT_FALSE(s->state.has_value());
  EXPECT_TRUE(s->channels.empty());
  ASSERT_TRUE(s->sound);
  EXPECT_EQ(s->toString(), "[ZemSound]");
  s->state = SoundState::Failed;
  EXPECT_EQ(s->toString(), "[ZemSound]");
}

TEST_F(ZemSoundTest, LoopingAsksForNineHundredNinetyNineThousandNineHundredNinetyNineLoops) {
  // The channel's position follows the program clock: at the start of play N it is back at 0, and once
  // every play is over it rests at the end. So the number of plays shows from the outside.
  Clock::setManual(true);
  auto s = readySound();
  const double length = s->sound->get_length();
  // Half a play must be far larger than the tolerance of 1.0 used below; above 100, the middle
  // lies more than 50 from either end.
  ASSERT_GT(length, 100.0);

  s->play(true, std::nullopt, false, ends.record("e", "n"));
  ASSERT_EQ(s->channels.size(), 1u);
  auto looping = s->channels[0];
  // With one loop fewer the channel would already rest at its end here, and with one more the next
  // advance would land in the middle of another play. The two position checks together fix the
  // count.
  Clock::advance(length * 999999 + length / 2);  // half-way through the last of 1 + 999999 plays
  EXPECT_NEAR(looping->get_position(), length / 2, 1.0);
  Clock::advance(length);  // past it
  EXPECT_NEAR(looping->get_position(), length, 1e-6);

  s->play(false, std::nullopt, false, ends.record("e", "n"));
  // Moving the clock to the end does not take the looping channel off the list, so the new play is
  // at index 1.
  ASSERT_EQ(s->channels.size(), 2u);
  auto once = s->channels[1];
  Clock::advance(length / 2);
  EXPECT_NEAR(once->get_position(), length / 2, 1.0);
  Clock::advance(length);  // a single play is over
  EXPECT_NEAR(once->get_position(), length, 1e-6);
}

TEST_F(ZemSoundTest, PlayIsRefusedWhileLoadingAndAfterFailure) {
  const std::pair<SoundState, const char*> cases[] = {
      {SoundState::Loading, "Error - cannot play sound until load is complete"},
      {SoundState::Failed, "Error - cannot play missing sound file"},
  };
  for (const auto& [state, message] : cases) {
    // The sound has data, so the state alone can cause the refusal.
    auto s = readySound();
    s->state = state;
    TraceCapture cap;
    s->play(false, std::nullopt, false, ends.record("e", "n"));
    EXPECT_TRUE(cap.contains(message)) << message;
    EXPECT_TRUE(s->channels.empty());
    EXPECT_EQ(s->state, state);
  }
}

TEST_F(ZemSoundTest, PlayWithoutDataKeepsTheState) {
  auto s = std::make_shared<ZemSound>();  // its platform sound has no data
  s->state = SoundState::Ready;
  TraceCapture cap;
  // Ready lets the call pass the state checks, so the failure comes from getting no channel, and
  // the state must not turn to Playing.
  s->play(false, std::nullopt, false, ends.record("e", "n"));
  EXPECT_TRUE(cap.contains("failed to play sound, channel was null"));
  EXPECT_EQ(s->state, SoundState::Ready);
  EXPECT_TRUE(s->channels.empty());
}

TEST_F(ZemSoundTest, OverlappingPlaysReportEachEndAndLetFinishedChannelsGo) {
  auto s = readySound();
  s->play(false, std::nullopt, false, ends.record("hero", "node1"));
  s->play(false, platform::media::SoundTransform(0.5), false, ends.record("enemy", "node2"));
  // A second play() adds a channel instead of restarting the first, in the order of the calls.
  ASSERT_EQ(s->channels.size(), 2u);
  EXPECT_EQ(s->state, SoundState::Playing);
  // Keep both channels here, because the sound drops a channel from its list once it ends.
  auto first = s->channels[0];
  auto second = s->channels[1];
  EXPECT_DOUBLE_EQ(second->get_soundTransform().volume, 0.5);

  channelEnds(first);
  EXPECT_EQ(ends.calls, (std::vector<std::pair<std::string, std::string>>{{"hero", "node1"}}));
  // A finished channel leaves the list; the sound still counts as playing until stopped.
  EXPECT_EQ(s->channels, std::vector<std::shared_ptr<platform::media::SoundChannel>>{second});
  EXPECT_EQ(s->state, SoundState::Playing);
  EXPECT_FALSE(first->hasEventListener(Event::SOUND_COMPLETE));
  channelEnds(first);  // its handler is gone
  EXPECT_EQ(ends.calls.size(), 1u);

  channelEnds(second);
  EXPECT_EQ(ends.calls.back(), (std::pair<std::string, std::string>{"enemy", "node2"}));
  EXPECT_TRUE(s->channels.empty());

  // Played many times over, the list does not grow.
  for (int i = 0; i < 5; ++i) {
    // Each round ends its play before the next begins, so exactly one channel is listed every
    // time.
    s->play(false, std::nullopt, false, ends.record("e", "n"));
    ASSERT_EQ(s->channels.size(), 1u);
    channelEnds(s->channels[0]);
  }
  EXPECT_TRUE(s->channels.empty());
  // Two ends from the overlapping plays and five from the loop; the repeated dispatch on the first
  // channel added none.
  EXPECT_EQ(ends.calls.size(), 7u);
}

TEST_F(ZemSoundTest, StopStopsEveryChannelAndPlayWorksAgain) {
  auto s = readySound();
  s->play(true, std::nullopt, false, ends.record("e", "n"));
  s->play(true, std::nullopt, false, ends.record("e", "n"));
  // Taken before stop(), which empties the list.
  auto a = s->channels[0];
  auto b = s->channels[1];
  s->stop();
  EXPECT_EQ(s->state, SoundState::Stopped);
  EXPECT_TRUE(s->channels.empty());
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FALSE(b->isPlaying());
  s->updatePlayingVolume(0.1);  // reaches no channel any more
  // This channel was started without a transform, so it still has the volume 1.0; a value of 0.1
  // would mean that the stopped channel is still reached.
  EXPECT_DOUBLE_EQ(a->get_soundTransform().volume, 1.0);

  s->play(false, std::nullopt, false, ends.record("e", "n"));
  EXPECT_EQ(s->state, SoundState::Playing);
  EXPECT_EQ(s->channels.size(), 1u);
  // Stopping is not an end: the two stopped loops did not run their callbacks.
  EXPECT_TRUE(ends.calls.empty());
}

TEST_F(ZemSoundTest, StopWhenNotPlayingOnlyTraces) {
  const std::optional<SoundState> states[] = {std::nullopt, SoundState::Ready, SoundState::Stopped,
                                              SoundState::Loading, SoundState::Failed};
  for (const auto& state : states) {
    auto s = readySound();
    s->state = state;
    TraceCapture cap;
    s->stop();
    // The whole list is compared, so a second trace line would fail the test too.
    EXPECT_EQ(cap.messages(), std::vector<std::string>{"sound not playing, won't stop"});
    EXPECT_EQ(s->state, state);
  }
}

TEST_F(ZemSoundTest, VolumeReachesEveryPlayingChannel) {
  auto s = readySound();
  s->updatePlayingVolume(0.3);  // no channels: nothing happens
  s->play(true, std::nullopt, false, ends.record("e", "n"));
  // Starting with its own volume and pan lets this channel show that the volume is replaced while
  // the pan is kept.
  s->play(true, platform::media::SoundTransform(0.8, -1), false, ends.record("e", "n"));
  s->updatePlayingVolume(0.25);
  EXPECT_DOUBLE_EQ(s->channels[0]->get_soundTransform().volume, 0.25);
  EXPECT_DOUBLE_EQ(s->channels[1]->get_soundTransform().volume, 0.25);
  EXPECT_DOUBLE_EQ(s->channels[1]->get_soundTransform().pan, -1);  // only the volume changes
}

TEST_F(ZemSoundTest, OnLoadWithoutEventMakesLoadingReadyAndAlwaysAnnounces) {
  auto s = std::make_shared<ZemSound>();
  Count loaded;
  loaded.listen(*s, "SoundLoaded");
  // Loading is the state that onLoad() turns into Ready; below, Stopped is left alone although the
  // event is sent again.
  s->state = SoundState::Loading;
  s->onLoad();
  EXPECT_EQ(s->state, SoundState::Ready);
  EXPECT_EQ(loaded.n, 1);
  EXPECT_EQ(loaded.loaded, s);

  s->state = SoundState::Stopped;
  s->onLoad();
  EXPECT_EQ(s->state, SoundState::Stopped);
  EXPECT_EQ(loaded.n, 2);
}

TEST_F(ZemSoundTest, LoadFromFileEndsReadyWithItsEvent) {
  auto s = std::make_shared<ZemSound>();
  Count loaded;
  loaded.listen(*s, "SoundLoaded");
  s->load(soundtest::mediaFixture("tone.ogg"));
  EXPECT_EQ(s->state, SoundState::Loading);
  // load() only starts the work: the state is Loading until the pump delivers the outcome.
  platform::media::SoundMixer::pump();
  EXPECT_EQ(s->state, SoundState::Ready);
  EXPECT_EQ(loaded.n, 1);
  // Both load handlers are removed after success, including the one for the failure that did not
  // happen.
  EXPECT_FALSE(s->sound->hasEventListener(Event::COMPLETE));
  EXPECT_FALSE(s->sound->hasEventListener("ioError"));
  s->play(false, std::nullopt, false, ends.record("e", "n"));
  EXPECT_EQ(s->state, SoundState::Playing);
}

TEST_F(ZemSoundTest, FailedLoadTellsItsWaiters) {
  auto s = std::make_shared<ZemSound>();
  // Two counters show that a failed load sends the failure event and not "SoundLoaded" as well.
  Count loaded, failed;
  loaded.listen(*s, "SoundLoaded");
  failed.listen(*s, ZemSound::SOUND_FAILED);
  TraceCapture cap;
  s->load(soundtest::mediaFixture("no-such-sound.ogg"));
  platform::media::SoundMixer::pump();
  EXPECT_EQ(s->state, SoundState::Failed);
  EXPECT_TRUE(cap.contains("ERROR: Failed to load sound"));
  EXPECT_TRUE(cap.contains("no-such-sound.ogg"));
  EXPECT_EQ(failed.n, 1);
  EXPECT_EQ(loaded.n, 0);
  EXPECT_FALSE(s->sound->hasEventListener("ioError"));
}

}  // namespace
