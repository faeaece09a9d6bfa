// A class picture saved to the local game server and loaded back from it, as the sprite editor's close and a
// reload do: the server keeps what was posted, serves it at the class picture's URL and counts the sprite's
// versions; a failed upload leaves the edit in the image for the next save.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "base/buildconfig/BuildConfig.hpp"
#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/World.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/net/Network.hpp"
#include "platform/system/Hash.hpp"
#include "server/RESTClient.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/GameServer.hpp"

namespace {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

constexpr std::int32_t kGame = 42;
constexpr std::int32_t kClass = 5;
// The game's own bases, as its packaged configuration names them.
const std::string kGameServices = "http://game.test/api";

class ImageSaveServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.add("assets/config/config.txt", "<config>\n<servicesURL>" + kGameServices +
                                             "</servicesURL>\n<assetURL>http://game.test</assetURL>\n</config>\n");
    game.add("assets/" + platform::system::md5Hex(kGameServices + "/game/fetch/42?auth_token=null") + ".json",
             R"({"game":{"id":42,"name":"Saves","entity_classes":[{"id":5,"name":"Crate","sprite_version":3},)"
             R"({"id":6,"name":"Rock","sprite_version":1}]}})");
    server = std::make_unique<nettest::GameServer>(game.dir(), logs.dir());
    client.addConfig(server->servicesURL(), "<assetURL>" + server->assetURL() + "</assetURL>\n");
    client.use();
    config.load();
    RunState::bundled = false;
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    const auto world = game::World::get_instance();
    world->id = kGame;
    world->authorId = 7;
  }

  // The class as the game record makes it, its picture one cell of one colour.
  static std::shared_ptr<core::EntityClass> crate() {
    auto cls = core::EntityClass::create();
    cls->unmarshallFromJSON(*platform::dynamic::Json::parse(R"({"id":5,"name":"Crate","sprite_version":3})"));
    cls->get_image()->set_bitmapData(std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFF336699));
    return cls;
  }
  // The needsUpdate of one version check, once its reply is in.
  static bool stale(assets::Image& image) {
    std::vector<bool> seen;
    const Listener heard([&seen](Event& e) { seen.push_back(static_cast<events::VersionCheckEvent&>(e).needsUpdate); });
    image.addEventListener(events::VersionCheckEvent::VERSION_CHECK_COMPLETE, heard);
    image.checkVersion();
    EXPECT_TRUE(nettest::pumpUntil([&] { return !seen.empty(); }));
    image.removeEventListener(events::VersionCheckEvent::VERSION_CHECK_COMPLETE, heard);
    return seen == std::vector<bool>{true};
  }
  // Saves and waits for the replies of its `requests` requests; the result types of this save.
  std::vector<std::string> save(assets::Image& image, std::size_t requests) {
    if (watched_ != &image) {
      results_.attach(image);
      watched_ = &image;
    }
    const std::size_t before = results_.size();
    image.save();
    EXPECT_TRUE(nettest::pumpUntil([&] { return results_.size() >= before + requests; }));
    return std::vector<std::string>(results_.types.begin() + static_cast<std::ptrdiff_t>(before), results_.types.end());
  }
  std::string requestsLog() const {
    std::ifstream in(server->requestsLog());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool samePixels(const platform::display::BitmapData& a, const platform::display::BitmapData& b) {
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return false;
    for (int y = 0; y < a.get_height(); ++y)
      for (int x = 0; x < a.get_width(); ++x)
        if (a.getPixel32(x, y) != b.getPixel32(x, y)) return false;
    return true;
  }

  servertest::Results results_;  // of every image saved, alive with the fixture
  const assets::Image* watched_ = nullptr;
  shelltest::Package game, client, logs;
  util::Config config;
  std::unique_ptr<nettest::GameServer> server;
};

TEST_F(ImageSaveServerTest, SavedPictureAndRecordsComeBackAndEachPostRaisesTheVersion) {
  auto cls = crate();
  const auto image = cls->get_image();
  ASSERT_EQ(image->version, 3);
  EXPECT_FALSE(stale(*image));  // the game record's sprite_version

  // A picture-only save: one upload, no records.
  image->get_bitmapData()->setPixel32(1, 2, 0xFFFF0000);
  EXPECT_EQ(save(*image, 1), std::vector<std::string>{"RESTClientSuccess"});
  EXPECT_EQ(server->count("asset_image/update_data"), 0);
  EXPECT_EQ(server->spriteVersion(kClass), 4);
  EXPECT_EQ(image->version, 4);
  const std::string log = requestsLog();
  EXPECT_NE(log.find("GET " + kGameServices + "/asset_image/version/5?auth_token=*** 200\n"), std::string::npos) << log;
  EXPECT_NE(log.find("POST " + kGameServices + "/asset_image/update_png/5?asset_image[game_id]=42&auth_token=*** 200\n"),
            std::string::npos)
      << log;

  // With an animation both go, each raising the version; the image ends on the server's, in whichever order
  // the replies came.
  auto walk = std::make_shared<assets::Animation>("walk", 4);
  walk->data->frameOffsets = {{0, 0}};
  image->insertAnimation(walk);
  image->get_bitmapData()->setPixel32(31, 31, 0x8000FF00);
  EXPECT_EQ(save(*image, 2), (std::vector<std::string>{"RESTClientSuccess", "RESTClientSuccess"}));
  EXPECT_EQ(server->spriteVersion(kClass), 6);
  EXPECT_EQ(image->version, 6);
  EXPECT_FALSE(stale(*image));

  // What was posted, kept: the picture decodes to the image's, the records are the image's text.
  const auto kept = server->keptPicture(kClass);
  ASSERT_TRUE(kept);
  const auto decoded = platform::display::BitmapData::fromBytes(platform::system::Bytes(kept->begin(), kept->end()));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(samePixels(*decoded, *image->get_bitmapData()));
  EXPECT_EQ(server->keptRecords(kClass), image->animationRecords());
  EXPECT_EQ(server->keptPicture(6), std::nullopt);

  // A reload of the class takes both back from the server.
  auto reloaded = crate();
  int completes = 0;
  reloaded->addEventListener(Event::COMPLETE, Listener([&](Event&) { ++completes; }));
  reloaded->loadBehaviors();  // none: only the assets are awaited
  reloaded->loadAssets(true);
  ASSERT_TRUE(nettest::pumpUntil([&] { return completes > 0; }));
  EXPECT_TRUE(samePixels(*reloaded->get_image()->get_bitmapData(), *image->get_bitmapData()));
  const auto again = reloaded->get_image()->animationByName("walk");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->data->delay, 4);
  EXPECT_EQ(again->data->frameOffsets.size(), 1u);

  // Someone else's save makes the held copy stale, and the game record says so too.
  server->saveSpriteElsewhere(kClass, *kept);
  EXPECT_TRUE(stale(*image));
  auto fetch = std::make_shared<server::RESTClient>("game", kGame);
  servertest::Results record;
  record.attach(*fetch);
  fetch->invoke("fetch");
  ASSERT_TRUE(nettest::pumpUntil([&] { return record.size() > 0; }));
  const Dynamic classes = record.last().field("game").field("entity_classes");
  ASSERT_EQ(classes.length(), 2u);
  EXPECT_EQ(classes.at(0).field("sprite_version").toInt(), 7);
  EXPECT_EQ(classes.at(1).field("sprite_version").toInt(), 1);
}

