// The page-script bridge: without a page (the desktop build) it answers null and keeps nothing; with one, calls
// and callbacks reach the page's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/app/PageBridge.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/system/Resets.hpp"
#include "support/TestPageBridge.hpp"

namespace {

using platform::Dynamic;
using platform::app::PageBridge;

TEST(PageBridgeTest, WithoutAPageCallsAnswerNullAndNothingIsRegistered) {
  EXPECT_FALSE(PageBridge::available());
  EXPECT_TRUE(PageBridge::call("trackEvent", "gameClient", "ui", "open").isNull());
  EXPECT_TRUE(PageBridge::call("resetSplash").isNull());
  int calls = 0;
  PageBridge::addCallback("openEditor", [&](const PageBridge::Args&) {
    ++calls;
    return Dynamic();
  });
  // A page installed afterwards has not heard of it.
  auto page = pagetest::TestPageBridge::install();
  EXPECT_TRUE(page->callbacks.empty());
  EXPECT_FALSE(page->invoke("openEditor"));
  EXPECT_EQ(calls, 0);
}

TEST(PageBridgeTest, AnInstalledPageGetsTheCallsAndTheCallbacks) {
  auto page = pagetest::TestPageBridge::install();
  ASSERT_TRUE(PageBridge::available());
  page->results["answer"] = Dynamic(42);

  EXPECT_EQ(PageBridge::call("answer").toInt(), 42);
  EXPECT_TRUE(PageBridge::call("zembrix.logEvent", 7, std::string("beginTutorial")).isNull());
  ASSERT_EQ(page->callNames(), (std::vector<std::string>{"answer", "zembrix.logEvent"}));
  const auto& args = page->calls[1].args;
  ASSERT_EQ(args.size(), 2u);
  EXPECT_TRUE(args[0].isInt());  // the page sees a number, not its text
  EXPECT_EQ(args[0].toInt(), 7);
  EXPECT_EQ(args[1].toText(), "beginTutorial");

  std::vector<std::string> pasted;
  PageBridge::addCallback("handlePaste", [&](const PageBridge::Args& a) {
    pasted.push_back(a.at(0).toText());
    return Dynamic(true);
  });
  EXPECT_TRUE(page->invoke("handlePaste", {Dynamic("some text")}));
  EXPECT_EQ(pasted, (std::vector<std::string>{"some text"}));
}

// A page whose dial fails at once, as a page with no route to the peer would: it reports the failure
// from inside the call.
class FailingDialPage : public pagetest::TestPageBridge {
 public:
  platform::Dynamic call(const std::string& name, const Args& args) override {
    auto result = TestPageBridge::call(name, args);
    if (name == "connectPeer") post("onPeerConnectFailed", {args.at(0)});
    return result;
  }
};

TEST(PageBridgeTest, PostedCallbacksRunOnTheNextFrameNeverInsideTheCall) {
  auto page = std::make_shared<FailingDialPage>();
  PageBridge::install(page);
  // The program redials on every failure: run inside the call, this would never return.
  std::vector<std::string> log;
  PageBridge::addCallback("onPeerConnectFailed", [&](const PageBridge::Args& a) {
    log.push_back("failed " + a.at(0).toText() + (PageBridge::inCall() ? " inside a call" : ""));
    PageBridge::call("connectPeer", a.at(0));
    return Dynamic();
  });
  PageBridge::call("connectPeer", "u1");
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(PageBridge::inCall());
  auto& loop = platform::app::TimerQueue::instance();
  loop.runDue();
  loop.runDue();
  EXPECT_EQ(log, (std::vector<std::string>{"failed u1", "failed u1"}));
  EXPECT_EQ(page->count("connectPeer"), 3);

  // Running a callback synchronously from inside a call is refused.
  PageBridge::addCallback("onPeerConnect", [&](const PageBridge::Args&) { return Dynamic(); });
  page->results.clear();
  struct Nested : pagetest::TestPageBridge {
    platform::Dynamic call(const std::string& name, const Args& args) override {
      TestPageBridge::call(name, args);
      invoke("onPeerConnect", {Dynamic("u2")});
      return {};
    }
  };
  auto nested = std::make_shared<Nested>();
  PageBridge::install(nested);
  PageBridge::addCallback("onPeerConnect", [&](const PageBridge::Args&) { return Dynamic(); });
  EXPECT_THROW(PageBridge::call("connectPeer", "u2"), std::logic_error);
  EXPECT_FALSE(PageBridge::inCall());
}

TEST(PageBridgeTest, PostedCallbacksKeepTheirOrderAndFollowTheRegistration) {
  auto page = pagetest::TestPageBridge::install();
  std::vector<std::string> log;
  const auto logAs = [&](std::string who) {
    return [&log, who](const PageBridge::Args& a) {
      log.push_back(who + ":" + a.at(0).toText());
      return Dynamic();
    };
  };
  PageBridge::addCallback("onPeerMsg", logAs("first"));
  EXPECT_FALSE(page->post("onPeerDisconnect", {Dynamic("u1")}));  // nothing registered: dropped
  EXPECT_TRUE(page->post("onPeerMsg", {Dynamic("a")}));
  EXPECT_TRUE(page->post("onPeerMsg", {Dynamic("b")}));
  PageBridge::addCallback("onPeerMsg", logAs("second"));  // replaced before the frame: the new one runs
  EXPECT_TRUE(page->post("onPeerMsg", {Dynamic("c")}));
  platform::app::TimerQueue::instance().runDue();
  EXPECT_EQ(log, (std::vector<std::string>{"second:a", "second:b", "second:c"}));

  // A page installed in between forgets the program's callbacks: what was queued is dropped.
  page->post("onPeerMsg", {Dynamic("d")});
  pagetest::TestPageBridge::install();
  platform::app::TimerQueue::instance().runDue();
  EXPECT_EQ(log.size(), 3u);
}

TEST(PageBridgeTest, TheResetRemovesThePage) {
  const auto names = platform::system::Resets::names();
  EXPECT_NE(std::find(names.begin(), names.end(), "platform::app::PageBridge"), names.end());
  pagetest::TestPageBridge::install();
  PageBridge::reset();
  EXPECT_FALSE(PageBridge::available());
  EXPECT_TRUE(PageBridge::call("resetSplash").isNull());
}

}  // namespace
