#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/RunState.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "support/TestServer.hpp"
#include "widgets/AssetLoader.hpp"

namespace asset_loader_test {
using namespace platform;
using util::AssetLoader;

std::string pngBytes(std::uint32_t colour) {
  display::BitmapData picture(3, 2, true, colour);
  const auto bytes = picture.encode(geom::Rectangle(0, 0, 3, 2));
  return std::string(bytes.begin(), bytes.end());
}

// Counts what a loader sends.
struct Watch {
  int completes = 0;
  int failures = 0;
  explicit Watch(AssetLoader& loader) {
    loader.addEventListener(AssetLoader::LOAD_COMPLETE, events::Listener([this](events::Event&) { ++completes; }));
    loader.addEventListener(AssetLoader::LOAD_FAIL, events::Listener([this](events::Event&) { ++failures; }));
  }
};

// A packaged asset library of images, in a temporary folder.
class PackagedImages {
 public:
  PackagedImages() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mobra-loader-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~PackagedImages() {
    assets::Assets::reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  void add(const std::string& id, const std::string& bytes) {
    const auto path = std::filesystem::path(root_) / id;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    if (!entries_.empty()) entries_ += ",";
    entries_ += R"({"id":")" + id + R"(","path":")" + id + R"(","type":"IMAGE"})";
  }
  bool install() {
    std::filesystem::create_directories(std::filesystem::path(root_) / "manifest");
    std::ofstream(std::filesystem::path(root_) / "manifest/default.json") << R"({"assets":[)" + entries_ + "]}";
    return assets::Assets::init(root_);
  }

 private:
  std::string root_;
  std::string entries_;
};

class AssetLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/a.png", [](const nettest::Request&) { return nettest::Response{200, pngBytes(0xFF00FF00), {}}; });
    server.route("/b.png", [](const nettest::Request&) { return nettest::Response{200, pngBytes(0xFF0000FF), {}}; });
  }

  std::shared_ptr<AssetLoader> make() { return std::make_shared<AssetLoader>(server.url("")); }

  static bool pump(const std::function<bool()>& done) { return nettest::pumpUntil(done); }

  nettest::TestServer server;
};

TEST_F(AssetLoaderTest, PackagedImageIsTakenAtOnceAndCompletesInsideLoad) {
  PackagedImages package;
  package.add(AssetLoader::packagedId("/a.png"), pngBytes(0xFF112233));
  package.add(AssetLoader::packagedId("./b.png"), pngBytes(0xFF445566));  // "local" puts "." first
  ASSERT_TRUE(package.install());
  EXPECT_EQ(AssetLoader::packagedId("/a.png"), "assets/" + system::md5Hex(std::string("/a.png")) + ".png");
  RunState::bundled = true;

  auto loader = make();
  Watch watch(*loader);
  loader->enqueue("/a.png", "a", true);
  loader->local = true;
  loader->enqueue("/b.png", "b");
  // There before load, shared with the asset library, and kept out of the process-wide caches.
  ASSERT_TRUE(loader->hasBitmapData("a"));
  EXPECT_EQ(loader->getBitmapData("a"), assets::Assets::getBitmapData(AssetLoader::packagedId("/a.png")));
  EXPECT_EQ(loader->getBitmapData("b")->getPixel32(0, 0), 0xFF445566u);
  EXPECT_TRUE(AssetLoader::cachedUrls.empty());
  EXPECT_TRUE(AssetLoader::waitingLoaders.empty());

  loader->load();
  EXPECT_EQ(watch.completes, 1);
  EXPECT_TRUE(loader->complete);
  EXPECT_EQ(loader->pendingRequests, 0);

  // Online only: the same image comes from the network.
  auto online = make();
  online->alwaysOnline = true;
  Watch onlineWatch(*online);
  online->enqueue("/a.png", "a");
  online->load();
  EXPECT_EQ(onlineWatch.completes, 0);
  ASSERT_TRUE(pump([&] { return onlineWatch.completes > 0; }));
  EXPECT_EQ(server.count("/a.png"), 1);
  EXPECT_EQ(online->getBitmapData("a")->getPixel32(0, 0), 0xFF00FF00u);
}

