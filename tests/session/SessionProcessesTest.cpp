// Sessions across processes: the hub on 127.0.0.1 and headless client processes (the real start-up, a socket
// page), stepped by the hub so every run is the same. Every wait is bounded; without the client program the
// tests are skipped, never hung.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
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
    // A failed run keeps the clients' output for a look afterwards.
    if (::testing::Test::HasFailure()) {
      const fs::path kept = fs::path(MOBRA_BUILD_DIR) / "test-results" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
      fs::remove_all(kept, ignored);
      fs::create_directories(kept, ignored);
      for (const auto& entry : fs::directory_iterator(dir_, ignored))
        if (entry.path().extension() == ".log") fs::copy_file(entry.path(), kept / entry.path().filename(), ignored);
      std::cout << "client output kept in " << kept.string() << std::endl;
    }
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

struct Seen {
  std::int32_t id = 0;
  std::string cls;
  double x = 0, y = 0;
  bool mine = false;
};

std::vector<Seen> entitiesOf(const Dynamic& status) {
  std::vector<Seen> out;
  const Dynamic list = status.field("entities");
  for (std::size_t i = 0; i < list.length(); ++i) {
    const Dynamic e = list.at(i);
    out.push_back({e.field("id").toInt(), e.field("class").toText(), e.field("x").asFloat(), e.field("y").asFloat(),
                   e.field("mine").asBool()});
  }
  return out;
}
std::optional<Seen> entityById(const Dynamic& status, std::int32_t id) {
  for (const Seen& e : entitiesOf(status))
    if (e.id == id) return e;
  return std::nullopt;
}
// The local entity that stands, in this client, for entity `remote` of `peer`.
std::optional<std::int32_t> localFor(const Dynamic& status, const std::string& peer, std::int32_t remote) {
  const Dynamic pairs = status.field("netIds").field(peer);
  for (std::size_t i = 0; i < pairs.length(); ++i)
    if (pairs.at(i).at(0).toInt() == remote) return pairs.at(i).at(1).toInt();
  return std::nullopt;
}
// The heart's score (its Shared block in the session game); none before anything was scored.
constexpr const char* kScoreBlock = "5E55C0DE5C0E0001";
constexpr std::int32_t kHeart = 81500;
std::optional<std::int32_t> scoreIn(const Dynamic& status) {
  const Dynamic pairs = status.field("shared").field(kScoreBlock);
  for (std::size_t i = 0; i < pairs.length(); ++i)
    if (pairs.at(i).at(0).toInt() == kHeart) return pairs.at(i).at(1).toInt();
  return std::nullopt;
}
// The game's "coins" Global: the coins counted in that client; none before the first.
std::optional<double> coinsIn(const Dynamic& status) {
  const Dynamic value = status.field("globals").field("coins:Number");
  return value.isNull() ? std::nullopt : std::optional<double>(value.toNumber());
}
std::optional<Seen> ownPlayer(const Dynamic& status) {
  for (const Seen& e : entitiesOf(status))
    if (e.cls == "Player" && e.mine) return e;
  return std::nullopt;
}

// The session tests' game (tests/fixtures/session/make_game.py): each client's Player is its pawn, the crates
// are shared, and F fires a pawn Shot that a Destroyer removes after a second. Empty when it cannot be made.
fs::path sessionGame() {
  static const fs::path dir = fs::temp_directory_path() / ("session-game-" + std::to_string(::getpid()));
  static const struct Removal {
    ~Removal() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
      fs::remove(dir.string() + ".log", ignored);
    }
  } removal;
  static bool made = false;
  if (!made) {
    proctest::ChildProcess maker("/usr/bin/python3",
                                 {std::string(MOBRA_FIXTURES) + "/session/make_game.py", MOBRA_BUILD_DIR, dir.string()},
                                 dir.string() + ".log");
    made = maker.wait(60000) == 0;
  }
  return made ? dir : fs::path();
}

class SessionProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kLauncher)) GTEST_SKIP() << kLauncher << " is not built (target session-launcher)";
    if (!fs::exists(fs::path(MOBRA_BUILD_DIR) / "manifest/default.json"))
      GTEST_SKIP() << "the packaged game is not built (target game_assets)";
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is missing: no game for the session";
    game = sessionGame();
    ASSERT_FALSE(game.empty()) << "the session game could not be made";
  }
  fs::path game;
};

TEST_F(SessionProcesses, ClientsStartUpReachTheHubAndRunTheirFramesInTurn) {
  Session session(game);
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

  // The game's own cast: F fires a shot beside the player, which flies right and is gone after a second.
  const auto shots = [&](std::size_t client) {
    std::vector<Seen> out;
    for (const Seen& e : entitiesOf(session.status(client)))
      if (e.cls == "Shot") out.push_back(e);
    return out;
  };
  session.hub.key(0, "F", true);
  ASSERT_TRUE(session.hub.step(2));
  session.hub.key(0, "F", false);
  ASSERT_TRUE(session.hub.step(10));
  const auto fired = shots(0);
  ASSERT_EQ(fired.size(), 1u) << session.log(0);
  const auto player = ownPlayer(session.status(0));  // not the copy of client 1's, which starts a cell away
  ASSERT_TRUE(player);
  EXPECT_GT(fired[0].x, player->x);
  EXPECT_TRUE(session.stepUntil(2 * kFrameRate, [&] { return shots(0).empty(); }));

  // A client told to quit ends cleanly; the others go on.
  session.hub.quit(0);
  EXPECT_EQ(session.waitExit(0, 10000), 0) << session.log(0);
  EXPECT_TRUE(session.hub.step(5));
  EXPECT_TRUE(session.status(1).isObject());
}

