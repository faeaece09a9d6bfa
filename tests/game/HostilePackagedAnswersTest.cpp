// The shipped game with packaged answers taken away and many classes asking for them, started through the real
// start-up: a missing answer is asked of the network once per address in a run, and the game plays on. The
// game's web services are a local server that serves the packaged answers left, so every request is counted.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <filesystem>
#include <fstream>
#include <map>

#include "game/SampleGameSupport.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/Network.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "support/GameCopy.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/GameServer.hpp"

namespace hostile_packaged_answers_test {

using namespace shelltest;
using platform::Dynamic;
namespace fs = std::filesystem;

constexpr const char* kRecord = "assets/875fd6da5c769bbfd827ead317fed7a5.json";
constexpr std::int32_t kCoin = 3108;
constexpr int kCopies = 300;

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

int countHolding(const platform::system::TraceCapture& cap, const std::string& fragment) {
  int n = 0;
  for (const auto& message : cap.messages()) n += message.find(fragment) != std::string::npos;
  return n;
}

struct Case {
  const char* name;
  std::vector<std::string> removed;  // controller/action of the coin's answers taken away
};

class HostilePackagedAnswers : public GameCopyShell {
 protected:
  HostilePackagedAnswers() : GameCopyShell("hostile-answers-") {}
  // Frames until `done` holds, on the clock: the answers come from another thread.
  bool runWhileWaiting(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app_->stepFrame();
      platform::net::waitForEvents(2);
    }
    return true;
  }

};

// The coin's class record copied `copies` times into the game record: each copy loads as a class of its own,
// and asks for the same answers.
void copyCoin(const fs::path& dir, int copies) {
  auto parsed = platform::dynamic::Json::parse(gamecopy::readFile(dir / kRecord));
  ASSERT_TRUE(parsed);
  Dynamic classes = parsed->field("game").field("entity_classes");
  Dynamic coin;
  for (std::size_t i = 0; i < classes.length(); ++i)
    if (classes.at(i).field("id").toInt() == kCoin) coin = classes.at(i);
  ASSERT_TRUE(coin.isObject());
  for (int i = 0; i < copies; ++i) classes.asList()->push_back(coin);
  writeFile(dir / kRecord, platform::dynamic::Json::stringify(*parsed));
}

