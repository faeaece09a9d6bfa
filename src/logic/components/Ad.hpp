#pragma once
// The behaviour graph's handle on the ad service: banner, full-screen ad and banner removal, throttled to one
// accepted request per 30 seconds from program start. The ad settings are class-wide, written by every Ad
// block's saved record. Full-screen requests wait until the service reports a closed ad ("CLOSED"), which
// answers all of them, newest first.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/Node.hpp"

namespace logic::components {

class Ad : public Node {
 public:
  static constexpr double MIN_REQ_DELAY = 30;  // seconds between two accepted requests

  // A queued full-screen request. Held weakly: a queued request keeps no entity or block alive, and one
  // whose entity was cleaned up meanwhile is skipped.
  struct Pending {
    std::weak_ptr<core::Entity> entity;
    std::int32_t value = 0;
    std::weak_ptr<Ad> block;
  };

  static bool admobInitialized;
  static std::vector<Pending> pending;
  static double lastAdAt;  // seconds since program start of the last accepted request

  Ad(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  static void admobInit();
  // Installed as the ad service's full-screen-ad event callback.
  static void onInterstitialEvent(const std::string& event);

  // The class-wide settings.
  static std::string get_appIdIos() { return _appIdIos; }
  static std::string set_appIdIos(const std::string& v) { return _appIdIos = v; }
  static std::string get_appIdAndroid() { return _appIdAndroid; }
  static std::string set_appIdAndroid(const std::string& v) { return _appIdAndroid = v; }
  static std::string get_bannerIdIos() { return _bannerIdIos; }
  static std::string set_bannerIdIos(const std::string& v) { return _bannerIdIos = v; }
  static std::string get_bannerIdAndroid() { return _bannerIdAndroid; }
  static std::string set_bannerIdAndroid(const std::string& v) { return _bannerIdAndroid = v; }
  static std::string get_interstitialIdIos() { return _interstitialIdIos; }
  static std::string set_interstitialIdIos(const std::string& v) { return _interstitialIdIos = v; }
  static std::string get_interstitialIdAndroid() { return _interstitialIdAndroid; }
  static std::string set_interstitialIdAndroid(const std::string& v) { return _interstitialIdAndroid = v; }
  static std::optional<std::string> get_gravityMode() { return _gravityMode; }
  static std::optional<std::string> set_gravityMode(const std::optional<std::string>& v) { return _gravityMode = v; }
  static bool get_testMode() { return _testMode; }
  static bool set_testMode(bool v) { return _testMode = v; }

  // Settings, pending requests and the throttle back to their start values.
  static void resetStatics();

 private:
  static std::string _appIdIos;
  static std::string _appIdAndroid;
  static std::string _bannerIdIos;
  static std::string _bannerIdAndroid;
  static std::string _interstitialIdIos;
  static std::string _interstitialIdAndroid;
  static std::optional<std::string> _gravityMode;
  static bool _testMode;
};

}  // namespace logic::components
