/*
 * Drives a SoundEffect block through its inputs, 0 to play, 1 to stop and 2 to set the volume in
 * per cent, and checks its signals, the channels opened on the sound and the per-entity records in
 * states. The block finds its sound in the world's soundLib by path, so a test puts a ZemSound
 * there in the state it needs before sending a play. The end of a playback is raised by hand
 * through ends(), and Node::evalPending() then delivers the queued done signal. Reading sent()
 * also empties the recorder, so a later check sees just what came after it.
 */
#include "logic/components/SoundEffect.hpp"

#include <cmath>
#include <limits>

#include "assets/SoundTestSupport.hpp"
#include "assets/ZemSound.hpp"
#include "base/events/AudioEvent.hpp"
#include "game/World.hpp"
#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/media/SoundChannel.hpp"

namespace {

using assets::SoundState;
using assets::SoundType;
using assets::ZemSound;
using logic::components::SoundEffect;
using logic_blocks::Strings;
using platform::Dynamic;
using platform::events::Event;

constexpr const char* kSoundEffectUrl = "http://cdn.example/boing.mp3";

// The block on a graph with a recorder on all four outputs, and the library's sound of kSoundEffectUrl ready
// to play (the packaged chime).
class SoundEffectTest : public logic_blocks::LogicBlockTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::assets::Assets::init(soundtest::fixtureRoot()));
    world = game::World::get_instance();
    sound = soundAt(kSoundEffectUrl, SoundState::Ready);
  }
  // Whatever the path, the sound is the same packaged chime, and its state is simply what the test
  // says. The entry for the path is replaced, and the returned pointer is the object the block
  // will play, so its channels can be inspected directly.
  std::shared_ptr<ZemSound> soundAt(const std::string& path, SoundState state) {
    auto s = std::make_shared<ZemSound>();
    s->sound = platform::assets::Assets::getSound(soundtest::kAchievementId);
    s->state = state;
    world->soundLib->sounds[path] = s;
    return s;
  }
  std::shared_ptr<SoundEffect> effect(const Dynamic& record = Dynamic::record({{"sound", Dynamic()}, {"loop", false}, {"volume", 100}, {"url", kSoundEffectUrl}})) {
    // The list links outputs 0 to 2 to recorder input 0 and output 3 to input 1, so play, stop and
    // volume signals show as "0:" and the done signal as "1:".
    return block<SoundEffect>("logic.components.SoundEffect", {0, 0, 0, 1}, record);
  }
  static void ends(const std::shared_ptr<platform::media::SoundChannel>& channel) {
    channel->dispatchEvent(std::make_shared<Event>(Event::SOUND_COMPLETE));
  }

  std::shared_ptr<game::World> world;
  std::shared_ptr<ZemSound> sound;
};