TEST_F(ImageSaveServerTest, AFailedUploadAlertsKeepsTheEditAndTheNextSaveStoresIt) {
  std::vector<std::shared_ptr<core::EntityClass>> classes;  // their images keep the fixture's listeners
  for (const auto& [status, colour] : {std::pair{404, 0xFF00FF00u}, std::pair{500, 0xFF0000FFu}}) {
    const auto& cls = classes.emplace_back(crate());
    const auto image = cls->get_image();
    image->version = server->spriteVersion(kClass);
    image->get_bitmapData()->setPixel32(0, 0, colour);
    server->failNext("asset_image/update_png", status);
    TraceCapture cap;
    EXPECT_EQ(save(*image, 1), std::vector<std::string>{"RESTClientFailure"}) << status;
    EXPECT_TRUE(cap.contains("Unable to save sprite!")) << status;
    EXPECT_TRUE(cap.contains("ERROR: sprite 5 not saved: ")) << status;
    EXPECT_EQ(image->get_bitmapData()->getPixel32(0, 0), colour);
    const auto before = server->keptPicture(kClass);
    // Nothing changed on the server: the next check finds the copy current and the next save stores the edit.
    EXPECT_FALSE(stale(*image)) << status;
    EXPECT_EQ(save(*image, 1), std::vector<std::string>{"RESTClientSuccess"}) << status;
    const auto kept = server->keptPicture(kClass);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept, before);
    const auto decoded = platform::display::BitmapData::fromBytes(platform::system::Bytes(kept->begin(), kept->end()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->getPixel32(0, 0), colour) << status;
    EXPECT_EQ(image->version, server->spriteVersion(kClass));
  }
  EXPECT_NE(requestsLog().find("/asset_image/update_png/5?asset_image[game_id]=42&auth_token=*** 404\n"),
            std::string::npos);
}

// The packaged sample game, served: its classes' sprites start at their records' versions, and the game record
// served after a save names the one the server counts.
TEST_F(ImageSaveServerTest, TheSampleGamesSpritesStartAtTheirRecordsVersions) {
  nettest::GameServer sample(MOBRA_BUILD_DIR);
  EXPECT_EQ(sample.spriteVersion(3106), 1);  // the Crate
  EXPECT_EQ(sample.spriteVersion(99999), 0);
  sample.saveSpriteElsewhere(3106, "png");
  std::optional<platform::system::Bytes> reply;
  const std::string url =
      sample.servicesURL() + "/game/fetch/" + std::to_string(buildconfig::BuildConfig::gameId) + "?auth_token=null";
  platform::net::fetchBytes(url, [&reply](std::optional<platform::system::Bytes> bytes, const std::string&) {
    reply = bytes.value_or(platform::system::Bytes{});
  });
  ASSERT_TRUE(nettest::pumpUntil([&] { return reply.has_value(); }));
  const auto record = platform::dynamic::Json::parse(std::string(reply->begin(), reply->end()));
  ASSERT_TRUE(record);
  const Dynamic classes = record->field("game").field("entity_classes");
  int seen = 0;
  for (std::size_t i = 0; i < classes.length(); ++i) {
    const std::int32_t id = classes.at(i).field("id").toInt();
    if (id != 3106 && id != 3105) continue;
    ++seen;
    EXPECT_EQ(classes.at(i).field("sprite_version").toInt(), id == 3106 ? 2 : 1) << id;
  }
  EXPECT_EQ(seen, 2);
}

TEST_F(ImageSaveServerTest, ACheckStartedOnTheAnswerOfAnotherIsAnsweredToo) {
  auto cls = crate();
  const auto image = cls->get_image();
  std::vector<bool> seen;
  image->addEventListener(events::VersionCheckEvent::VERSION_CHECK_COMPLETE, Listener([&](Event& e) {
                            seen.push_back(static_cast<events::VersionCheckEvent&>(e).needsUpdate);
                            if (seen.size() == 1) image->checkVersion();
                          }));
  image->checkVersion();
  ASSERT_TRUE(nettest::pumpUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
  EXPECT_EQ(image->versionRestClient, nullptr);
}

}  // namespace