TEST_F(SessionProcesses, PlayersStartOnCellsOfTheirOwnStayPutWithoutKeysAndACoinCountsOnceForItsTaker) {
  Session session(game);
  ASSERT_TRUE(session.start(2));
  std::vector<Dynamic> st(2);
  const auto look = [&] {
    for (std::size_t i = 0; i < 2; ++i) st[i] = session.status(i);
  };
  // Both linked, and each holds a copy of the other's player that stands where that player stands.
  const auto copyOfOther = [&](std::size_t i) -> std::optional<Seen> {
    const std::size_t other = 1 - i;
    const auto theirs = ownPlayer(st[other]);
    if (!theirs) return std::nullopt;
    const auto local = localFor(st[i], st[other].field("peer").toText(), theirs->id);
    return local ? entityById(st[i], *local) : std::nullopt;
  };
  const auto copiesPlaced = [&] {
    look();
    for (std::size_t i = 0; i < 2; ++i) {
      const auto copy = copyOfOther(i);
      const auto theirs = ownPlayer(st[1 - i]);
      if (!copy || !theirs || std::abs(copy->x - theirs->x) > 2 || std::abs(copy->y - theirs->y) > 2) return false;
    }
    return true;
  };
  ASSERT_TRUE(session.stepUntil(10 * kFrameRate, copiesPlaced)) << session.log(1);
  // A cell apart at least, in both clients, and no key makes anyone drift: three seconds later everyone stands
  // where they stood.
  std::vector<Seen> mine(2), copies(2);
  for (std::size_t i = 0; i < 2; ++i) {
    mine[i] = *ownPlayer(st[i]);
    copies[i] = *copyOfOther(i);
    EXPECT_GE(std::abs(mine[i].x - copies[i].x), 31) << "client " << i << " at x " << mine[i].x;
  }
  ASSERT_TRUE(session.hub.step(3 * kFrameRate));
  look();
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(ownPlayer(st[i])->x, mine[i].x, 3) << "client " << i;
    EXPECT_NEAR(copyOfOther(i)->x, copies[i].x, 3) << "client " << i;
    EXPECT_EQ(coinsIn(st[i]).value_or(0), 0) << "client " << i;
  }

  // The player further right walks over both coins: its client counts two, the other none, and both coins are
  // gone in both.
  const std::size_t walker = mine[0].x > mine[1].x ? 0 : 1;
  const auto coinsLeft = [&](std::size_t i) {
    int n = 0;
    for (const Seen& e : entitiesOf(st[i])) n += e.cls == "Coin";
    return n;
  };
  look();
  ASSERT_EQ(coinsLeft(0), 2);
  session.hub.key(walker, "Right", true);
  ASSERT_TRUE(session.hub.step(2 * kFrameRate));
  session.hub.key(walker, "Right", false);
  EXPECT_TRUE(session.stepUntil(2 * kFrameRate, [&] {
    look();
    return coinsLeft(0) == 0 && coinsLeft(1) == 0;
  })) << session.log(walker);
  EXPECT_EQ(coinsIn(st[walker]), std::optional<double>(2));
  EXPECT_EQ(coinsIn(st[1 - walker]).value_or(0), 0);
}

