// Loading an entity class: animations, its PNG and its behaviours from packaged answers, exactly one
// "complete" per loading cycle whatever the order of the replies; version checks and reloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/User.hpp"
#include "platform/display/BitmapData.hpp"
#include "widgets/AssetLoader.hpp"

namespace class_loading_test {

using namespace shelltest;
using core::EntityClass;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

// Both ids are part of the asset path, so the world set up below and the packaged picture's
// address must use the same pair.
constexpr std::int32_t kAuthor = 5;
constexpr std::int32_t kGame = 42;

// Encodes a one-colour picture in memory, so the loader decodes real PNG bytes without a file on
// disk.
std::string pngBytes(int width, int height, std::uint32_t colour) {
  platform::display::BitmapData picture(width, height, true, colour);
  const auto bytes = picture.encode(platform::geom::Rectangle(0, 0, width, height));
  return std::string(bytes.begin(), bytes.end());
}

// Replies are packaged in advance, and a class built from a JSON record then loads from them
// within the call, so tests can check the result on the next line. A reply must be packaged before
// the load that asks for it. The complete counter and the trace are shared by the classes of one
// test, so the counts add up across them.
class ClassLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pkg.addConfig("http://127.0.0.1:9/api");
    // The world is a single shared instance, so its ids are set again before every test rather
    // than left to an earlier one.
    auto world = game::World::get_instance();
    world->authorId = kAuthor;
    world->id = kGame;
  }
  // Packages the class's PNG (a 40 x 40 picture of one colour).
  void packagePng(std::int32_t classId, std::uint32_t colour = 0xFF336699) {
    // This must match the address the loader builds for the class, because the packaged entry is
    // found by an id derived from it.
    const std::string url = model::User::assetPath(kAuthor, kGame) + "img_asset_" + std::to_string(classId) + ".png";
    pkg.add(util::AssetLoader::packagedId(url), pngBytes(40, 40, colour));
  }
  // The package is put in use and the config loaded before the class exists. The listener captures
  // the fixture and counts each "complete" of any class made here.
  std::shared_ptr<EntityClass> make(const std::string& record) {
    pkg.use();
    config.load();
    auto cls = EntityClass::create();
    cls->unmarshallFromJSON(*platform::dynamic::Json::parse(record));
    cls->addEventListener(Event::COMPLETE, Listener([this](Event&) { ++completes; }));
    return cls;
  }
  // Gives the index of the first matching message, or the number of messages when there is none.
  // An order check therefore fails if the line expected first is missing.
  std::size_t lineOf(std::string_view fragment) const {
    const auto lines = trace.messages();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(fragment) != std::string::npos) return i;
    return lines.size();
  }

  Package pkg;
  util::Config config;
  TraceCapture trace;
  int completes = 0;
};

TEST_F(ClassLoadingTest, WithoutAnimationsOrBehavioursOnlyThePngLoads) {
  packagePng(7);
  // Counts of zero mean there is nothing to ask the server for, so neither client is created and
  // only the picture is fetched.
  auto cls = make(R"({"id":7,"name":"Rock","assets_count":0,"behaviors_count":0,"cols":2})");
  cls->loadAssets();
  cls->loadBehaviors();
  EXPECT_FALSE(cls->assetRestClient);
  EXPECT_FALSE(cls->behaviorRestClient);
  // The class announces itself once, after both calls, not once per kind of asset.
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(cls->loadInfo.complete && cls->loadInfo.assets && cls->loadInfo.behaviors);
  EXPECT_FALSE(cls->loader);
  // The picture is cut to the bitmap, which first grows to cols x rows cells.
  const auto& bitmap = cls->get_image()->get_bitmapData();
  // Two columns and one row of 32-pixel cells make 64 × 32. The 40 × 40 picture loses its lowest 8
  // rows and leaves columns 40 to 63 empty, which is why x = 50 is transparent below.
  EXPECT_EQ(bitmap->get_width(), 64);
  EXPECT_EQ(bitmap->get_height(), 32);
  EXPECT_EQ(bitmap->getPixel32(0, 0), 0xFF336699u);
  EXPECT_EQ(bitmap->getPixel32(50, 10) >> 24, 0u);  // transparent where the picture did not reach
  EXPECT_EQ(cls->imageRect, platform::geom::Rectangle(0, 0, 64, 32));
  EXPECT_FALSE(cls->dynamicRender);
  EXPECT_GE(cls->rectangleIndex, 0);  // geometry is built on completion
  EXPECT_LT(lineOf("load png asset for (new)[EntityClass] Rock id:7 layer:0"), lineOf("cleaned png loader"));

  // Loading again starts a new cycle with a "complete" of its own.
  cls->loadAssets();
  EXPECT_EQ(completes, 2);
}