TEST_F(SoundEffectTest, TheLastSettingSetDecidesTheKindOfSound) {
  struct Case {
    Dynamic record;
    SoundType type;
    std::optional<std::string> status;
  };
  // A plain soundName gives S3, while one with a prefix such as 42u/ gives Upload, and the status
  // then shows just the part after the slash.
  const Case cases[] = {
      {Dynamic::record({{"url", "http://a/x.mp3"}}), SoundType::URL, ""},  // the absent name empties the status
      {Dynamic::record({{"sound", "tag"}}), SoundType::Legacy, ""},
      {Dynamic::record({{"soundName", "boing"}, {"soundURL", "boing.mp3"}}), SoundType::S3, "boing"},
      {Dynamic::record({{"soundName", "42u/boing"}, {"soundURL", "42/boing.mp3"}}), SoundType::Upload, "boing"},
      // A name set after a URL and a tag wins and clears both.
      {Dynamic::record({{"sound", "tag"}, {"url", "http://a/x.mp3"}, {"soundName", "boing"}}), SoundType::S3,
       "boing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.record));
    auto b = effect(c.record);
    EXPECT_EQ(b->soundType, c.type);
    EXPECT_EQ(b->get_status(), c.status);
  }
  auto named = effect(Dynamic::record({{"sound", "tag"}, {"url", "http://a/x.mp3"}, {"soundName", "boing"}}));
  EXPECT_EQ(named->get_url(), std::nullopt);
  EXPECT_EQ(named->get_sound(), std::nullopt);
  // Setting the URL afterwards clears the name again.
  named->set_url("http://b/y.mp3");
  EXPECT_EQ(named->soundType, SoundType::URL);
  EXPECT_EQ(named->get_soundName(), std::nullopt);
  EXPECT_EQ(named->get_status(), "http://b/y.mp3");
}

TEST_F(SoundEffectTest, VolumeBeforePlayIsUsedAndItsRecordOutlivesStop) {
  auto b = effect();
  // The 50 is stored as 0.5 in the entity's record before anything plays. The stop clears the
  // sound in that record but keeps the record itself, because 0.5 differs from the block's own
  // 1.0, and the next play uses it again.
  send(b, placed, 2, 50.0);
  send(b, placed, 0, 1.0);
  ASSERT_EQ(sound->channels.size(), 1u);
  EXPECT_DOUBLE_EQ(sound->channels[0]->get_soundTransform().volume, 0.5);
  send(b, placed, 1, 1.0);
  EXPECT_TRUE(sound->channels.empty());
  ASSERT_TRUE(b->states.contains(placed));  // 0.5 is not the block's 100 %
  EXPECT_EQ(b->states.at(placed).fSound, nullptr);
  send(b, placed, 0, 1.0);
  EXPECT_DOUBLE_EQ(sound->channels.at(0)->get_soundTransform().volume, 0.5);
  EXPECT_EQ(sent(), (Strings{"0:50", "0:1", "0:1", "0:1"}));  // play, stop and vol. all linked to input 0

  // At the block's own volume the record goes with the stop; "volume" 150 is not clamped.
  send(b, spawned, 0, 1.0);
  send(b, spawned, 1, 1.0);
  EXPECT_FALSE(b->states.contains(spawned));
  send(b, placed, 2, 150.0);
  EXPECT_DOUBLE_EQ(b->states.at(placed).volume, 1.5);
  send(b, placed, 2, std::numeric_limits<double>::infinity());
  EXPECT_EQ(traced("ERROR: sound volume must be a finite number"), 1u);
  EXPECT_DOUBLE_EQ(b->states.at(placed).volume, 1.5);
}

TEST_F(SoundEffectTest, EveryPlayStartsAChannelAndEachEndSignalsDoneInTheNextFrame) {
  auto b = effect();
  send(b, placed, 0, 1.0);
  send(b, placed, 0, 1.0);
  ASSERT_EQ(sound->channels.size(), 2u);
  // Discards the two play signals, so the empty result checked below proves that the ended
  // channels have sent nothing yet.
  sent();
  // The loop runs over a copy, so a channel that leaves the sound's list as it ends cannot
  // invalidate the iteration.
  const auto channels = sound->channels;
  for (const auto& c : channels) ends(c);
  EXPECT_TRUE(sent().empty());  // never inside the platform's callback
  logic::Node::evalPending();
  EXPECT_EQ(sent(), (Strings{"1:1", "1:1"}));

  // A playback that ends after its entity is gone sends nothing.
  auto gone = testsupport::entityOf(graph.cls, 11);
  send(b, gone, 0, 1.0);
  auto channel = sound->channels.back();
  EXPECT_EQ(sent(), Strings{"0:1"});  // the play only
  // The test gives up its reference before the playback ends, so the block has to cope with an end
  // whose entity no longer exists.
  gone.reset();
  ends(channel);
  logic::Node::evalPending();
  EXPECT_TRUE(sent().empty());
}

TEST_F(SoundEffectTest, OneSoundIsSharedSoStopAndVolumeReachEveryPlaybackOfIt) {
  auto b = effect();
  send(b, placed, 0, 1.0);
  send(b, spawned, 0, 1.0);
  // The volume comes from spawned, yet the channel started by placed drops to 0.2 as well, since
  // both play the one ZemSound in the library.
  send(b, spawned, 2, 20.0);
  for (const auto& c : sound->channels) EXPECT_DOUBLE_EQ(c->get_soundTransform().volume, 0.2);
  send(b, placed, 1, 1.0);
  EXPECT_TRUE(sound->channels.empty());
  EXPECT_EQ(sound->state, SoundState::Stopped);
  send(b, kept, 1, 1.0);
  EXPECT_EQ(traced("ERROR: unable to stop sound 'null' - channel not found"), 1u);
}

TEST_F(SoundEffectTest, APlayWaitingForItsSoundStartsOnLoadAndIsDroppedOnFailure) {
  auto loading = soundAt("http://cdn.example/slow.mp3", SoundState::Loading);
  auto b = effect(Dynamic::record({{"url", "http://cdn.example/slow.mp3"}}));
  send(b, placed, 0, 1.0);
  EXPECT_EQ(sent(), Strings{"0:1"});  // at once, before the sound starts
  EXPECT_TRUE(loading->channels.empty());
  EXPECT_EQ(b->waitingPlays(), 1u);
  // The state becomes Ready before onLoad announces it, so the waiting play meets a sound that can
  // start.
  loading->state = SoundState::Ready;
  loading->onLoad();
  EXPECT_EQ(loading->channels.size(), 1u);
  EXPECT_EQ(b->waitingPlays(), 0u);
  EXPECT_FALSE(loading->hasEventListener(events::AudioEvent::SOUND_LOADED));

  auto failing = soundAt("http://cdn.example/broken.mp3", SoundState::Loading);
  // The same block now waits on a second sound. A failure has to remove both listeners, the one
  // for loading and the one for failing, along with the waiting play.
  b->set_url("http://cdn.example/broken.mp3");
  send(b, placed, 0, 1.0);
  failing->loadFailed();
  EXPECT_EQ(b->waitingPlays(), 0u);
  EXPECT_FALSE(failing->hasEventListener(events::AudioEvent::SOUND_LOADED));
  EXPECT_FALSE(failing->hasEventListener(ZemSound::SOUND_FAILED));
  EXPECT_EQ(traced("ERROR: sound failed to load; the waiting play is dropped"), 1u);
  EXPECT_TRUE(failing->channels.empty());
}

TEST_F(SoundEffectTest, ASpawnedEntityCleanedUpWhilePlayingStopsItsSound) {
  auto b = effect();
  send(b, spawned, 0, 1.0);
  ASSERT_EQ(sound->channels.size(), 1u);
  spawned->cleanup();
  EXPECT_TRUE(sound->channels.empty());
  EXPECT_FALSE(b->states.contains(spawned));
  EXPECT_EQ(traced("reset sound:" + std::string(kSoundEffectUrl)), 1u);
  // A cleaned entity gets no new record and no sound.
  send(b, spawned, 0, 1.0);
  EXPECT_TRUE(sound->channels.empty());
  EXPECT_FALSE(b->states.contains(spawned));
  EXPECT_EQ(traced("ERROR: sound signal without a live entity"), 1u);
}

TEST_F(SoundEffectTest, ResetStopsResettableEntitiesOnly) {
  auto b = effect();
  send(b, placed, 0, 1.0);
  // The volume alone creates a record for kept, with no playback, so the channels checked after
  // the reset belong to placed.
  send(b, kept, 2, 30.0);
  b->reset(false);
  EXPECT_FALSE(b->states.contains(placed));
  EXPECT_TRUE(b->states.contains(kept));
  EXPECT_TRUE(sound->channels.empty());
  b->resetEntity(spawned);
  EXPECT_EQ(traced("ERROR! missing channel data for sound - unable to stop sound on entity"), 1u);
}

TEST_F(SoundEffectTest, ValidationWantsAnHttpUrlToAnMp3) {
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> message;
  };
  // The scheme is compared with its case and the extension without it, and a query after the
  // extension is accepted. The ftp address breaks both rules, which shows that the extension
  // message replaces the one about the scheme.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"http://a/b.mp3", std::nullopt},
      {"https://a/b.MP3?x=1", std::nullopt},
      {"HTTP://a/b.mp3", "URL must start with 'http:' or 'https:'."},
      {"http://a/b.wav", "URL must point to an .MP3 file"},
      {"ftp://a/b.wav", "URL must point to an .MP3 file"},  // the later test's message stands
  };
  auto b = effect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("null"));
    b->set_url(c.url);
    if (!c.url) b = effect(Dynamic());
    b->validate();
    EXPECT_EQ(b->errorMessage, c.message);
  }
}

}  // namespace