TEST_F(AssetLoaderTest, CacheFlaggedUrlIsFetchedOnceForEveryLoader) {
  auto first = make();
  auto second = make();
  Watch firstWatch(*first), secondWatch(*second);
  first->enqueue("/a.png", "first", true);
  second->enqueue("/a.png", "second", true);  // waits for the first loader's fetch
  second->enqueue("/b.png", "own");           // and has a request of its own
  EXPECT_EQ(second->get_pendingNotifications(), 1);

  bool bothThereAtCompletion = false;
  second->addEventListener(AssetLoader::LOAD_COMPLETE, events::Listener([&](events::Event&) {
                             bothThereAtCompletion = second->hasBitmapData("own") &&
                                                     AssetLoader::cachedAssets.count("first") == 1;
                           }));
  first->load();
  second->load();
  ASSERT_TRUE(pump([&] { return firstWatch.completes > 0 && secondWatch.completes > 0; }));
  EXPECT_EQ(secondWatch.completes, 1);
  EXPECT_TRUE(bothThereAtCompletion);
  EXPECT_EQ(server.count("/a.png"), 1);
  EXPECT_EQ(second->get_pendingNotifications(), 0);
  EXPECT_TRUE(AssetLoader::waitingLoaders.empty());

  // The waiter finds the image under the fetching request's tag, the very same object.
  EXPECT_FALSE(second->hasBitmapData("first"));
  EXPECT_EQ(second->getBitmapData("first"), first->getBitmapData("first"));
  EXPECT_EQ(first->getBitmapData("first")->getPixel32(0, 0), 0xFF00FF00u);

  // Fetched once: a later cache-flagged loader queues nothing and completes inside load; one without
  // the flag is dropped when its queue starts, so its own tag finds nothing.
  auto later = make();
  Watch laterWatch(*later);
  later->enqueue("/a.png", "later", true);
  later->enqueue("/a.png", "plain");
  later->load();
  EXPECT_EQ(laterWatch.completes, 1);
  EXPECT_EQ(later->getBitmapData("first"), first->getBitmapData("first"));
  system::TraceCapture trace;
  EXPECT_EQ(later->getBitmapData("plain")->get_width(), 32);
  EXPECT_TRUE(trace.contains("null bitmap found for tag:plain"));
  EXPECT_EQ(server.count("/a.png"), 1);
}

TEST_F(AssetLoaderTest, UncachedUrlIsRequestedByEveryLoader) {
  auto one = make(), two = make();
  Watch w1(*one), w2(*two);
  one->enqueue("/a.png", "x");
  two->enqueue("/a.png", "x");
  one->load();
  two->load();
  ASSERT_TRUE(pump([&] { return w1.completes > 0 && w2.completes > 0; }));
  EXPECT_EQ(server.count("/a.png"), 2);
  EXPECT_TRUE(one->hasBitmapData("x"));
  EXPECT_NE(one->getBitmapData("x"), two->getBitmapData("x"));
  EXPECT_TRUE(AssetLoader::cachedAssets.empty());
}

TEST_F(AssetLoaderTest, RequestUrlSuffixes) {
  struct Case {
    bool stamp;
    int version;
    const char* expected;  // the start of the request target
  };
  const Case cases[] = {{false, 0, "/a.png"}, {false, 7, "/a.png?v=7"}, {true, 7, "/a.png?stamp="}};
  for (const auto& c : cases) {
    auto loader = std::make_shared<AssetLoader>(server.url(""), c.stamp);
    loader->assetVersion = c.version;
    Watch watch(*loader);
    loader->enqueue("/a.png", "t");
    loader->load();
    ASSERT_TRUE(pump([&] { return watch.completes > 0; }));
    const std::string target = server.requests().back().target;
    SCOPED_TRACE(target);
    EXPECT_EQ(target.rfind(c.expected, 0), 0u);
    if (c.stamp) {
      const std::string digits = target.substr(std::string(c.expected).size());
      EXPECT_FALSE(digits.empty());
      EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    } else {
      EXPECT_EQ(target, c.expected);
    }
  }
}