TEST_F(ClassLoadingTest, AnimationsComeFirstThenThePng) {
  packagePng(8);
  pkg.addAnswer("asset_image", 8, "animations_for_entity_class",
                R"({"animations":[{"name":"walk","delay":3,"offsets":[{"x":0,"y":0},{"x":32,"y":0}]},)"
                R"({"name":"idle","offsets":[]}]})");
  // The count of 3 makes the class ask for animations, but it need not equal the number that
  // arrives, which is two.
  auto cls = make(R"({"id":8,"name":"Walker","assets_count":3})");
  cls->loadAssets();
  cls->loadBehaviors();
  EXPECT_EQ(completes, 1);
  EXPECT_LT(lineOf("LOADED ANIMATIONS:"), lineOf("load png asset for (new)"));
  const auto& image = cls->get_image();
  // Names come back in alphabetical order, not in the order of the reply, where "walk" is first.
  EXPECT_EQ(image->get_animationNames(), (std::vector<std::string>{"idle", "walk"}));
  EXPECT_EQ(image->animationByName("walk")->data->frameOffsets.size(), 2u);
  EXPECT_TRUE(cls->dynamicRender);  // a sheet of animations is dynamic
}

// An answer with no animations must not end the chain: the picture is still fetched, and without
// animations the class is not marked dynamic.
TEST_F(ClassLoadingTest, EmptyAnimationListStillLoadsThePngAndStaysStatic) {
  packagePng(9);
  pkg.addAnswer("asset_image", 9, "animations_for_entity_class", R"({"animations":[]})");
  auto cls = make(R"({"id":9,"assets_count":1})");
  cls->loadAssets();
  cls->loadBehaviors();
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(trace.contains("png load OK"));
  EXPECT_FALSE(cls->dynamicRender);
}

TEST_F(ClassLoadingTest, OneCompleteWhicheverFetchSettlesFirst) {
  // One behaviour record serves both classes, so the only difference between the two runs is the
  // order of the calls.
  const std::string behaviour =
      R"({"id":3,"version":1,"data":{"behavior":{"v":"2","links":[],"nodes":[{"id":"AAAAAAAAAAAAAAA1",)"
      R"("behaviorType":"test.Recorder","x":1,"y":2,"inputCount":2,"outputCount":1}]}}})";
  packagePng(10);
  packagePng(11);
  pkg.addAnswer("behavior", 10, "for_entity_class", behaviour);
  pkg.addAnswer("behavior", 11, "for_entity_class", behaviour);
  auto assetsFirst = make(R"({"id":10,"name":"A","behaviors_count":2})");
  auto behavioursFirst = make(R"({"id":11,"name":"B","behaviors_count":2})");

  assetsFirst->loadAssets();
  // The picture is in, but the behaviours are still outstanding, so nothing is announced yet.
  EXPECT_EQ(completes, 0);
  assetsFirst->loadBehaviors();
  EXPECT_EQ(completes, 1);

  behavioursFirst->loadBehaviors();
  // Still the one from the first class; the second now waits for its picture.
  EXPECT_EQ(completes, 1);
  behavioursFirst->loadAssets();
  EXPECT_EQ(completes, 2);
  ASSERT_TRUE(behavioursFirst->behaviorComponent);
  // The component takes its id from the reply's record, 3, not from the class, 11.
  EXPECT_EQ(behavioursFirst->behaviorComponent->id, 3);
  EXPECT_EQ(behavioursFirst->behaviorComponent->nodes.size(), 1u);
  EXPECT_TRUE(trace.contains("loaded behavior for [[EntityClass] B id:11 layer:0]:"));

  // A handler called again after completion announces nothing more.
  behavioursFirst->checkLoadStatus();
  EXPECT_EQ(completes, 2);
}

