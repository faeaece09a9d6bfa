/*
 * Checks the tree of sound names that SoundList builds from a packaged JSON file, and the uploads
 * folder it adds as the last element. Replies reach that folder through onList, either from a test
 * directly or through fetchUploaded and its REST client, and each reply ends in a COMPLETE event,
 * even a failed or null one. Since the tree is read on construction, the packaged assets must be
 * set up before a SoundList is made.
 */
#include "assets/SoundList.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/SoundTestSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"

namespace {

using assets::SoundList;
using platform::Dynamic;
using platform::dynamic::Json;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;
using server::RESTClientEvent;

class SoundListTest : public soundtest::SoundTest {
 protected:
  void SetUp() override {
    // Must come first: it opens the packaged library that the SoundList made on the next line
    // reads.
    SoundTest::SetUp();
    list = std::make_shared<SoundList>();
    list->addEventListener(Event::COMPLETE, Listener(Listener::Fn([this](Event&) { ++completes; })));
  }
  // Hands a reply straight to the handler, without a client, so that tests choose the response and
  // the event type.
  void reply(Dynamic response, const char* type = RESTClientEvent::SUCCESS) {
    RESTClientEvent e(type, false, false, std::move(response));
    list->onList(e);
  }
  // The uploads folder is found by its place at the end of the tree, not by its name.
  std::string uploadsText() const { return Json::stringify(list->soundsJson.at(list->soundsJson.length() - 1)); }

  std::shared_ptr<SoundList> list;
  int completes = 0;
};

TEST_F(SoundListTest, TheTreeIsThePackagedFilePlusAnEmptyUploadsFolder) {
  EXPECT_EQ(Json::stringify(list->soundsJson),
            R"(["/effects/coin.ogg.mp3",{"music":["/music/theme.ogg.mp3"],"legacy":[{"old":["/effects/old/zap.mp3"]}]},)"
            R"({"uploaded":[]}])");
  EXPECT_EQ(list->uploadedCount(), 0);
  EXPECT_FALSE(list->restClient);
}

TEST_F(SoundListTest, AnUnusableFileLeavesOnlyTheUploadsFolder) {
  // Missing, a JSON object instead of an array, or cut-off JSON: the uploads folder still works.
  for (const char* name : {"missing", "object", "broken"}) {
    SCOPED_TRACE(name);
    // Drops the library opened by SetUp. The "missing" case opens no other, so there is no file to
    // read at all.
    platform::assets::Assets::reset();
    if (std::string(name) != "missing") {
      std::string root = soundtest::fixtureRoot();
      root += "/lists/";
      root += name;
      ASSERT_TRUE(platform::assets::Assets::init(root));
    }
    // A new object is needed, because the fixture's list has already read the good file.
    SoundList bad;
    EXPECT_EQ(Json::stringify(bad.soundsJson), R"([{"uploaded":[]}])");
    RESTClientEvent e(RESTClientEvent::SUCCESS, false, false,
                      Dynamic::record({{"objects", Dynamic::list({"a.mp3"})}}));
    bad.onList(e);
    EXPECT_EQ(bad.uploadedCount(), 1);
  }
}

TEST_F(SoundListTest, RepliesAppendTheirNamesInOrderAndAlwaysComplete) {
  const Dynamic names = Dynamic::record({{"objects", Dynamic::list({"a.mp3", "b.mp3"})}});
  reply(names);
  reply(names);  // nothing is deduplicated
  EXPECT_EQ(uploadsText(), R"({"uploaded":["a.mp3","b.mp3","a.mp3","b.mp3"]})");
  EXPECT_EQ(list->uploadedCount(), 4);
  EXPECT_EQ(completes, 2);

  // A failure adds no names but still sends COMPLETE, so whoever waits for the list is not left
  // waiting.
  reply(Dynamic::record({{"msg", "IO error"}}), RESTClientEvent::FAILURE);
  EXPECT_EQ(list->uploadedCount(), 4);
  EXPECT_EQ(completes, 3);

  TraceCapture cap;
  reply(Dynamic());
  EXPECT_TRUE(cap.contains("ERROR - no response from sound list"));
  EXPECT_EQ(completes, 4);
  EXPECT_EQ(list->uploadedCount(), 4);
}

TEST_F(SoundListTest, FetchUploadedReadsTheUserUploads) {
  loadConfig();
  list->fetchUploaded();  // answered from the packaged file before it returns
  ASSERT_TRUE(list->restClient);
  EXPECT_EQ(list->restClient->controller, "asset_sound");
  EXPECT_EQ(uploadsText(), R"({"uploaded":["mine.mp3","yours.mp3"]})");
  EXPECT_EQ(completes, 1);
  // The handler has let go of the client.
  EXPECT_FALSE(list->restClient->hasEventListener(RESTClientEvent::SUCCESS));
  EXPECT_FALSE(list->restClient->hasEventListener(RESTClientEvent::FAILURE));
}

TEST_F(SoundListTest, DeleteRemovesTheFirstMatchOnly) {
  reply(Dynamic::record({{"objects", Dynamic::list({"x", "y", "x"})}}));
  TraceCapture cap;
  // From x, y, x only the leading x goes, leaving y, x in their order.
  list->deleteUploaded("x");
  EXPECT_EQ(uploadsText(), R"({"uploaded":["y","x"]})");
  // An unknown name removes nothing, yet writes the same "deleted" trace, so the trace does not
  // prove a removal.
  list->deleteUploaded("absent");
  EXPECT_EQ(list->uploadedCount(), 2);
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"deleted 'x' from sound list", "deleted 'absent' from sound list"}));
}

TEST_F(SoundListTest, DumpWritesEveryUpload) {
  {
    // The inner block ends this capture before the next one starts. With no uploads only the
    // heading is written.
    TraceCapture cap;
    list->dumpUploadedSounds();
    EXPECT_EQ(cap.messages(), std::vector<std::string>{"=== DUMP UPLOADS ==="});
  }
  reply(Dynamic::record({{"objects", Dynamic::list({"one", "two"})}}));
  TraceCapture cap;
  list->dumpUploadedSounds();
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"=== DUMP UPLOADS ===", " -> one", " -> two"}));
}

}  // namespace