TEST_F(SessionProcesses, TheLowestIdHostsCopiesFollowKeysCratesShotsAndScoresAgreeAndLostClientsAreReplaced) {
  Session session(game);
  std::vector<Dynamic> st;
  const auto look = [&] {
    st.resize(session.hub.size());
    for (std::size_t i = 0; i < st.size(); ++i) st[i] = session.hub.live(i) ? session.status(i) : Dynamic();
  };
  const auto live = [&] {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < session.hub.size(); ++i)
      if (session.hub.live(i)) out.push_back(i);
    return out;
  };
  const auto allLinked = [&] {
    look();
    std::size_t connected = 0;
    for (const Dynamic& s : st) connected += s.field("connected").asBool();
    return connected == live().size() && session.hub.hub().members().size() == live().size();
  };
  // Exactly one host, the lowest live id; its index.
  const auto lowestHosts = [&]() -> std::optional<std::size_t> {
    look();
    std::optional<std::size_t> lowest, host;
    int hosts = 0;
    for (const std::size_t i : live()) {
      if (!lowest || st[i].field("peer").toText() < st[*lowest].field("peer").toText()) lowest = i;
      if (st[i].field("host").asBool()) host = i, ++hosts;
    }
    return hosts == 1 && host == lowest ? host : std::nullopt;
  };
  // The owner's Right held for a second: its player walks, and every other client's copy of it follows.
  const auto keysFollowed = [&](std::size_t owner) {
    SCOPED_TRACE("keys of client " + std::to_string(owner));
    look();
    const auto before = ownPlayer(st[owner]);
    ASSERT_TRUE(before);
    session.hub.key(owner, "Right", true);
    ASSERT_TRUE(session.hub.step(kFrameRate));
    session.hub.key(owner, "Right", false);
    ASSERT_TRUE(session.hub.step(kFrameRate));
    look();
    const auto after = ownPlayer(st[owner]);
    ASSERT_TRUE(after);
    EXPECT_GT(after->x - before->x, 20);
    for (const std::size_t i : live()) {
      if (i == owner) continue;
      const auto local = localFor(st[i], st[owner].field("peer").toText(), before->id);
      ASSERT_TRUE(local) << "client " << i << " has no copy";
      const auto copy = entityById(st[i], *local);
      ASSERT_TRUE(copy) << "client " << i;
      EXPECT_NEAR(copy->x, after->x, 2) << "client " << i;
      EXPECT_NEAR(copy->y, after->y, 2) << "client " << i;
    }
  };
  // The owner's shot appears everywhere, flies, and is gone everywhere once its Destroyer removed it.
  const auto shotsEverywhere = [&](std::size_t owner) {
    SCOPED_TRACE("shot of client " + std::to_string(owner));
    const auto shotsSeen = [&](int want) {
      for (const std::size_t i : live()) {
        int n = 0;
        for (const Seen& e : entitiesOf(session.status(i))) n += e.cls == "Shot";
        if (n != want) return false;
      }
      return true;
    };
    session.hub.key(owner, "F", true);
    ASSERT_TRUE(session.hub.step(2));
    session.hub.key(owner, "F", false);
    EXPECT_TRUE(session.stepUntil(kFrameRate / 2, [&] { return shotsSeen(1); }));
    EXPECT_TRUE(session.stepUntil(2 * kFrameRate, [&] { return shotsSeen(0); }));
  };
  // Every client holds the same score, one for each shot fired.
  const auto scoresAre = [&](std::int32_t shots) {
    look();
    for (const std::size_t i : live()) EXPECT_EQ(scoreIn(st[i]), shots) << "client " << i;
  };
  // The shared crates rest where the host's do.
  const auto cratesAgree = [&](std::size_t host) {
    look();
    int crates = 0;
    for (const Seen& e : entitiesOf(st[host])) {
      if (e.cls != "Crate" && e.cls != "BigCrate") continue;
      ++crates;
      for (const std::size_t i : live()) {
        const auto there = entityById(st[i], e.id);
        ASSERT_TRUE(there) << "crate " << e.id << " in client " << i;
        EXPECT_NEAR(there->x, e.x, 2) << "crate " << e.id << " in client " << i;
        EXPECT_NEAR(there->y, e.y, 2) << "crate " << e.id << " in client " << i;
      }
    }
    EXPECT_GT(crates, 0);
  };
  constexpr int kElection = 6 * kFrameRate + kFrameRate;  // 6 s without a heartbeat, and a margin

  // Two clients.
  ASSERT_TRUE(session.start(2));
  ASSERT_TRUE(session.stepUntil(10 * kFrameRate, allLinked)) << session.log(0);
  ASSERT_TRUE(session.hub.step(kElection));
  auto host = lowestHosts();
  ASSERT_TRUE(host) << session.log(0);
  keysFollowed(0);
  shotsEverywhere(1);
  scoresAre(1);
  ASSERT_TRUE(session.hub.step(2 * kFrameRate));
  cratesAgree(*host);

  // A third joins: the lowest of the three hosts, and everything agrees with it too.
  ASSERT_TRUE(session.start(1));
  ASSERT_TRUE(session.stepUntil(10 * kFrameRate, allLinked)) << session.log(2);
  ASSERT_TRUE(session.hub.step(kElection));
  host = lowestHosts();
  ASSERT_TRUE(host);
  keysFollowed(2);
  shotsEverywhere(2);
  scoresAre(2);
  cratesAgree(*host);

  // A client that is not the host quits: its copies are despawned in the others.
  look();
  const std::size_t leaver = *host == 0 ? 1 : 0;
  const std::string leaverId = st[leaver].field("peer").toText();
  const auto leaverPlayer = ownPlayer(st[leaver]);
  ASSERT_TRUE(leaverPlayer);
  std::vector<std::pair<std::size_t, std::int32_t>> copies;
  for (const std::size_t i : live())
    if (i != leaver)
      if (const auto local = localFor(st[i], leaverId, leaverPlayer->id)) copies.emplace_back(i, *local);
  EXPECT_EQ(copies.size(), 2u);
  session.hub.quit(leaver);
  ASSERT_TRUE(session.hub.step(kFrameRate));
  look();
  for (const auto& [i, local] : copies) EXPECT_FALSE(entityById(st[i], local)) << "client " << i;

  // The host is lost: the last client takes over, and keeps the crates.
  session.hub.quit(*host);
  ASSERT_TRUE(session.hub.step(kElection));
  host = lowestHosts();
  ASSERT_TRUE(host);
  cratesAgree(*host);
}

}  // namespace
