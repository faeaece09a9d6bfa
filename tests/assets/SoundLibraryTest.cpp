/*
 * Exercises SoundLibrary from key to sound: a key and its type give a URL, the MD5 of that URL
 * names the packaged file, and the resulting sound stays cached under the key even when loading
 * failed. Plain sounds are settled by the time get returns, while music and previews wait for
 * SoundMixer::pump, so those tests check the pending state before they pump. The base paths are
 * static members that init fills from the configuration, hence loadConfig comes before init
 * wherever configured paths are expected. Many checks read captured traces, so a changed message
 * text fails them too.
 */
#include "assets/SoundLibrary.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/SoundTestSupport.hpp"
#include "assets/SoundType.hpp"
#include "assets/ZemSound.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"

namespace {

using assets::SoundLibrary;
using assets::SoundState;
using assets::SoundType;
using assets::ZemSound;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::system::md5Hex;
using platform::system::TraceCapture;

const std::string kAchievement = "/assets/sound/achievement2.mp3";
const std::string kBroken = "/assets/sound/broken.mp3";

// The listener keeps the bare pointer, so the counter must outlive any event the sound may still
// send. Callers use locals and pump within the same test.
int countEvents(ZemSound& sound, const std::string& type, int* counter) {
  sound.addEventListener(type, Listener(Listener::Fn([counter](Event&) { ++*counter; })));
  return 0;
}

class SoundLibraryTest : public soundtest::SoundTest {
 protected:
  // GoogleTest builds a new fixture for each test, so the cache and the list start empty. The base
  // paths are static and do not belong to this object.
  std::shared_ptr<SoundLibrary> lib = std::make_shared<SoundLibrary>();
};

TEST_F(SoundLibraryTest, PackagedSoundIsFoundByTheMd5OfItsUrl) {
  // For SoundType::URL the key is already the whole URL, so hashing the key gives the packaged
  // name. The traces below show that name without its "assets/" folder.
  EXPECT_EQ(SoundLibrary::packagedId(kAchievement), soundtest::kAchievementId);
  TraceCapture cap;
  auto s = lib->get(kAchievement, false, SoundType::URL);
  ASSERT_TRUE(s);
  // Ready without a pump: a sound that is not music is loaded inside get.
  EXPECT_EQ(s->state, SoundState::Ready);
  EXPECT_TRUE(cap.contains("fetching sound:/assets/sound/achievement2.mp3 isMusic:false soundType:URL"));
  EXPECT_TRUE(cap.contains("check cache :ddb350073715d7e96b312154a353bfa5.mp3.ogg for url:" + kAchievement));
  EXPECT_TRUE(cap.contains("SOUND ASSET CACHE HIT:ddb350073715d7e96b312154a353bfa5.mp3.ogg"));
  EXPECT_TRUE(cap.contains("sound loaded from disk:[object Sound]"));
  EXPECT_GT(s->sound->get_length(), 100.0);

  // It really plays through the platform.
  s->play(false, std::nullopt, false, Dynamic::record({{"callback", Dynamic::function([](auto&) { return Dynamic(); })}}));
  EXPECT_EQ(s->state, SoundState::Playing);
  ASSERT_EQ(s->channels.size(), 1u);
  EXPECT_TRUE(s->channels[0]->isPlaying());
}

TEST_F(SoundLibraryTest, AKeyIsCachedForGoodWhateverItsLaterTypeOrFlag) {
  auto first = lib->get(kAchievement, false, SoundType::URL);
  TraceCapture cap;
  // Both the music flag and the type differ from the first call, yet the same object comes back:
  // the cache looks at the key alone, and the first call decides how it is loaded.
  EXPECT_EQ(lib->get(kAchievement, true, SoundType::Legacy), first);
  EXPECT_FALSE(cap.contains("check cache"));
  EXPECT_EQ(first->state, SoundState::Ready);  // not turned into a music load

  // A failed key keeps its failed sound; no second attempt.
  auto missing = lib->get("/nowhere.mp3", false, SoundType::URL);
  EXPECT_EQ(missing->state, SoundState::Failed);
  cap.clear();
  EXPECT_EQ(lib->get("/nowhere.mp3", false, SoundType::URL), missing);
  EXPECT_FALSE(cap.contains("check cache"));
  // One entry for the achievement and one for the missing file; the repeated calls added none.
  EXPECT_EQ(lib->sounds.size(), 2u);
}

TEST_F(SoundLibraryTest, SoundsThatCannotBeHadFailAndAreCached) {
  struct Case {
    const char* name;
    bool bundled;
    std::string key;
    std::vector<std::string> traces;
  };
  // Each case stops at a different stage: no packaged file under the digest, no packaged lookup at
  // all, and a file that is found but does not load.
  const Case cases[] = {
      {"not packaged", true, "/assets/sound/none.mp3",
       {"SOUND ASSET CACHE MISS:" + md5Hex("/assets/sound/none.mp3") + ".mp3.ogg",
        "ERROR - native target missing sound asset:/assets/sound/none.mp3"}},
      {"not an export", false, kAchievement, {"ERROR - native target missing sound asset:" + kAchievement}},
      {"not a sound", true, kBroken,
       {"unable to load sound file:" + kBroken, "ERROR - native target missing sound asset:" + kBroken}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunState::bundled = c.bundled;
    // A library per case keeps the cache free of sounds from the case before.
    SoundLibrary library;
    TraceCapture cap;
    auto s = library.get(c.key, false, SoundType::URL);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->state, SoundState::Failed);
    // The failed sound itself is stored, so a later get returns it instead of trying again.
    EXPECT_EQ(library.sounds.at(c.key), s);
    for (const auto& t : c.traces) EXPECT_TRUE(cap.contains(t)) << t;
    if (!c.bundled) {
      // With bundled false the lookup is not even begun, although kAchievement is packaged and
      // would be found.
      EXPECT_FALSE(cap.contains("check cache"));
    }
  }
}

TEST_F(SoundLibraryTest, TheDigestCoversTheWholeUrl) {
  // The bases are set by hand because this test does not run init.
  SoundLibrary::audioAssetPath = "http://audio.example/builtin";
  SoundLibrary::audioUploadAssetPath = "http://audio.example/uploads";
  struct Case {
    std::string key;
    SoundType type;
    std::string url;
    const char* how;
  };
  // Neither base ends in a slash. The S3 key brings its own, while an upload gets one put in, so
  // "uploads" and "42/song.mp3" join as "uploads/42/song.mp3".
  const Case cases[] = {
      // A key holding "http" anywhere is taken as it stands.
      {"https://cdn.example/zap.mp3", SoundType::S3, "https://cdn.example/zap.mp3", "use sound hash key as is:"},
      {"/effects/coin.ogg.mp3", SoundType::S3, "http://audio.example/builtin/effects/coin.ogg.mp3",
       "add full path to sound hash:"},
      {"42/song.mp3", SoundType::Upload, "http://audio.example/uploads/42/song.mp3", "add full path to sound hash:"},
  };
  for (const auto& c : cases) {
    TraceCapture cap;
    lib->get(c.key, false, c.type);
    EXPECT_TRUE(cap.contains(std::string(c.how) + (c.url == c.key ? c.key : c.url))) << c.key;
    // The digest is taken from the full URL, but the trace names the short key, so the same key
    // under another base leads to another packaged file.
    EXPECT_TRUE(cap.contains("check cache :" + md5Hex(c.url) + ".mp3.ogg for url:" + c.key)) << c.key;
  }
}

TEST_F(SoundLibraryTest, PathToPutsTheTypesBaseInFront) {
  TraceCapture cap;
  // Before init every base is none and joins as "null".
  EXPECT_EQ(SoundLibrary::pathTo("/x.mp3", SoundType::S3), "null/x.mp3");
  // This key has no leading slash and the S3 key above has one; only Upload adds a slash, so both
  // give the same text.
  EXPECT_EQ(SoundLibrary::pathTo("x.mp3", SoundType::Upload), "null/x.mp3");
  EXPECT_FALSE(cap.contains("unknown"));

  loadConfig();
  // Play-only mode keeps init from asking for the sound list, but the base paths are still set.
  RunState::playOnly = true;
  lib->init();
  // Slashes are not merged: the Legacy base ends in one and Upload adds one, so a key that starts
  // with a slash gets two. An Unknown type falls back to the bare key and traces an error.
  const std::pair<SoundType, std::string> cases[] = {
      {SoundType::URL, "/a/b.mp3"},
      {SoundType::S3, "http://audio.example/builtin/a/b.mp3"},
      {SoundType::Legacy, "http://cdn.example/assets/sound//a/b.mp3"},
      {SoundType::Upload, "http://audio.example/uploads//a/b.mp3"},
      {SoundType::Unknown, "/a/b.mp3"},
  };
  for (const auto& [type, url] : cases)
    EXPECT_EQ(SoundLibrary::pathTo("/a/b.mp3", type), url) << assets::soundTypeName(type);
  EXPECT_TRUE(cap.contains("ERROR! cannot find path to unknown sound type"));
}

TEST_F(SoundLibraryTest, InitInPlayOnlyModeSetsThePathsWithoutARequest) {
  loadConfig();
  RunState::playOnly = true;
  TraceCapture cap;
  lib->init();
  EXPECT_TRUE(cap.contains("Skip sound list loading, no editor available"));
  EXPECT_FALSE(cap.contains("load sound assets"));
  EXPECT_FALSE(cap.contains("REST"));
  EXPECT_TRUE(lib->available.empty());
  EXPECT_EQ(SoundLibrary::assetPath, "http://cdn.example/assets/sound/");
  EXPECT_EQ(SoundLibrary::audioAssetPath, "http://audio.example/builtin");
  EXPECT_EQ(SoundLibrary::audioUploadAssetPath, "http://audio.example/uploads");

  // Without configuration the paths follow: assetPath still ends in the sound folder.
  util::Config::reset();
  // This second init does its work again, unlike one that follows a fetched list, which returns at
  // once.
  lib->init();
  // A missing base becomes the text "null" once something is joined to it; a path taken over
  // unchanged stays nullopt.
  EXPECT_EQ(SoundLibrary::assetPath, "null/assets/sound/");
  EXPECT_EQ(SoundLibrary::audioAssetPath, std::nullopt);
}

TEST_F(SoundLibraryTest, InitInTheEditorFetchesTheListOnce) {
  loadConfig();
  TraceCapture cap;
  lib->init();  // the packaged answer arrives before invoke returns
  EXPECT_TRUE(cap.contains("load sound assets"));
  EXPECT_TRUE(cap.contains("sound assets loaded"));
  EXPECT_EQ(lib->available, (std::vector<std::string>{"coin", "7"}));
  EXPECT_EQ(SoundLibrary::audioAssetPath, "http://audio.example/builtin");

  // From now on init returns at once: the paths keep their values.
  SoundLibrary::audioAssetPath = "kept";
  // The first init left the very message that must now be absent, so the capture is emptied first.
  cap.clear();
  lib->init();
  EXPECT_FALSE(cap.contains("load sound assets"));
  EXPECT_EQ(SoundLibrary::audioAssetPath, "kept");
}

TEST_F(SoundLibraryTest, ListRepliesThatAreNotListsAddNothing) {
  server::RESTClientEvent failure(server::RESTClientEvent::FAILURE, false, false,
                                  Dynamic::record({{"msg", "IO error"}}));
  // The handler is called directly, so no request or client is needed. A failure record is not a
  // list and leaves the names as they were.
  lib->loadHandler(failure);
  EXPECT_TRUE(lib->available.empty());
  server::RESTClientEvent names(server::RESTClientEvent::SUCCESS, false, false, Dynamic::list({"a", 2.5}));
  lib->loadHandler(names);
  // Entries are stored as text, so the number 2.5 becomes "2.5".
  EXPECT_EQ(lib->available, (std::vector<std::string>{"a", "2.5"}));
}

TEST_F(SoundLibraryTest, MusicLoadsOnALaterFrame) {
  auto s = lib->get(kAchievement, true, SoundType::URL);
  int loaded = 0;
  // Listening after get is early enough, because the load finishes only in the pump below.
  countEvents(*s, "SoundLoaded", &loaded);
  EXPECT_EQ(s->state, SoundState::Loading);
  s->play(false, std::nullopt, false, Dynamic());  // refused while loading
  EXPECT_TRUE(s->channels.empty());

  TraceCapture cap;
  // Runs the pending load to its end: the state moves from Loading to Ready and SoundLoaded is
  // sent once.
  platform::media::SoundMixer::pump();
  EXPECT_TRUE(cap.contains("Music future complete."));
  EXPECT_EQ(s->state, SoundState::Ready);
  EXPECT_EQ(loaded, 1);
  EXPECT_GT(s->sound->get_length(), 100.0);
}

TEST_F(SoundLibraryTest, FailedMusicTellsItsWaiters) {
  auto s = lib->get(kBroken, true, SoundType::URL);
  // Even a broken file starts out as Loading when asked for as music. Its failure shows only after
  // the pump, while a plain get of the same key fails before it returns.
  EXPECT_EQ(s->state, SoundState::Loading);
  int loaded = 0, failed = 0;
  countEvents(*s, "SoundLoaded", &loaded);
  // Both events are counted to show that a failed load sends the failure and not SoundLoaded as
  // well.
  countEvents(*s, ZemSound::SOUND_FAILED, &failed);
  TraceCapture cap;
  platform::media::SoundMixer::pump();
  EXPECT_TRUE(cap.contains("Sound future failed."));
  EXPECT_EQ(s->state, SoundState::Failed);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(loaded, 0);
}

TEST_F(SoundLibraryTest, PreviewPlaysOnceLoaded) {
  const std::string file = soundtest::mediaFixture("tone.ogg");
  TraceCapture cap;
  lib->preview(file, SoundType::URL, 40);
  EXPECT_TRUE(cap.contains("Preview sound: " + file));
  ASSERT_TRUE(lib->previewSound);
  // The sound exists as soon as preview returns, but the channel is made only when loading
  // completes and playback starts.
  EXPECT_FALSE(lib->previewChannel);
  platform::media::SoundMixer::pump();
  EXPECT_TRUE(cap.contains("Preview load complete, playing"));
  EXPECT_TRUE(cap.contains("preview result: success"));
  ASSERT_TRUE(lib->previewChannel);
  EXPECT_DOUBLE_EQ(lib->previewChannel->get_soundTransform().volume, 1.0);  // the volume is not applied
  EXPECT_FALSE(lib->previewSound->hasEventListener(Event::COMPLETE));

  // stopPreview clears the member, so a separate pointer is needed to ask the channel afterwards
  // whether it still plays.
  auto channel = lib->previewChannel;
  lib->stopPreview();
  EXPECT_FALSE(lib->previewSound);
  EXPECT_FALSE(lib->previewChannel);
  EXPECT_FALSE(channel->isPlaying());
  lib->stopPreview();  // nothing previewing: nothing happens
}

TEST_F(SoundLibraryTest, ANewPreviewDropsTheOneBefore) {
  lib->preview(soundtest::mediaFixture("tone.ogg"), SoundType::URL);
  // Holds the first sound after the library has let go of it, so that its listeners can be
  // checked.
  auto first = lib->previewSound;
  lib->preview(soundtest::mediaFixture("no-such.ogg"), SoundType::URL);
  // Taking the listeners off is what keeps the first sound silent: its load may still finish in
  // the pump, but nobody reacts to it.
  EXPECT_FALSE(first->hasEventListener(Event::COMPLETE));
  EXPECT_FALSE(first->hasEventListener("ioError"));
  EXPECT_TRUE(lib->previewSound->hasEventListener(Event::COMPLETE));
  EXPECT_TRUE(lib->previewSound->hasEventListener("ioError"));

  TraceCapture cap;
  platform::media::SoundMixer::pump();
  EXPECT_FALSE(cap.contains("Preview load complete"));  // the first one never plays
  EXPECT_TRUE(cap.contains("Unable to preview file:"));
  EXPECT_TRUE(lib->previewSound);  // kept until the next preview or stopPreview
  EXPECT_FALSE(lib->previewChannel);
}

TEST_F(SoundLibraryTest, UnloadAllStopsEverySoundAndEmptiesTheCache) {
  lib->unloadAll();  // empty: nothing to do
  auto playing = lib->get(kAchievement, false, SoundType::URL);
  // Puts a failed sound next to the playing one, so unloadAll also meets an entry that has nothing
  // to stop.
  auto missing = lib->get("/none.mp3", false, SoundType::URL);
  playing->play(true, std::nullopt, false, Dynamic());
  auto channel = playing->channels.at(0);
  TraceCapture cap;
  lib->unloadAll();
  EXPECT_EQ(playing->state, SoundState::Stopped);
  EXPECT_FALSE(channel->isPlaying());
  // Stopping a sound that is not playing leaves its state alone, so Failed is not overwritten by
  // Stopped.
  EXPECT_EQ(missing->state, SoundState::Failed);
  EXPECT_TRUE(cap.contains("sound not playing, won't stop"));
  EXPECT_TRUE(lib->sounds.empty());
  // The test still owns the old sound, so a new one cannot be given the same address and the
  // comparison is reliable.
  EXPECT_NE(lib->get(kAchievement, false, SoundType::URL), playing);  // asked again, read again
}

}  // namespace
