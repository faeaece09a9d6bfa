/*
 * Keeps the advertisement facade's static state and forwards its calls to replaceable native
 * functions. Banner calls run through one wrapper that turns exceptions into trace lines, so a
 * failing native function never reaches the caller. Interstitials pass a throttle on elapsed time
 * and call count before the native function is asked. The testing and child-directed flags can be
 * newly set only while initialized is false.
 */
#include "extension/admob/AdMob.hpp"

#include <exception>
#include <stdexcept>

#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace extension::admob {

bool AdMob::initialized = false;
bool AdMob::testingAds = false;
bool AdMob::childDirected = false;
AdMob::InitFn AdMob::native_init = [](const std::string&, const std::string&, const std::string&, bool, bool,
                                      std::function<void(const std::string&)>) {};
std::function<void()> AdMob::native_showBanner = [] {};
std::function<void()> AdMob::native_hideBanner = [] {};
std::function<void()> AdMob::native_onResize = [] {};
std::function<void()> AdMob::native_refresh = [] {};
std::function<bool()> AdMob::native_showInterstitial = [] { return false; };
// One default interval before timer zero: at timer 0 the elapsed time is 0 + 60000 ms, which
// already satisfies the default 60 seconds.
std::int32_t AdMob::lastTimeInterstitial = -60000;
std::int32_t AdMob::displayCallsCounter = 0;
std::function<void(const std::string&)> AdMob::onInterstitialEvent;
std::shared_ptr<AdMob> AdMob::instance;

namespace {
const platform::system::ResetRegistration resetOfAdMob{"extension::admob::AdMob", &AdMob::resetStatics};
}  // namespace

namespace {

// Runs a native call; an error becomes a trace line.
void guarded(const std::function<void()>& call, const char* label) {
  try {
    // An empty std::function is skipped, since calling one would throw std::bad_function_call.
    if (call) call();
  } catch (const std::exception& e) {
    TRACE(std::string(label) + e.what());
  } catch (...) {
    TRACE(std::string(label) + "unknown error");
  }
}

// Sets a flag that only counts before initialisation.
void setBeforeInit(bool& flag, const std::string& first, const std::string& second) {
  // Tested before initialized, so repeating the request for a flag already set does nothing even
  // after initialisation, instead of throwing.
  if (flag) return;
  if (AdMob::initialized) {
    const std::string text = first + "\n" + second;
    TRACE(text);
    throw std::runtime_error(text);
  }
  flag = true;
}

}  // namespace

std::shared_ptr<AdMob> AdMob::getInstance() {
  if (!instance) instance = std::make_shared<AdMob>();
  return instance;
}

void AdMob::initAndroid(const std::string&, const std::string&, GravityMode) {}
void AdMob::initIOS(const std::string&, const std::string&, GravityMode) {}

void AdMob::enableTestingAds() {
  setBeforeInit(testingAds,
                "FATAL ERROR: If you want to enable Testing Ads, you must enable them before calling INIT!.",
                "Throwing an exception to avoid displaying read ads when you want testing ads.");
}

void AdMob::tagForChildDirectedTreatment() {
  setBeforeInit(childDirected,
                "FATAL ERROR: If you want to set tagForChildDirectedTreatment, you must enable them before calling "
                "INIT!.",
                "Throwing an exception to avoid displaying ads withtou tagForChildDirectedTreatment.");
}

void AdMob::showBanner() { guarded(native_showBanner, "ShowAd Exception: "); }
void AdMob::hideBanner() { guarded(native_hideBanner, "HideAd Exception: "); }
void AdMob::onResize() { guarded(native_onResize, "onResize Exception: "); }

bool AdMob::showInterstitial(double minInterval, std::int32_t minCallsBeforeDisplay) {
  // Added as unsigned because signed overflow is undefined. It runs before both checks, so refused
  // calls count too.
  displayCallsCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(displayCallsCounter) + 1u);
  // The subtraction is done in double, so a timer far from the stored time cannot overflow 32
  // bits.
  const double elapsed = static_cast<double>(platform::system::Clock::getTimer()) - lastTimeInterstitial;
  // Seconds become milliseconds here. With minInterval 60, a last show at 100000 and the timer at
  // 150000, 50000 < 60000 refuses the call.
  if (elapsed < minInterval * 1000) return false;
  // With minCallsBeforeDisplay 3, calls one and two stop here and the third goes on.
  if (displayCallsCounter < minCallsBeforeDisplay) return false;
  // Both throttle values restart before the native call, so an attempt that returns false or
  // throws still uses up the interval and the counted calls.
  displayCallsCounter = 0;
  lastTimeInterstitial = platform::system::Clock::getTimer();
  try {
    return native_showInterstitial ? native_showInterstitial() : false;
  } catch (const std::exception& e) {
    TRACE(std::string("ShowInterstitial Exception: ") + e.what());
  } catch (...) {
    TRACE("ShowInterstitial Exception: unknown error");
  }
  return false;
}

void AdMob::_onInterstitialEvent(const std::string& event) {
  // Without a handler the event is only traced. An exception from the handler is not caught here.
  if (onInterstitialEvent) {
    onInterstitialEvent(event);
    return;
  }
  TRACE("Interstitial event: " + event +
        " (assign AdMob.onInterstitialEvent to get this events and avoid this traces)");
}

void AdMob::resetStatics() {
  initialized = testingAds = childDirected = false;
  native_init = [](const std::string&, const std::string&, const std::string&, bool, bool,
                   std::function<void(const std::string&)>) {};
  native_showBanner = native_hideBanner = native_onResize = native_refresh = [] {};
  native_showInterstitial = [] { return false; };
  lastTimeInterstitial = -60000;
  displayCallsCounter = 0;
  onInterstitialEvent = nullptr;
  // Drops only the facade's reference: a caller still holding the old object keeps it alive, while
  // the next getInstance makes a new one.
  instance.reset();
}

}  // namespace extension::admob
