/*
 * Loads sounds from files, bytes, a remote loader and packaged assets, and checks that a load ends
 * in one "complete" or one "ioError". A load only prepares its result; the event goes out on a
 * later SoundMixer::pump(), so listeners may be added after load() returns. The tests therefore
 * start a load, attach EventCounts, pump and compare the counts. TraceCapture collects the
 * messages that go with failures. The remote loader and Assets are set through static functions
 * and so are shared state, not part of one Sound.
 */
#include <gtest/gtest.h>

#include "media/MediaTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundFuture.hpp"
#include "platform/system/Trace.hpp"

using namespace mediatest;
using platform::assets::Assets;
using platform::media::Sound;
using platform::media::SoundFuture;
using platform::media::SoundMixer;
using platform::system::TraceCapture;

namespace {

class SoundLoadTest : public ::testing::Test {
 protected:
  // Without an audio device the fatal failure here skips the test body.
  void SetUp() override { ASSERT_TRUE(SoundMixer::isAudioAvailable()); }
};

TEST_F(SoundLoadTest, FileLoadReportsCompleteOnTheNextPumpOnly) {
  auto sound = std::make_shared<Sound>();
  sound->load(fixture("tone.ogg"));
  // Listeners added after the load started still hear of it.
  EventCount complete, failed;
  complete.listen(*sound, "complete");
  failed.listen(*sound, "ioError");
  EXPECT_EQ(complete.count, 0);

  SoundMixer::pump();
  // A second pump, to show that the event is not sent again.
  SoundMixer::pump();
  EXPECT_EQ(complete.count, 1);
  EXPECT_EQ(failed.count, 0);
  EXPECT_EQ(complete.target, sound);
  EXPECT_NEAR(sound->get_length(), 250.0, 1.0);
  // Counts the bytes of the encoded file, not of the decoded samples.
  EXPECT_EQ(sound->get_bytesLoaded(), readFixture("tone.ogg").size());

  auto fromBytes = Sound::fromBytes(readFixture("tone.ogg"));
  EXPECT_NEAR(fromBytes->get_length(), 250.0, 1.0);
  auto wav = Sound::fromBytes(makeWav(100));
  EXPECT_NEAR(wav->get_length(), 100.0, 0.1);
}

TEST_F(SoundLoadTest, UnusableDataEndsInOneIoErrorAndPlaysNothing) {
  Bytes ogg = readFixture("tone.ogg");
  Bytes riffOnly = makeWav(10);
  riffOnly.resize(12);  // "RIFF....WAVE" without any chunk
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"text", platform::system::toBytes("this is not a sound, only some words")},
      {"empty", {}},
      {"ogg cut after its first page", Bytes(ogg.begin(), ogg.begin() + 58)},
      {"wav header only", riffOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture made anew for each case, so the "cannot decode" line below must come from this
    // case and not from an earlier one.
    TraceCapture trace;
    auto sound = std::make_shared<Sound>();
    EventCount complete, failed;
    complete.listen(*sound, "complete");
    failed.listen(*sound, "ioError");
    // The failure is known at once from the return value, but the event still waits for the pump.
    EXPECT_FALSE(sound->loadCompressedDataFromByteArray(c.bytes));
    SoundMixer::pump();
    EXPECT_EQ(failed.count, 1);
    EXPECT_EQ(complete.count, 0);
    EXPECT_EQ(sound->get_length(), 0);
    // A sound without usable data gives no channel, so callers of play() must be ready for null.
    EXPECT_EQ(sound->play(), nullptr);
    EXPECT_TRUE(trace.contains("cannot decode"));
  }
}

TEST_F(SoundLoadTest, DamagedDataNeverCrashesAndGivesExactlyOneEvent) {
  // Whether a decoder makes something of these is its business; one answer is ours.
  Bytes ogg = readFixture("tone.ogg");
  Bytes mp3ish(600, 0x55);
  // With these two bytes the data opens like an MP3 frame; the rest is filler.
  mp3ish[0] = 0xFF;
  mp3ish[1] = 0xFB;
  Bytes flipped = ogg;
  // The first 200 bytes stay whole, and XOR with a nonzero value surely changes each byte it
  // meets.
  for (std::size_t i = 200; i < flipped.size(); i += 7) flipped[i] = static_cast<std::uint8_t>(flipped[i] ^ 0xA5);
  Bytes hugeWav = makeWav(10);
  const std::uint32_t lie = 0x7FFFFFF0;
  // Offset 40 is where makeWav() writes the size of the sample data. The real size is 441 frames
  // of 2 bytes, 882; the header now claims close to 2 GB.
  std::memcpy(&hugeWav[40], &lie, 4);
  for (const Bytes& bytes : {Bytes(ogg.begin(), ogg.begin() + ogg.size() / 2), mp3ish, flipped, hugeWav}) {
    TraceCapture trace;
    auto sound = std::make_shared<Sound>();
    EventCount complete, failed;
    complete.listen(*sound, "complete");
    failed.listen(*sound, "ioError");
    sound->loadCompressedDataFromByteArray(bytes);
    SoundMixer::pump();
    // The sum accepts either outcome but rules out silence, both events, and a repeated one.
    EXPECT_EQ(complete.count + failed.count, 1);
  }
}