// A missing image, a picture in another format and a damaged PNG all fail the same way: one retry,
// then the red placeholder, and the loaders waiting for the URL are told instead of left waiting.
TEST_F(AssetLoaderTest, FailingTagIsRetriedOnceThenGetsThePlaceholderAndWaitersComplete) {
  const std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF;";
  const std::string cutPng = pngBytes(0xFF00FF00).substr(0, 20);
  struct Case {
    const char* path;
    int status;
    std::string body;
  };
  const Case cases[] = {{"/missing.png", 404, "gone"}, {"/other.png", 200, gif}, {"/cut.png", 200, cutPng}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server.route(c.path, [c](const nettest::Request&) { return nettest::Response{c.status, c.body, {}}; });
    system::TraceCapture trace;
    auto fetcher = make();
    auto waiter = make();
    Watch fetchWatch(*fetcher), waitWatch(*waiter);
    const std::string tag = std::string("tag") + c.path;
    fetcher->enqueue(c.path, tag, true);
    waiter->enqueue(c.path, "w", true);
    fetcher->load();
    waiter->load();
    ASSERT_TRUE(pump([&] { return fetchWatch.completes > 0 && waitWatch.completes > 0; }));

    EXPECT_EQ(server.count(c.path), 2);  // the first try and one retry
    EXPECT_EQ(fetchWatch.failures, 2);
    EXPECT_EQ(fetchWatch.completes, 1);
    EXPECT_EQ(waitWatch.failures, 1);
    EXPECT_EQ(waitWatch.completes, 1);
    EXPECT_EQ(waiter->get_pendingNotifications(), 0);
    EXPECT_TRUE(AssetLoader::waitingLoaders.empty());
    EXPECT_TRUE(trace.contains("failed to load asset:[IOErrorEvent type=\"ioError\""));
    EXPECT_TRUE(trace.contains("retry:" + tag));
    EXPECT_TRUE(trace.contains("ASSET FAIL - playonly:false embedded:false"));

    for (const auto& picture : {fetcher->getBitmapData(tag), waiter->getBitmapData(tag)}) {
      ASSERT_EQ(picture->get_width(), 32);
      ASSERT_EQ(picture->get_height(), 32);
      EXPECT_EQ(picture->getPixel32(0, 0), 0xFFFF0000u);
      EXPECT_EQ(picture->getPixel32(31, 31), 0xFFFF0000u);
    }
    EXPECT_TRUE(trace.contains("null bitmap found for tag:" + tag));
  }
}

TEST_F(AssetLoaderTest, TagThatFailedOnceIsNeverRetriedAgainAndAlertIsDelayed) {
  server.route("/missing.png", [](const nettest::Request&) { return nettest::Response{404, "gone", {}}; });
  // The alert's deadline is taken from the clock when the load fails: that is the clock the test drives.
  system::Clock::setManual(true);
  system::TraceCapture trace;
  AssetLoader::failures["icon"] = true;  // failed before, in some other loader
  // The alert's delay counts from the failure: a stopped clock makes it count from a known time.
  system::Clock::setManual(true);
  auto loader = make();
  Watch watch(*loader);
  loader->enqueue("/missing.png", "icon");
  loader->load();
  ASSERT_TRUE(pump([&] { return watch.completes > 0; }));
  EXPECT_EQ(server.count("/missing.png"), 1);
  EXPECT_FALSE(trace.contains("retry:"));
  EXPECT_TRUE(trace.contains("ASSET FAIL - playonly:false embedded:false"));

  // The alert comes five seconds later; with no stage it is traced.
  system::Clock::advance(4999);
  app::TimerQueue::instance().runDue();
  EXPECT_FALSE(trace.contains("Game art did not load correctly"));
  system::Clock::advance(1);
  app::TimerQueue::instance().runDue();
  EXPECT_TRUE(trace.contains("Game art did not load correctly"));

  // Play-only mode, an embedded page or suppressError keep the alert away.
  struct Quiet {
    bool playOnly, embedded, suppress;
  };
  for (const Quiet q : {Quiet{true, false, false}, Quiet{false, true, false}, Quiet{false, false, true}}) {
    trace.clear();
    RunState::playOnly = q.playOnly;
    RunState::embedded = q.embedded;
    auto quiet = make();
    quiet->suppressError = q.suppress;
    Watch quietWatch(*quiet);
    quiet->enqueue("/missing.png", "icon");
    quiet->load();
    ASSERT_TRUE(pump([&] { return quietWatch.completes > 0; }));
    EXPECT_EQ(quietWatch.failures, 1);
    EXPECT_FALSE(trace.contains("ASSET FAIL"));
    EXPECT_TRUE(app::TimerQueue::instance().empty());
  }
}

