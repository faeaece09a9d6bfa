// The page-script bridge: without a page (the desktop build) it answers null and keeps nothing; with one, calls
// and callbacks reach the page's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/app/PageBridge.hpp"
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

TEST(PageBridgeTest, TheResetRemovesThePage) {
  const auto names = platform::system::Resets::names();
  EXPECT_NE(std::find(names.begin(), names.end(), "platform::app::PageBridge"), names.end());
  pagetest::TestPageBridge::install();
  PageBridge::reset();
  EXPECT_FALSE(PageBridge::available());
  EXPECT_TRUE(PageBridge::call("resetSplash").isNull());
}

}  // namespace
