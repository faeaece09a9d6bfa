/*
 * Checks which requests an image's save and version check send and how the image takes the
 * replies, with no server involved. Each reply is packaged beforehand under a file name derived
 * from the full request URL, so the outcome is in place as soon as save() or checkVersion()
 * returns. What happened is read from the trace messages, the result events collected from the
 * image, and the image's version and dirty fields. The URL built here has to equal the image's
 * own, or the request does not find its reply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "base/TagRegistry.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/Perms.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/ServerTestSupport.hpp"

namespace {

using assets::Animation;
using assets::Image;
using platform::Dynamic;
using platform::system::TraceCapture;
using server::RESTClient;

const std::string kBase = "http://svc.test/api";

class ImageSaveTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    configure(kBase);
    RunState::bundled = true;
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    // update_png carries this id as game_id, and answer() writes the same 42 into its URL; the two
    // must change together.
    game::World::get_instance()->id = 42;
  }

  // Lets a RESTClient build the URL, so that the name computed from it follows the same rules as
  // the image's request.
  static std::string url(std::int32_t id, const std::string& action, const Dynamic& params = Dynamic()) {
    RESTClient client("asset_image", id);
    client.params = params;
    return client.URL(action);
  }
  // Packages the web API's reply to one request of the image.
  void answer(std::int32_t id, const std::string& action, const std::string& reply) {
    // The parameters are part of the URL and so of the file name; of the actions used here, the
    // picture upload is the one that carries game_id.
    const Dynamic params = action == "update_png" ? Dynamic::record({{"game_id", Dynamic(42)}}) : Dynamic();
    package(RESTClient::answerFileName(url(id, action, params)), reply);
  }
  // Starts with an empty animation map, which makes a save picture-only until a test inserts an
  // animation.
  static std::shared_ptr<Image> image(std::int32_t id) {
    auto img = Image::create(std::make_shared<platform::display::BitmapData>(8, 8, true, 0xFF00FF00),
                             std::make_shared<Image::AnimationMap>());
    img->entityClassId = id;
    return img;
  }
  // Keeps the trace order, so tests can assert that the records go before the picture;
  // "Invoke:update_png" becomes "update_png" once its 7-character prefix is cut.
  static std::vector<std::string> invoked(const TraceCapture& cap) {
    std::vector<std::string> out;
    for (const auto& m : cap.messages())
      if (m.rfind("Invoke:", 0) == 0) out.push_back(m.substr(7));
    return out;
  }
};

TEST_F(ImageSaveTest, RecordsFormat) {
  auto img = image(5);
  auto walk = std::make_shared<Animation>("walk");
  walk->data->frameOffsets = {{0, 0}, {1, 0}};
  img->insertAnimation(walk);
  EXPECT_EQ(img->animationRecords(),
            R"({"animations":[{"delay":5,"offsets":[{"x":0,"y":0},{"x":1,"y":0}],"name":"walk"}]})");
}

TEST_F(ImageSaveTest, WithoutPermissionNothingIsSent) {
  // Replaces the save right given by SetUp; the edit right alone must stop the save before its
  // first request.
  core::Perms::perms = core::Perms::PERM_EDIT;
  auto img = image(5);
  TraceCapture cap;
  img->save();
  EXPECT_TRUE(cap.contains("no permission to update images, skipping..."));
  EXPECT_TRUE(invoked(cap).empty());
}

TEST_F(ImageSaveTest, PictureOnlySaveTakesTheNewVersion) {
  answer(5, "update_png", R"({"version":7})");
  auto img = image(5);
  servertest::Results results;
  results.attach(*img);
  TraceCapture cap;
  img->save();
  EXPECT_EQ(invoked(cap), std::vector<std::string>{"update_png"});
  EXPECT_TRUE(cap.contains("no animation data to save"));
  EXPECT_TRUE(cap.contains("save PNG bitmapData w:8"));
  EXPECT_TRUE(cap.contains("New sprite version:7"));
  EXPECT_EQ(img->version, 7);
  EXPECT_EQ(results.types, std::vector<std::string>{"RESTClientSuccess"});
  EXPECT_FALSE(img->dirty);

  // A reply without a version leaves it.
  answer(5, "update_png", R"({"ok":true})");
  img->save();
  EXPECT_EQ(img->version, 7);
  EXPECT_EQ(results.size(), 2u);
}

TEST_F(ImageSaveTest, AnImageWithoutAPictureUploadsNothing) {
  auto img = Image::create(nullptr, std::make_shared<Image::AnimationMap>());
  img->entityClassId = 5;
  TraceCapture cap;
  img->save();
  EXPECT_TRUE(invoked(cap).empty());
  EXPECT_TRUE(cap.contains("ERROR: sprite 5 has no picture to save; the stored one stays"));
}

// An empty map alone sends no records, as in the picture-only save. Here a deletion emptied it, so
// the empty list must go out, or the stored records would keep the deleted animation.
TEST_F(ImageSaveTest, DeletedAnimationsAreSentAsAnEmptyList) {
  answer(5, "update_data", R"({"version":3})");
  answer(5, "update_png", "{}");
  auto img = image(5);
  img->addAnimation(std::make_shared<Animation>("walk"));
  img->deleteCurrentAnimation();
  for (int i = 0; i < 2; ++i) {  // animDeleted stays, so every save sends the records
    TraceCapture cap;
    img->save();
    EXPECT_EQ(invoked(cap), (std::vector<std::string>{"update_data", "update_png"}));
    EXPECT_TRUE(cap.contains(R"(save animation data:{"animations":[]}for entityClassId:5)"));
  }
  EXPECT_EQ(img->version, 3);
}

// Id 0 stands for no class id yet: the records are held back while the picture is uploaded all the
// same.
TEST_F(ImageSaveTest, RecordsOfAClassWithoutIdStayDirtyUntilStored) {
  answer(0, "update_png", "{}");
  auto img = image(0);
  img->insertAnimation(std::make_shared<Animation>("walk"));
  TraceCapture cap;
  img->save();
  EXPECT_TRUE(cap.contains("[ERROR] unable to save animations yet - no entity class id. mark dirty"));
  EXPECT_EQ(invoked(cap), std::vector<std::string>{"update_png"});
  EXPECT_TRUE(cap.contains("REST CACHE HIT:" + platform::system::md5Hex(url(0, "update_png", Dynamic::record({{"game_id", Dynamic(42)}})))));
  EXPECT_TRUE(img->dirty);

  // Once the class has its id the records go out and the flag clears.
  answer(9, "update_data", "{}");
  answer(9, "update_png", "{}");
  img->entityClassId = 9;
  cap.clear();
  img->save();
  EXPECT_EQ(invoked(cap), (std::vector<std::string>{"update_data", "update_png"}));
  EXPECT_FALSE(img->dirty);
}

// The two requests succeed or fail separately: a broken reply to the records leaves the image
// dirty but does not stop the picture upload.
TEST_F(ImageSaveTest, FailedRecordsRequestAlertsAndStaysDirty) {
  answer(5, "update_data", "{");  // unreadable reply
  answer(5, "update_png", "{}");
  auto img = image(5);
  img->insertAnimation(std::make_shared<Animation>("walk"));
  servertest::Results results;
  results.attach(*img);
  TraceCapture cap;
  img->save();
  EXPECT_EQ(results.types, (std::vector<std::string>{"RESTClientFailure", "RESTClientSuccess"}));
  EXPECT_TRUE(img->dirty);
}

// The comparison is inequality, not greater-than: a failed check counts as 0, so a held 2 needs an
// update and a held 0 does not. 4.9 is cut to 4. 4294967297 is 2^32 + 1, which would wrap to the
// held 1 and look current; taken as 0 it reports an update.
TEST_F(ImageSaveTest, VersionCheckComparesWithTheHeldVersion) {
  // A reply that is no version (no JSON, an empty file, a word, an object, a number past any version, which
  // would wrap to a small one) is traced and counts as 0, as a failed check does.
  const std::string failed = "ERROR: sprite version check failed for 3, taken as version 0";
  const std::string noVersion = "ERROR: sprite version reply is no version: ";
  struct Case {
    std::string reply;
    std::int32_t held;
    bool needsUpdate;
    std::string trace;
  };
  const std::vector<Case> cases = {
      {"4", 4, false, ""},       {"5", 4, true, ""},         {"4.9", 4, false, ""},
      {"\"4\"", 4, false, ""},   {"{", 0, false, failed},    {"{", 2, true, failed},
      {"", 2, true, failed},     {"{}", 2, true, noVersion}, {"\"four\"", 4, true, noVersion + "\"four\""},
      {"1e99", 0, false, noVersion}, {"4294967297", 1, true, noVersion},
  };
  for (const auto& c : cases) {
    answer(3, "version", c.reply);
    auto img = image(3);
    img->version = c.held;
    std::vector<bool> seen;
    img->addEventListener(events::VersionCheckEvent::VERSION_CHECK_COMPLETE,
                          platform::events::Listener([&](platform::events::Event& e) {
                            seen.push_back(static_cast<events::VersionCheckEvent&>(e).needsUpdate);
                          }));
    TraceCapture cap;
    img->checkVersion();
    EXPECT_TRUE(cap.contains("Checking sprite 3 to see if version is stale:" + std::to_string(c.held)));
    EXPECT_EQ(seen, std::vector<bool>{c.needsUpdate}) << c.reply << " held " << c.held;
    if (!c.trace.empty()) {
      EXPECT_TRUE(cap.contains(c.trace)) << c.reply;
    }
    // A check only reports: its client is released and the held version stays, even when an update
    // is needed.
    EXPECT_EQ(img->versionRestClient, nullptr);
    EXPECT_EQ(img->version, c.held);
    // Only a version read from the reply is one a reload can hold.
    EXPECT_EQ(img->checkedVersion.has_value(), c.trace.empty()) << c.reply;
  }
}

// One image runs through all rows, so each row starts from the version the one before it left: 2,
// then 9, 5, 5 and 7. Within a save the higher reply wins; a new save may go lower, as from 9 to
// 5. In the third row neither reply is usable and 5 stays. In the last, a quoted 7 is read as a
// number and 7.5 does not go beyond it.
TEST_F(ImageSaveTest, ASaveKeepsTheHighestVersionOfItsRepliesAndOnlyWholeOnes) {
  auto img = image(5);
  img->version = 2;
  img->insertAnimation(std::make_shared<Animation>("walk"));
  struct Case {
    std::string data, png;
    std::int32_t version;  // after the save
    std::string trace;
  };
  const std::vector<Case> cases = {
      // The records' reply comes first here; the picture's, lower, must not undo it.
      {R"({"version":9})", R"({"version":8})", 9, "older sprite version reply 8 ignored, keeping 9"},
      // A later save's replies are taken even below the last one's (the server counts).
      {R"({"version":4})", R"({"version":5})", 5, "New sprite version:5"},
      {R"({"version":1e99})", R"({"version":"x"})", 5, "ERROR: sprite save reply names no version: \"x\", keeping 5"},
      {R"({"version":"7"})", R"({"version":7.5})", 7, "New sprite version:7"},
  };
  for (const auto& c : cases) {
    answer(5, "update_data", c.data);
    answer(5, "update_png", c.png);
    TraceCapture cap;
    img->save();
    EXPECT_EQ(invoked(cap), (std::vector<std::string>{"update_data", "update_png"}));
    EXPECT_EQ(img->version, c.version) << c.data << " " << c.png;
    EXPECT_TRUE(cap.contains(c.trace)) << c.data << " " << c.png;
  }
}

}  // namespace
