/*
 * Metrics calls do nothing, not even a trace line, until a host page is installed; with one, they
 * reach it under fixed call names with their arguments.
 */
#include <gtest/gtest.h>

#include "model/User.hpp"
#include "platform/system/Trace.hpp"
#include "support/TestPageBridge.hpp"
#include "util/Metrics.hpp"

TEST(MetricsTest, WithoutAHostPageNothingIsSentOrTraced) {
  platform::system::TraceCapture cap;
  util::Metrics::trackEvent("loading", "init");
  util::Metrics::logEvent("beginTutorial");
  EXPECT_TRUE(cap.records().empty());
}

TEST(MetricsTest, AHostPageGetsTheEventsWithTheirArguments) {
  auto page = pagetest::TestPageBridge::install();
  model::User::id = 48213;
  platform::system::TraceCapture cap;
  util::Metrics::trackEvent("ui", "behaviorWinOpen");
  util::Metrics::logEvent("beginTutorial");
  ASSERT_EQ(page->callNames(), (std::vector<std::string>{"trackEvent", "zembrix.logEvent"}));
  // Arguments can differ in type, so they are compared as text.
  const auto texts = [](const pagetest::TestPageBridge::Call& call) {
    std::vector<std::string> out;
    for (const auto& arg : call.args) out.push_back(arg.toText());
    return out;
  };
  // The caller's two words come after a fixed first argument; logEvent puts the user id first
  // instead.
  EXPECT_EQ(texts(page->calls[0]), (std::vector<std::string>{"gameClient", "ui", "behaviorWinOpen"}));
  EXPECT_EQ(texts(page->calls[1]), (std::vector<std::string>{"48213", "beginTutorial"}));
  // The text 48213 would look the same for a string, so the type is checked apart.
  EXPECT_TRUE(page->calls[1].args[0].isInt());
  EXPECT_TRUE(cap.contains("Mixpanel Event:beginTutorial for user:48213"));
}
