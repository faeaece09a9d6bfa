// Live highlighting: blocks and links lit by signals stay lit 0.6 s after their last signal, live links
// scroll once a frame, and each is listed once however often it fires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EntityClass.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "platform/system/Clock.hpp"
#include "support/ScopedPort.hpp"

namespace live_mode_test {

using logic::LiveMode;
using platform::system::Clock;

struct Lamp : logic::Node {
  explicit Lamp(const logic::EntityClassPtr& cls)
      : Node(cls, platform::Dynamic(), logic::NodeSetup{.name = "Lamp"}) {}
};

class LiveModeTest : public ::testing::Test {
 protected:
  // The editor's side of live mode, logging what it is asked to draw.
  struct Editor : logic::IGraphEditor {
    LiveModeTest& test;
    explicit Editor(LiveModeTest& t) : test(t) {}
    void lightNode(logic::Node&, bool on) override { test.log.push_back(on ? "node on" : "node off"); }
    void lightLink(logic::Link&, bool on) override { test.log.push_back(on ? "link on" : "link off"); }
    bool linkDrawn(const logic::Link&) const override { return test.linkDrawn; }
    void scrollLink(logic::Link&) override { test.log.push_back("scroll"); }
    void renderLive(bool force) override { test.log.push_back(force ? "render forced" : "render"); }
  };

  LiveModeTest() { Clock::setManual(true); }
  ~LiveModeTest() override { LiveMode::reset(); }

  logic::EntityClassPtr cls = core::EntityClass::create(4);
  std::shared_ptr<Lamp> lamp = std::make_shared<Lamp>(cls);
  std::shared_ptr<logic::Link> link = std::make_shared<logic::Link>();
  std::vector<std::string> log;
  bool linkDrawn = true;
  // The editor writes into this fixture: it goes first, and the installed one comes back.
  const testsupport::ScopedPort<logic::GraphHooks> editor{std::make_shared<Editor>(*this)};
};

TEST_F(LiveModeTest, ABlockFiredOnceIsLitForExactlyTheDelayAndListedOnce) {
  LiveMode::enableNode(lamp);
  EXPECT_EQ(lamp->liveStamp, Clock::getTimer() / 1000.0);
  Clock::advance(300);
  LiveMode::enableNode(lamp);  // fired again while lit: restamped, not listed again
  EXPECT_EQ(LiveMode::liveNodes.size(), 1u);
  EXPECT_EQ(lamp->liveStamp, Clock::getTimer() / 1000.0);

  Clock::advance(600);
  LiveMode::think(LiveMode::now());  // exactly 0.6 s after the last signal
  EXPECT_EQ(LiveMode::liveNodes.size(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"render"}));
  Clock::advance(17);
  LiveMode::think(LiveMode::now());  // the next frame
  EXPECT_TRUE(LiveMode::liveNodes.empty());
  EXPECT_EQ(lamp->liveStamp, -1);
  EXPECT_EQ(log, (std::vector<std::string>{"render", "node off", "render"}));

  // After its time-out it is listed again on its next signal, still once.
  Clock::advance(2000);
  LiveMode::enableNode(lamp);
  LiveMode::enableNode(lamp);
  EXPECT_EQ(LiveMode::liveNodes.size(), 1u);
}

TEST_F(LiveModeTest, LiveLinksScrollEachFrameUntilTheirTimeOut) {
  auto quiet = std::make_shared<logic::Link>();
  link->activate();
  LiveMode::enableLink(link);
  LiveMode::enableLink(quiet);
  Clock::advance(400);
  LiveMode::enableLink(quiet);
  log.clear();

  Clock::advance(100);
  LiveMode::think(LiveMode::now());
  EXPECT_EQ(log, (std::vector<std::string>{"scroll", "scroll", "render"}));  // newest first
  log.clear();
  Clock::advance(200);
  LiveMode::think(LiveMode::now());  // the first link's delay is over, the second's not
  EXPECT_EQ(log, (std::vector<std::string>{"scroll", "link off", "render"}));
  EXPECT_FALSE(link->isActive);
  EXPECT_EQ(LiveMode::liveLinks, std::vector<logic::LinkPtr>{quiet});

  // A link without a picture leaves the list without its picture being switched back.
  linkDrawn = false;
  quiet->isActive = true;
  log.clear();
  Clock::advance(1000);
  LiveMode::think(LiveMode::now());
  EXPECT_TRUE(LiveMode::liveLinks.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"render"}));
  EXPECT_EQ(quiet->liveStamp, -1);
  EXPECT_FALSE(quiet->isActive);
}

TEST_F(LiveModeTest, ResetTimesEverythingOutAndRedrawsWithTheForceFlag) {
  LiveMode::forceUpdate = true;
  LiveMode::render();
  LiveMode::enableNode(lamp);
  LiveMode::enableLink(link);
  LiveMode::reset();
  EXPECT_FALSE(LiveMode::forceUpdate);
  EXPECT_TRUE(LiveMode::liveNodes.empty());
  EXPECT_TRUE(LiveMode::liveLinks.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"render forced", "node off", "link off", "render"}));
  log.clear();
  LiveMode::reset();  // nothing lit: only the redraw
  EXPECT_EQ(log, (std::vector<std::string>{"render"}));
}

}  // namespace live_mode_test
