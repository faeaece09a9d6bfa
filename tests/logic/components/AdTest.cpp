// The Ad block: one accepted request per 30 seconds from program start across all inputs and blocks,
// full-screen requests answered by a "CLOSED" event newest first, and class-wide settings from every record.
#include <gtest/gtest.h>

#include "core/Entity.hpp"
#include "extension/admob/AdMob.hpp"
#include "logic/components/Ad.hpp"
#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/system/Clock.hpp"

namespace {

using logic::components::Ad;
using logic_blocks::LogicBlockTest;
using logic_blocks::Strings;
using platform::Dynamic;
using platform::system::Clock;

// Drives Ad blocks on a hand-moved clock and checks what they pass on, queue and trace. Input 0
// shows a banner, input 2 hides it, and input 1 asks for a full-screen ad, whose signal waits in
// `Ad::pending` until `closed()` reports the end of the ad. The throttle, the queue and the
// settings belong to the class, so one block's request or record affects the others. Tests
// therefore move the clock past the throttle before each request they want accepted.
class AdBlockTest : public LogicBlockTest {
 protected:
  AdBlockTest() { Clock::setManual(true); }
  std::shared_ptr<Ad> ad(const Dynamic& record = {}) { return block<Ad>("logic.components.Ad", {0, 1, 0}, record); }
  // Moves the clock to `seconds` since program start.
  static void at(double seconds) { Clock::advance(seconds * 1000.0 - Clock::now()); }
  static void closed() { extension::admob::AdMob::getInstance()->_onInterstitialEvent("CLOSED"); }
};

TEST_F(AdBlockTest, OneAcceptedRequestPerThirtySecondsFromStart) {
  auto block = ad();
  // Refused though no ad came before it, because the first wait counts from program start. A
  // refused request also does not restart the wait: the one at 31 is accepted 21 seconds after
  // this one.
  at(10);
  send(block, placed, 0, 4);
  EXPECT_EQ(traced("Skip ad - too soon!"), 1u);
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(trace.contains("Evaluate ad behavior"));

  at(31);
  send(block, placed, 0, 4);
  EXPECT_EQ(sent(), Strings{"0:4"});
  EXPECT_TRUE(trace.contains("show banner"));
  EXPECT_TRUE(trace.contains("bannerIdIos:ca-app-pub-"));

  at(36);  // the throttle is shared by all inputs and all Ad blocks
  send(ad(), placed, 2, 1);
  EXPECT_EQ(traced("Skip ad - too soon!"), 2u);
  // Exactly 30 seconds after the request accepted at 31, so the limit itself is enough. The
  // refusal at 36 did not push it back.
  at(61);
  send(block, placed, 2, 1);
  EXPECT_EQ(sent(), Strings{"0:1"});
  EXPECT_TRUE(trace.contains("hide banner"));
}

TEST_F(AdBlockTest, ClosedAnswersEveryQueuedRequestNewestFirst) {
  auto block = ad();
  auto other = testsupport::entityOf(graph.cls, 9);
  // Requests at 31, 62 and 93 are 31 seconds apart, so each one passes the throttle and is queued.
  at(31);
  send(block, placed, 1, 7.9);
  at(62);
  send(block, other, 1, -2.5);
  at(93);
  send(block, placed, 1, 3);
  EXPECT_TRUE(sent().empty()) << "nothing fires until the ad closes";
  EXPECT_EQ(Ad::pending.size(), 3u);

  extension::admob::AdMob::getInstance()->_onInterstitialEvent("DISPLAYING");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(Ad::pending.size(), 3u);

  closed();
  std::vector<std::int32_t> to;
  for (const auto& hit : testblocks::Recorder::hits()) to.push_back(hit.entity ? hit.entity->get_id() : 0);
  EXPECT_EQ(to, (std::vector<std::int32_t>{3, 9, 3}));
  // Newest first, with the numbers cut toward zero: 3, then -2.5 as -2, then 7.9 as 7.
  EXPECT_EQ(sent(), (Strings{"1:3", "1:-2", "1:7"}));
  EXPECT_TRUE(Ad::pending.empty());
  EXPECT_TRUE(trace.contains("Ad was closed"));

  trace.clear();
  closed();  // nothing queued
  EXPECT_TRUE(trace.contains("Ad was closed"));
  EXPECT_TRUE(sent().empty());
}

TEST_F(AdBlockTest, QueuedRequestsKeepNoEntityAliveAndSkipCleanedOnes) {
  auto block = ad();
  auto dropped = testsupport::entityOf(graph.cls, -7);
  const std::weak_ptr<core::Entity> watch = dropped;
  at(31);
  send(block, dropped, 1, 1);
  at(62);
  send(block, spawned, 1, 2);
  at(93);
  send(block, placed, 1, 3);
  // This drops the test's own reference, so the weak pointer expires only if the queue holds no
  // strong one.
  dropped.reset();
  EXPECT_TRUE(watch.expired()) << "the queue held the entity";
  // The other way to be gone: the object still exists but is cleaned, so finding it alive is not
  // enough to answer it.
  spawned->cleanup();
  closed();
  EXPECT_EQ(sent(), Strings{"1:3"});
  EXPECT_EQ(traced("Ad request of an entity that is gone; skipped"), 2u);
  EXPECT_TRUE(Ad::pending.empty());
}

TEST_F(AdBlockTest, SettingsAreClassWideAndTheFirstBlockInitialises) {
  ad(Dynamic::record({{"bannerIdIos", "first"}, {"testMode", true}, {"gravityMode", "BOTTOM"}}));
  EXPECT_TRUE(Ad::admobInitialized);
  EXPECT_TRUE(extension::admob::AdMob::testingAds);
  EXPECT_TRUE(trace.contains("TEST MODE ENABLED"));
  EXPECT_TRUE(extension::admob::AdMob::onInterstitialEvent);

  trace.clear();
  auto second = ad(Dynamic::record({{"bannerIdIos", "second"}, {"gravityMode", Dynamic()}}));
  EXPECT_FALSE(trace.contains("********************")) << "initialised once per program";
  EXPECT_EQ(Ad::get_bannerIdIos(), "second");
  // Every block writes the class-wide values into its record.
  auto first = graph.add<Ad>("logic.components.Ad");
  // This block was added with no record given, so "second" can only come from the class-wide value
  // the previous block set.
  EXPECT_EQ(first->data().field("bannerIdIos").toText(), "second");
  EXPECT_EQ(first->data().field("appIdAndroid").toText(), Ad::get_appIdAndroid());
}

TEST_F(AdBlockTest, MissingBannerPositionFallsBackToTop) {
  // An absent key is handled like an explicit null: the error is traced and the position becomes
  // "TOP".
  ad(Dynamic::record({{"testMode", false}}));  // no gravityMode: the setting becomes null
  EXPECT_TRUE(trace.contains("TEST MODE DISABLED"));
  EXPECT_FALSE(extension::admob::AdMob::testingAds);
  EXPECT_TRUE(trace.contains("Error: GravityMode cannot be null!"));
  EXPECT_EQ(Ad::get_gravityMode(), "TOP");
}

}  // namespace