TEST_F(ClassLoadingTest, NullOrFailedRepliesStillSettleTheClass) {
  packagePng(12);
  // The reply succeeds but holds the JSON value null, which has to settle the fetch just as a real
  // behaviour would.
  pkg.addAnswer("behavior", 12, "for_entity_class", "null");
  auto nullReply = make(R"({"id":12,"behaviors_count":1})");
  nullReply->loadAssets();
  nullReply->loadBehaviors();
  EXPECT_TRUE(trace.contains("Error: loaded null behavior"));
  EXPECT_EQ(completes, 1);

  // Failures, as the client reports them, settle each fetch; a failed animation fetch skips the PNG.
  auto failing = make(R"({"id":13,"behaviors_count":1,"assets_count":2})");
  server::RESTClientEvent failure(server::RESTClientEvent::FAILURE, false, false, Dynamic::record({{"msg", "down"}}));
  // The failure handlers are called directly, without starting a fetch, so the loading flags are
  // cleared first to stand at the beginning of a cycle.
  failing->loadInfo = {};
  failing->animationLoadFailure(failure);
  // The count is still that of the class above: after the animation failure, the behaviours remain
  // open.
  EXPECT_EQ(completes, 1);
  failing->behaviorLoadFailed(failure);
  EXPECT_EQ(completes, 2);
  EXPECT_TRUE(trace.contains("Error: unable to load animations for [13]"));
  EXPECT_TRUE(trace.contains("Error: unable to load behaviors for [13]"));
  EXPECT_FALSE(trace.contains("id:13 layer:"));  // no PNG load
}

TEST_F(ClassLoadingTest, VersionCheckComparesTheStoredVersion) {
  struct Case {
    const char* reply;
    bool needsUpdate;
  };
  std::int32_t id = 20;
  // The stored version is 7: an equal reply needs no update, 8 does, and a reply that is no number
  // counts as out of date too.
  for (const Case& c : {Case{"7", false}, Case{"8", true}, Case{R"({"msg":"x"})", true}}) {
    pkg.addAnswer("entity_class", id, "version", c.reply);
    auto cls = make(R"({"id":)" + std::to_string(id) + R"(,"version":7})");
    // Collecting the answers in a list also shows that the event came exactly once.
    std::vector<bool> seen;
    cls->addEventListener(events::VersionCheckEvent::VERSION_CHECK_COMPLETE, Listener([&](Event& e) {
                            seen.push_back(static_cast<events::VersionCheckEvent&>(e).needsUpdate);
                          }));
    cls->checkVersion();
    EXPECT_EQ(seen, std::vector<bool>{c.needsUpdate}) << c.reply;
    EXPECT_FALSE(cls->versionRestClient);
    // A new id per row keeps the packaged answers apart.
    ++id;
  }
}

TEST_F(ClassLoadingTest, ReloadReadsTheFreshRecordAndAlwaysCompletes) {
  // The fresh record is wrapped in an "entity_class" member, and its "layer" ends up as the game
  // layer.
  pkg.addAnswer("entity_class", 30, "fetch", R"({"entity_class":{"id":30,"name":"Fresh","version":9,"layer":4}})");
  auto cls = make(R"({"id":30,"name":"Stale","version":8})");
  cls->reload();
  EXPECT_EQ(cls->get_name(), "Fresh");
  EXPECT_EQ(cls->version, 9);
  EXPECT_EQ(cls->get_gameLayer(), 4);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(cls->reloadRestClient);

  server::RESTClientEvent failure(server::RESTClientEvent::FAILURE, false, false, Dynamic::record({{"msg", "down"}}));
  // A failed reload still announces "complete", so a waiting listener is released, and the class
  // keeps the values it had.
  cls->onReloadFail(failure);
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(cls->get_name(), "Fresh");
  EXPECT_TRUE(trace.contains("ERROR! Unable to reload stale entity class!!"));
}

}  // namespace class_loading_test
