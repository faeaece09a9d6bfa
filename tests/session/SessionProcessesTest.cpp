// Sessions across processes: the hub on 127.0.0.1 and headless client processes (the real start-up, a socket
// page), stepped by the hub so every run is the same. Every wait is bounded; without the client program the
// tests are skipped, never hung.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "support/ChildProcess.hpp"
#include "support/GameCopy.hpp"
#include "support/SocketHub.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Dynamic;

const std::string kLauncher = std::string(MOBRA_BUILD_DIR) + "/session-launcher";
constexpr int kFrameRate = 60;

// The hub and its client processes, all on one game folder.
class Session {
 public:
  explicit Session(fs::path game) : game_(std::move(game)) {
    dir_ = fs::temp_directory_path() / ("session-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~Session() {
    for (std::size_t i = 0; i < clients_.size(); ++i)
      if (hub.live(i)) hub.quit(i);
    clients_.clear();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Starts `count` more clients and waits until they are all with the hub, in start order.
  bool start(int count) {
    for (int i = 0; i < count; ++i) {
      const std::size_t n = clients_.size();
      clients_.push_back(std::make_unique<proctest::ChildProcess>(
          kLauncher,
          std::vector<std::string>{"--hub", std::to_string(hub.port()), "--game", game_.string(), "--run",
                                   (dir_ / ("run" + std::to_string(n))).string()},
          (dir_ / ("client" + std::to_string(n) + ".log")).string(),
          std::vector<std::string>{"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"}));
      // One at a time, so that the hub's order is the start order.
      if (!hub.accept(n + 1, 60000)) return false;
    }
    return true;
  }

  Dynamic status(std::size_t client) {
    const auto s = hub.status(client);
    return s ? *s : Dynamic();
  }
  // Steps until `done` holds (checked every 10 frames) or `frames` have run; whether it held.
  template <class Done>
  bool stepUntil(int frames, Done done) {
    for (int f = 0; f < frames; f += 10) {
      if (done()) return true;
      if (!hub.step(10)) return false;
    }
    return done();
  }
  std::optional<int> waitExit(std::size_t client, int ms) { return clients_.at(client)->wait(ms); }
  std::string log(std::size_t client) const { return gamecopy::readFile(clients_.at(client)->log()); }

  hubtest::SocketHub hub;

 private:
  fs::path game_;
  fs::path dir_;
  std::vector<std::unique_ptr<proctest::ChildProcess>> clients_;
};

class SessionProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kLauncher)) GTEST_SKIP() << kLauncher << " is not built (target session-launcher)";
    if (!fs::exists(fs::path(MOBRA_BUILD_DIR) / "manifest/default.json"))
      GTEST_SKIP() << "the packaged game is not built (target game_assets)";
  }
};

TEST_F(SessionProcesses, ClientsStartUpReachTheHubAndRunTheirFramesInTurn) {
  Session session(MOBRA_BUILD_DIR);
  ASSERT_TRUE(session.start(2)) << session.log(0);
  const Dynamic a = session.status(0), b = session.status(1);
  ASSERT_TRUE(a.isObject()) << session.log(0);
  ASSERT_TRUE(b.isObject()) << session.log(1);
  EXPECT_NE(a.field("level").toInt(), 0);
  EXPECT_GT(a.field("entities").length(), 0u);

  // Stepped, each client runs exactly the frames it is told to.
  ASSERT_TRUE(session.hub.step(30));
  EXPECT_EQ(session.status(0).field("frame").toInt() - a.field("frame").toInt(),
            session.status(1).field("frame").toInt() - b.field("frame").toInt());
  EXPECT_GT(session.status(0).field("frame").toInt(), a.field("frame").toInt());

  // A client told to quit ends cleanly; the others go on.
  session.hub.quit(0);
  EXPECT_EQ(session.waitExit(0, 10000), 0) << session.log(0);
  EXPECT_TRUE(session.hub.step(5));
  EXPECT_TRUE(session.status(1).isObject());
}

}  // namespace