TEST_F(AssetLoaderTest, CompletionAfterCleanupStillFeedsTheCacheAndWaiters) {
  auto fetcher = make();
  auto waiter = make();
  Watch fetchWatch(*fetcher), waitWatch(*waiter);
  fetcher->enqueue("/a.png", "shared", true);
  waiter->enqueue("/a.png", "w", true);
  fetcher->load();
  fetcher->cleanup();
  waiter->load();
  ASSERT_TRUE(pump([&] { return waitWatch.completes > 0; }));
  EXPECT_EQ(fetchWatch.completes, 0);  // no queue: no completion
  EXPECT_EQ(waiter->getBitmapData("shared"), AssetLoader::cachedAssets.at("shared"));
  EXPECT_FALSE(fetcher->hasBitmapData("shared"));
}

// A widget may drop its loader, or clean it up, before the shared fetch it started is done: the
// loaders waiting for that URL still get the picture, and the URL is not left waited on for ever.
TEST_F(AssetLoaderTest, FetchOutlivesTheLoaderThatStartedIt) {
  enum class Drop { InFlight, CleanedBeforeLoad, NeverLoaded };
  for (const Drop drop : {Drop::InFlight, Drop::CleanedBeforeLoad, Drop::NeverLoaded}) {
    SCOPED_TRACE(static_cast<int>(drop));
    AssetLoader::resetStatics();
    const int before = server.count("/a.png");
    auto fetcher = make();
    auto waiter = make();
    Watch waitWatch(*waiter);
    fetcher->enqueue("/a.png", "atlas", true);
    waiter->enqueue("/a.png", "w", true);
    waiter->load();
    if (drop == Drop::InFlight) fetcher->load();
    if (drop == Drop::CleanedBeforeLoad) fetcher->cleanup();
    fetcher.reset();
    ASSERT_TRUE(pump([&] { return waitWatch.completes > 0; }));
    EXPECT_EQ(waitWatch.failures, 0);
    EXPECT_EQ(waiter->getBitmapData("atlas")->getPixel32(0, 0), 0xFF00FF00u);
    EXPECT_EQ(server.count("/a.png"), before + 1);
    EXPECT_TRUE(AssetLoader::waitingLoaders.empty());
  }

  // Nobody waits when the fetcher goes, or it is asked after cleanup: a later loader fetches for itself.
  AssetLoader::resetStatics();
  auto gone = make();
  gone->enqueue("/b.png", "b", true);
  gone.reset();
  auto cleaned = make();
  cleaned->cleanup();
  cleaned->enqueue("/b.png", "b2", true);
  auto later = make();
  Watch laterWatch(*later);
  later->enqueue("/b.png", "b3", true);
  EXPECT_EQ(later->get_pendingNotifications(), 0);
  later->load();
  ASSERT_TRUE(pump([&] { return laterWatch.completes > 0; }));
  EXPECT_EQ(later->getBitmapData("b3")->getPixel32(0, 0), 0xFF0000FFu);
}

// The retry asks for the very URL that failed, "." of `local` included, not one with a second ".".
TEST_F(AssetLoaderTest, RetryOfALocalUrlAsksForTheSameUrl) {
  auto tries = std::make_shared<std::atomic<int>>(0);
  server.route("/dir./a.png", [tries](const nettest::Request&) {
    return ++*tries == 1 ? nettest::Response{404, "not yet", {}} : nettest::Response{200, pngBytes(0xFF00FF00), {}};
  });
  auto loader = std::make_shared<AssetLoader>(server.url("/dir"));
  loader->local = true;
  Watch watch(*loader);
  loader->enqueue("/a.png", "a");
  loader->load();
  ASSERT_TRUE(pump([&] { return watch.completes > 0; }));
  EXPECT_EQ(server.count("/dir./a.png"), 2);
  EXPECT_EQ(watch.failures, 1);
  EXPECT_EQ(loader->getBitmapData("a")->getPixel32(0, 0), 0xFF00FF00u);
}

TEST_F(AssetLoaderTest, NoUrlQueuesNothing) {
  auto loader = make();
  Watch watch(*loader);
  loader->enqueue(std::nullopt, "t");
  loader->load();
  EXPECT_EQ(watch.completes, 1);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace asset_loader_test
