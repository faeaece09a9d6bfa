/*
 * Runs the ad and game centre facades on the desktop, where the native side is either a default or
 * a function the test puts in its place. The ad tests swap AdMob's native functions, set its
 * public static counters and flags, and read the outcome from return values and captured traces,
 * on a manual clock that the tests move with Clock::advance. The last test follows the listener
 * operations and player queries of GameCenter through its initialized flag. This state is static,
 * so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "extension/admob/AdMob.hpp"
#include "extension/gamecenter/GameCenter.hpp"
#include "extension/gamecenter/GameCenterEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"

using extension::admob::AdMob;
using extension::gamecenter::GameCenter;
using extension::gamecenter::GameCenterEvent;
using platform::system::Clock;
using platform::system::TraceCapture;

namespace {

class AdMobTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::setManual(true); }
};

TEST_F(AdMobTest, InterstitialsAreThrottledByTimeAndCalls) {
  int shown = 0;
  AdMob::native_showInterstitial = [&] { return ++shown > 0; };
  const std::int32_t start = Clock::getTimer();

  EXPECT_TRUE(AdMob::showInterstitial());  // the start value lets the first call through
  EXPECT_EQ(AdMob::displayCallsCounter, 0);
  EXPECT_EQ(AdMob::lastTimeInterstitial, start);

  Clock::advance(59000);
  EXPECT_FALSE(AdMob::showInterstitial());  // held back by time, but counted
  EXPECT_EQ(AdMob::displayCallsCounter, 1);
  EXPECT_EQ(AdMob::lastTimeInterstitial, start);

  // 179 s have now passed since the last ad shown, so only the count can hold a call back:
  // starting from 0 with a minimum of 3, two calls are refused and the third goes through.
  Clock::advance(120000);
  AdMob::displayCallsCounter = 0;
  EXPECT_FALSE(AdMob::showInterstitial(60, 3));
  EXPECT_FALSE(AdMob::showInterstitial(60, 3));
  EXPECT_TRUE(AdMob::showInterstitial(60, 3));
  // Refused calls stop before the native function, so the five calls so far leave shown at 2.
  EXPECT_EQ(shown, 2);

  AdMob::resetStatics();
  EXPECT_FALSE(AdMob::showInterstitial());  // the desktop's native default
  AdMob::native_showInterstitial = []() -> bool { throw std::runtime_error("no ads here"); };
  // A throttled call returns false too, so the clock is moved on first and the trace proves that
  // the native function was reached and threw.
  Clock::advance(61000);
  TraceCapture cap;
  EXPECT_FALSE(AdMob::showInterstitial());
  EXPECT_TRUE(cap.contains("ShowInterstitial Exception: no ads here"));
}

TEST_F(AdMobTest, FlagsMustBeSetBeforeInitialisation) {
  AdMob::enableTestingAds();
  EXPECT_TRUE(AdMob::testingAds);
  AdMob::enableTestingAds();  // already set: nothing happens

  AdMob::initialized = true;
  AdMob::enableTestingAds();  // set before: still nothing
  TraceCapture cap;
  try {
    AdMob::tagForChildDirectedTreatment();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string text =
        "FATAL ERROR: If you want to set tagForChildDirectedTreatment, you must enable them before calling INIT!.\n"
        "Throwing an exception to avoid displaying ads withtou tagForChildDirectedTreatment.";
    // The same text must be both thrown and traced, once, and the flag below must stay unset.
    EXPECT_EQ(e.what(), text);
    EXPECT_EQ(cap.messages(), std::vector<std::string>{text});
  }
  EXPECT_FALSE(AdMob::childDirected);
}

TEST_F(AdMobTest, NativeFailuresBecomeTraces) {
  AdMob::native_showBanner = [] { throw std::runtime_error("b"); };
  AdMob::native_hideBanner = [] { throw std::runtime_error("h"); };
  AdMob::native_onResize = [] { throw std::runtime_error("r"); };
  TraceCapture cap;
  AdMob::showBanner();
  AdMob::hideBanner();
  AdMob::onResize();
  // No handler is assigned yet, so the event ends as a trace; the one set below receives the
  // event's name instead.
  AdMob::getInstance()->_onInterstitialEvent(AdMob::CLOSED);
  EXPECT_EQ(
      cap.messages(),
      (std::vector<std::string>{
          "ShowAd Exception: b", "HideAd Exception: h", "onResize Exception: r",
          "Interstitial event: CLOSED (assign AdMob.onInterstitialEvent to get this events and avoid this traces)"}));
  std::string seen;
  AdMob::onInterstitialEvent = [&](const std::string& e) { seen = e; };
  AdMob::getInstance()->_onInterstitialEvent(AdMob::LOADED);
  EXPECT_EQ(seen, "LOADED");
  EXPECT_EQ(AdMob::getInstance(), AdMob::getInstance());
}

TEST(GameCenterTest, UnavailableButInitialisedByItsOperations) {
  EXPECT_FALSE(GameCenter::get_available());
  int heard = 0;
  // The downcast holds because the only event dispatched here is a GameCenterEvent.
  const platform::events::Listener listener(
      [&](platform::events::Event& e) { heard += static_cast<GameCenterEvent&>(e).data == "x"; });
  GameCenter::addEventListener(GameCenterEvent::AUTH_SUCCESS, listener);
  EXPECT_TRUE(GameCenter::hasEventListener("authSuccess"));
  GameCenter::dispatchEvent(std::make_shared<GameCenterEvent>(GameCenterEvent::AUTH_SUCCESS, "x"));
  GameCenter::removeEventListener(GameCenterEvent::AUTH_SUCCESS, listener);
  EXPECT_FALSE(GameCenter::hasEventListener("authSuccess"));
  EXPECT_EQ(heard, 1);

  EXPECT_FALSE(GameCenter::initialized);  // the listener operations do not initialise
  EXPECT_EQ(GameCenter::getPlayerName(), std::nullopt);
  EXPECT_TRUE(GameCenter::initialized);
  EXPECT_EQ(GameCenter::getPlayerID(), std::nullopt);
}

}  // namespace
