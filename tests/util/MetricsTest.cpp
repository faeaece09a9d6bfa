#include <gtest/gtest.h>

#include "platform/system/Trace.hpp"
#include "util/Metrics.hpp"

TEST(MetricsTest, WithoutAHostPageNothingIsSentOrTraced) {
  platform::system::TraceCapture cap;
  util::Metrics::trackEvent("loading", "init");
  util::Metrics::logEvent("beginTutorial");
  EXPECT_TRUE(cap.records().empty());
}
