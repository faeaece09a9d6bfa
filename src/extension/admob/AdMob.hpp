#pragma once
// The AdMob advertisement service. Desktop builds have no native ad library: its entry points are
// functions that do nothing (an interstitial reports false), while the facade keeps its flags and
// its interstitial throttle all the same.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "extension/admob/GravityMode.hpp"

namespace extension::admob {

class AdMob {
 public:
  // Interstitial events.
  static constexpr const char* LEAVING = "LEAVING";
  static constexpr const char* FAILED = "FAILED";
  static constexpr const char* CLOSED = "CLOSED";
  static constexpr const char* DISPLAYING = "DISPLAYING";
  static constexpr const char* LOADED = "LOADED";
  static constexpr const char* LOADING = "LOADING";

  static bool initialized;
  static bool testingAds;
  static bool childDirected;

  // The native library's entry points (banner id, interstitial id, gravity, child directed, testing,
  // event callback for the first).
  using InitFn = std::function<void(const std::string&, const std::string&, const std::string&, bool, bool,
                                    std::function<void(const std::string&)>)>;
  static InitFn native_init;
  static std::function<void()> native_showBanner;
  static std::function<void()> native_hideBanner;
  static std::function<void()> native_onResize;
  static std::function<void()> native_refresh;
  static std::function<bool()> native_showInterstitial;

  static std::int32_t lastTimeInterstitial;  // platform timer, milliseconds
  static std::int32_t displayCallsCounter;
  static std::function<void(const std::string&)> onInterstitialEvent;

  static std::shared_ptr<AdMob> getInstance();

  static void initAndroid(const std::string& bannerId, const std::string& interstitialId, GravityMode gravity);
  static void initIOS(const std::string& bannerId, const std::string& interstitialId, GravityMode gravity);
  // Must come before initialisation; afterwards they throw std::runtime_error.
  static void enableTestingAds();
  static void tagForChildDirectedTreatment();

  static void showBanner();
  static void hideBanner();
  static void onResize();
  // Shows an interstitial at most once per minInterval seconds and only after minCallsBeforeDisplay
  // calls; every call counts.
  static bool showInterstitial(double minInterval = 60, std::int32_t minCallsBeforeDisplay = 0);

  // The native library's report of an interstitial event.
  void _onInterstitialEvent(const std::string& event);

  // Back to the start values, native entry points included (tests).
  static void resetStatics();

 private:
  static std::shared_ptr<AdMob> instance;
};

}  // namespace extension::admob