TEST_F(SoundLoadTest, MissingFileAndWebAddressWithoutLoaderFail) {
  TraceCapture trace;
  for (const std::string& url : {fixture("no-such-sound.ogg"), std::string("https://example.invalid/a.ogg")}) {
    auto sound = Sound::fromFile(url);
    // The load has already been tried here; a listener still hears of the failure because the
    // report waits for the pump.
    EventCount failed;
    failed.listen(*sound, "ioError");
    SoundMixer::pump();
    EXPECT_EQ(failed.count, 1) << url;
    EXPECT_EQ(failed.text, "Error #2032: Stream Error. URL: " + url);
  }
  EXPECT_TRUE(trace.contains("cannot load"));
}

TEST_F(SoundLoadTest, RemoteLoaderAnswersAreReportedOnALaterPump) {
  std::vector<std::string> asked;
  // This loader answers inside the call, before load() returns. The count of 0 checked before the
  // pump shows that even such an answer is not delivered early.
  Sound::setRemoteLoader([&](const std::string& url, Sound::RemoteDone done) {
    asked.push_back(url);
    if (url.find("good") != std::string::npos)
      done(readFixture("tone.ogg"), "");
    else
      done(std::nullopt, "HTTP 404");
  });
  TraceCapture trace;
  auto good = std::make_shared<Sound>();
  auto bad = std::make_shared<Sound>();
  good->load("http://host/good.ogg");
  bad->load("HTTPS://host/bad.ogg");
  EventCount goodDone, badFailed;
  goodDone.listen(*good, "complete");
  badFailed.listen(*bad, "ioError");
  EXPECT_EQ(goodDone.count, 0);
  SoundMixer::pump();
  // Both addresses reached the loader, so the upper-case "HTTPS" counts as a web address too.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(goodDone.count, 1);
  EXPECT_NEAR(good->get_length(), 250.0, 1.0);
  EXPECT_EQ(badFailed.count, 1);
  EXPECT_TRUE(trace.contains("HTTP 404"));
}

TEST_F(SoundLoadTest, CloseOrANewLoadDropsTheEarlierResult) {
  auto closed = Sound::fromFile(fixture("tone.ogg"));
  closed->close();
  auto reloaded = Sound::fromFile(fixture("no-such-sound.ogg"));
  // The second load() replaces the failed result of the first before a pump could report it, so no
  // "ioError" arrives.
  reloaded->load(fixture("tone.ogg"));
  EventCount closedEvents, reloadedDone, reloadedFailed;
  closedEvents.listen(*closed, "complete");
  // Both kinds of event go into one counter, so a single check for 0 covers them.
  closedEvents.listen(*closed, "ioError");
  reloadedDone.listen(*reloaded, "complete");
  reloadedFailed.listen(*reloaded, "ioError");
  SoundMixer::pump();
  EXPECT_EQ(closedEvents.count, 0);
  EXPECT_EQ(closed->play(), nullptr);
  EXPECT_EQ(reloadedDone.count, 1);
  EXPECT_EQ(reloadedFailed.count, 0);
}

TEST_F(SoundLoadTest, PackagedSoundsAndMusic) {
  ASSERT_TRUE(Assets::init(fixture("")));
  TraceCapture trace;
  auto sound = Assets::getSound("assets/tone.ogg");
  ASSERT_TRUE(sound);
  // getSound() hands back a sound that is already decoded: its length is there without a pump.
  EXPECT_NEAR(sound->get_length(), 250.0, 1.0);
  EXPECT_TRUE(sound->play());
  // Missing, undecodable and wrongly typed assets all come back as null.
  EXPECT_EQ(Assets::getSound("assets/missing.ogg"), nullptr);
  EXPECT_EQ(Assets::getSound("assets/broken.ogg"), nullptr);
  EXPECT_EQ(Assets::getSound("assets/readme"), nullptr);  // not a sound asset
  EXPECT_TRUE(trace.contains("cannot be decoded"));

  std::shared_ptr<Sound> music;
  std::string error;
  auto future = Assets::loadMusic("assets/music.ogg");
  future->onComplete([&](const std::shared_ptr<Sound>& s) { music = s; });
  auto missing = Assets::loadMusic("assets/missing.ogg");
  missing->onError([&](const std::string& e) { error = e; });
  // The music result is held back until the pump, which leaves time to add handlers.
  EXPECT_FALSE(future->isComplete());
  SoundMixer::pump();
  ASSERT_TRUE(music);
  EXPECT_NEAR(music->get_length(), 250.0, 1.0);
  EXPECT_TRUE(missing->isError());
  EXPECT_NE(error.find("assets/missing.ogg"), std::string::npos);
  // A handler added after the result runs at once.
  int late = 0;
  future->onComplete([&](const std::shared_ptr<Sound>&) { ++late; });
  EXPECT_EQ(late, 1);
  // Assets was set up through a static call, so it is put back for whatever runs next in the
  // process.
  Assets::reset();
}

TEST_F(SoundLoadTest, TheApplicationFrameDeliversSoundEvents) {
  platform::app::Application app(platform::app::Application::headlessConfig());
  auto sound = Sound::fromFile(fixture("tone.ogg"));
  EventCount complete;
  complete.listen(*sound, "complete");
  // No pump is called here: the frame step has to do it.
  app.stepFrame();
  EXPECT_EQ(complete.count, 1);
}

}  // namespace