TEST_F(HostilePackagedAnswers, AMissingAnswerIsAskedOncePerAddress) {
  const std::vector<Case> cases{
      {"the coin's animations", {"asset_image/animations_for_entity_class"}},
      {"the coin's behaviour", {"behavior/for_entity_class"}},
      {"both", {"asset_image/animations_for_entity_class", "behavior/for_entity_class"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restartStatics();
    gamecopy::copyPackagedGame(dir_);
    nettest::GameServer server(dir_.string());
    // The packaged run's services are the local server's: no packaged answer matches its addresses, so each
    // is asked of it, and it answers from the packaged files left.
    const fs::path config = dir_ / "assets/config/config.txt";
    std::string text = gamecopy::readFile(config);
    const std::string base = server.gameServicesURL();
    ASSERT_NE(text.find(base), std::string::npos);
    text.replace(text.find(base), base.size(), server.servicesURL());
    writeFile(config, text);
    copyCoin(dir_, kCopies);
    std::vector<std::string> removedUrls;
    for (const auto& path : c.removed) {
      const std::string url = base + "/" + path + "/" + std::to_string(kCoin) + "?auth_token=null";
      ASSERT_TRUE(fs::remove(dir_ / ("assets/" + platform::system::md5Hex(url) + ".json"))) << url;
      removedUrls.push_back(url);
    }

    platform::system::TraceCapture cap;
    auto& app = startApp();
    platform::assets::Assets::init(dir_.string());
    Main::launch(app.stage());
    auto world = game::World::get_instance();
    ASSERT_TRUE(runWhileWaiting([&] {
      return world->get_level() && world->get_level()->get_loaded() && world->get_level()->get_name() == "Meadow";
    }));

    std::map<std::string, int> asks;
    for (const auto& url : server.gameUrls()) ++asks[url];
    for (const auto& [url, n] : asks) EXPECT_EQ(n, 1) << url;
    for (const auto& url : removedUrls) {
      EXPECT_EQ(asks[url], 1) << url;
      const std::string key = platform::system::md5Hex(server.servicesURL() + url.substr(base.size()));
      EXPECT_EQ(countHolding(cap, "REST CACHE MISS:" + key), 1) << url;
    }
    EXPECT_EQ(countHolding(cap, "later asks for it this run fail at once"), static_cast<int>(removedUrls.size()));

    // A later ask for a failed address is answered at once, as the first was, without the network.
    const std::string& path = c.removed.front();
    auto client = std::make_shared<server::RESTClient>(path.substr(0, path.find('/')), kCoin);
    std::vector<std::string> results;
    client->addEventListener(server::RESTClientEvent::SUCCESS,
                             platform::events::Listener([&](platform::events::Event& e) { results.push_back(e.get_type()); }));
    client->addEventListener(server::RESTClientEvent::FAILURE, platform::events::Listener([&](platform::events::Event& e) {
                               results.push_back(e.get_type() + " " +
                                                 static_cast<server::RESTClientEvent&>(e).response.field("msg").toText());
                             }));
    client->invoke(path.substr(path.find('/') + 1));
    EXPECT_EQ(results, std::vector<std::string>{"RESTClientFailure IO Error"});
    client->cleanup();

    // The game plays on.
    const std::int32_t frame = game::World::frame;
    EXPECT_TRUE(runWhileWaiting([&] { return game::World::frame >= frame + 30; }));
    EXPECT_EQ(server.gameUrls().size(), [&] {
      std::size_t n = 0;
      for (const auto& [url, count] : asks) n += static_cast<std::size_t>(count);
      return n;
    }()) << "asked again after the load";
    app_.reset();
  }
}

// Clients asking for one missing answer while the first request is on the wire: they wait for it, also when
// the client that sent it is cleaned up or dropped before the reply; a failure is kept, a success is not.
class PackagedMisses : public servertest::WebClientTest {};

TEST_F(PackagedMisses, ClientsAskingTogetherShareOneRequest) {
  enum class First { Kept, Cleaned, Dropped };
  struct Ask {
    const char* name;
    First first;
    int status;
    const char* expected;  // the result each waiting client gets
  };
  const Ask cases[] = {
      {"failure, first kept", First::Kept, 500, "RESTClientFailure"},
      {"failure, first cleaned up", First::Cleaned, 500, "RESTClientFailure"},
      {"failure, first dropped", First::Dropped, 500, "RESTClientFailure"},
      {"success, first cleaned up", First::Cleaned, 200, "RESTClientSuccess"},
  };
  for (const Ask& c : cases) {
    SCOPED_TRACE(c.name);
    platform::system::Resets::runAll();
    RunState::bundled = true;
    nettest::TestServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.route("/api/game/fetch/3", [&](const nettest::Request&) {
      released.wait();
      return nettest::Response{c.status, R"({"id":3})", {}, false};
    });
    configure(server.url("/api"));

    auto first = std::make_shared<server::RESTClient>("game", 3);
    servertest::Results firstResults;
    firstResults.attach(*first);
    first->invoke("fetch");
    ASSERT_TRUE(server.waitForCount("/api/game/fetch/3", 1));
    std::vector<std::shared_ptr<server::RESTClient>> waiting;
    std::vector<servertest::Results> results(3);
    for (auto& r : results) {
      waiting.push_back(std::make_shared<server::RESTClient>("game", 3));
      r.attach(*waiting.back());
      waiting.back()->invoke("fetch");
    }
    if (c.first == First::Cleaned) first->cleanup();
    if (c.first == First::Dropped) first.reset();
    release.set_value();
    ASSERT_TRUE(nettest::pumpUntil([&] { return results.back().size() > 0; }));
    ASSERT_TRUE(nettest::drain(server));
    for (const auto& r : results) EXPECT_EQ(r.types, std::vector<std::string>{c.expected});
    EXPECT_EQ(firstResults.size(), c.first == First::Kept ? 1u : 0u);
    EXPECT_EQ(server.count("/api/game/fetch/3"), 1);

    // Later: a failure is answered at once, a success is asked again.
    servertest::Results later;
    auto again = std::make_shared<server::RESTClient>("game", 3);
    later.attach(*again);
    again->invoke("fetch");
    if (c.status == 200) {
      EXPECT_EQ(later.size(), 0u);
      EXPECT_TRUE(nettest::pumpUntil([&] { return later.size() > 0; }));
      EXPECT_EQ(server.count("/api/game/fetch/3"), 2);
    } else {
      EXPECT_EQ(later.types, std::vector<std::string>{"RESTClientFailure"});
      EXPECT_EQ(server.count("/api/game/fetch/3"), 1);
    }
  }
}

}  // namespace hostile_packaged_answers_test
