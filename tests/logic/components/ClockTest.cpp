// The Clock and Calendar blocks read the platform's wall clock once per signal, in local time, and send only
// their own numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/system/Clock.hpp"

namespace {

using logic_blocks::LogicBlockTest;
using logic_blocks::Strings;
using platform::Dynamic;

// The wall time (ms since the epoch) of a local date and time.
double localWallTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return static_cast<double>(std::mktime(&parts)) * 1000.0 + ms;
}

// Sets TZ for the test's lifetime and puts the previous one back.
class ClockZone {
 public:
  explicit ClockZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ClockZone() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

class ClockBlockTest : public LogicBlockTest {
 protected:
  ClockBlockTest() { platform::system::Clock::setManual(true); }
  std::shared_ptr<logic::Node> clock(const Dynamic& record = {}) {
    return block<logic::Node>("logic.components.Clock", {0, 0, 0, 0}, record);
  }
  // The numbers of the four outputs, in firing order.
  Strings fire(const logic::NodePtr& block) {
    send(block, placed, 0, 5.5, std::string("text"), Dynamic::list({Dynamic(1)}).asList());
    for (const auto& hit : testblocks::Recorder::hits())
      EXPECT_TRUE(!hit.str && !hit.list) << "only the block's own number goes on";
    return sent();
  }
};

TEST_F(ClockBlockTest, SendsLocalTimeThenTheStamp) {
  platform::system::Clock::setWallTime(localWallTime(2026, 6, 3, 14, 5, 9, 250));
  const double seconds = platform::system::Clock::wallTime() / 1000.0;
  const auto whole = std::to_string(static_cast<long long>(seconds));
  EXPECT_EQ(fire(clock()), (Strings{"0:14", "0:5", "0:9", "0:" + whole}));
  EXPECT_EQ(fire(clock(Dynamic::record({{"fs", true}}))), (Strings{"0:14", "0:5", "0:9", "0:" + whole + ".25"}));
  // A record without the key gives whole seconds.
  EXPECT_EQ(fire(clock(Dynamic::record({{"other", 1}}))).back(), "0:" + whole);
}

TEST_F(ClockBlockTest, HourFollowsTheZoneWhileTheStampDoesNot) {
  platform::system::Clock::setWallTime(1700000000000.0);  // 14 November 2023, 22:13:20 UTC
  Strings utc, tokyo;
  {
    ClockZone zone("UTC0");
    utc = fire(clock());
  }
  {
    ClockZone zone("JST-9");
    tokyo = fire(clock());
  }
  EXPECT_EQ(utc, (Strings{"0:22", "0:13", "0:20", "0:1700000000"}));
  EXPECT_EQ(tokyo, (Strings{"0:7", "0:13", "0:20", "0:1700000000"}));
}

TEST_F(ClockBlockTest, WholeStampWrapsAt2038AndFractionalDoesNot) {
  platform::system::Clock::setWallTime(2147483648500.0);  // 19 January 2038, 03:14:08.5 UTC
  EXPECT_EQ(fire(clock()).back(), "0:-2147483648");
  EXPECT_EQ(fire(clock(Dynamic::record({{"fs", true}}))).back(), "0:2147483648.5");
}

TEST_F(ClockBlockTest, CalendarSendsYearMonthDayAndWeekday) {
  struct Case {
    int year, month, day;
    Strings expected;
  };
  const std::vector<Case> cases = {
      {2026, 3, 1, {"0:2026", "0:3", "0:1", "0:1"}},    // a Sunday
      {2026, 1, 31, {"0:2026", "0:1", "0:31", "0:7"}},  // a Saturday
      {2024, 2, 29, {"0:2024", "0:2", "0:29", "0:5"}},  // a leap day, Thursday
  };
  auto calendar = block<logic::Node>("logic.components.Calendar", {0, 0, 0, 0});
  for (const auto& c : cases) {
    platform::system::Clock::setWallTime(localWallTime(c.year, c.month, c.day, 23, 59, 59, 999));
    EXPECT_EQ(fire(calendar), c.expected) << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
