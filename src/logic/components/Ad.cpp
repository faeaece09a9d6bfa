/*
 * Passes banner, full-screen and hide signals through one throttle shared by all Ad blocks. Banner
 * and hide fire their outputs within the same call, while a full-screen signal is queued in
 * `pending` and answered on "close" later, from the static event callback. Settings, queue and
 * throttle are static, so one block's change holds for every other block. The constructor names
 * the saved settings first and then runs admobInit, which sets the service up once and installs
 * the callback that empties the queue.
 */
#include "logic/components/Ad.hpp"

#include "core/Entity.hpp"
#include "extension/admob/AdMob.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.components.Ad", logic::components::Ad);

namespace logic::components {

namespace {
// The ad network's published sample identifiers, which serve test ads only.
constexpr const char* kAdTestAppId = "ca-app-pub-3940256099942544~3347511713";
constexpr const char* kAdTestBannerId = "ca-app-pub-3940256099942544/6300978111";
constexpr const char* kAdTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";

const platform::system::ResetRegistration resetOfAd{"logic::components::Ad", &Ad::resetStatics};

std::string adFlagText(bool flag) { return platform::system::num::boolToString(flag); }

void adTraceSettings() {
  TRACE("testMode:" + adFlagText(Ad::get_testMode()));
  TRACE("bannerIdAndroid:" + Ad::get_bannerIdAndroid());
  TRACE("bannerIdIos:" + Ad::get_bannerIdIos());
  TRACE("interstitialIdAndroid:" + Ad::get_interstitialIdAndroid());
  TRACE("interstitialIdIos:" + Ad::get_interstitialIdIos());
}
}  // namespace

bool Ad::admobInitialized = false;
std::vector<Ad::Pending> Ad::pending;
double Ad::lastAdAt = 0;
std::string Ad::_appIdIos = kAdTestAppId;
std::string Ad::_appIdAndroid = kAdTestAppId;
std::string Ad::_bannerIdIos = kAdTestBannerId;
std::string Ad::_bannerIdAndroid = kAdTestBannerId;
std::string Ad::_interstitialIdIos = kAdTestInterstitialId;
std::string Ad::_interstitialIdAndroid = kAdTestInterstitialId;
std::optional<std::string> Ad::_gravityMode = "TOP";
bool Ad::_testMode = true;

// Repeats the start values of the definitions above, so a changed default has to be changed in
// both places. Clearing `admobInitialized` lets the next block that is built run the whole set-up
// again.
void Ad::resetStatics() {
  admobInitialized = false;
  pending.clear();
  lastAdAt = 0;
  _appIdIos = _appIdAndroid = kAdTestAppId;
  _bannerIdIos = _bannerIdAndroid = kAdTestBannerId;
  _interstitialIdIos = _interstitialIdAndroid = kAdTestInterstitialId;
  _gravityMode = "TOP";
  _testMode = true;
}

Ad::Ad(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    // Traced before the base builds the block.
    : Node((TRACE("New AdMob Node"), entityClass), record,
           NodeSetup{.name = "Ad", .iconName = "wtf.png", .inputCount = 3, .outputCount = 3,
                     .inputNames = {"banner", "full", "hide"}, .outputNames = {"out", "close", "out"},
                     .passIndices = {true, true, true}}) {
  serializable(record, {"bannerIdIos", "bannerIdAndroid", "interstitialIdIos", "interstitialIdAndroid", "testMode",
                        "gravityMode", "appIdIos", "appIdAndroid"});
  // Comes after the settings because admobInit reads `_testMode` and `_gravityMode`. Only the
  // first block gets past its guard, so the values held at that moment decide whether test ads are
  // enabled.
  admobInit();
}

const NodePropertyTable& Ad::properties() const {
  // Built on the first call and then shared by all Ad blocks; the accessors ignore the block they
  // are handed and go to the static settings.
  static const NodePropertyTable table = [] {
    PropertyTable<Ad> props(Node::baseProperties());
    // Every block reads and writes the same class-wide settings; a record without an id keeps the current one.
    const auto text = [&props](const char* name, std::string (*get)(), std::string (*set)(const std::string&)) {
      props.accessor(name, [get](Ad&) { return std::optional<std::string>(get()); },
                     [set](Ad&, const std::optional<std::string>& v) {
                       if (v) set(*v);
                     });
    };
    text("bannerIdIos", &get_bannerIdIos, &set_bannerIdIos);
    text("bannerIdAndroid", &get_bannerIdAndroid, &set_bannerIdAndroid);
    text("interstitialIdIos", &get_interstitialIdIos, &set_interstitialIdIos);
    text("interstitialIdAndroid", &get_interstitialIdAndroid, &set_interstitialIdAndroid);
    text("appIdIos", &get_appIdIos, &set_appIdIos);
    text("appIdAndroid", &get_appIdAndroid, &set_appIdAndroid);
    // Unlike the ids, an absent value is stored here as it is; admobInit puts "TOP" in its place
    // when it runs.
    props.accessor("gravityMode", [](Ad&) { return get_gravityMode(); },
                   [](Ad&, const std::optional<std::string>& v) { set_gravityMode(v); });
    // Strict like every saved flag: a text such as "yes" is refused and leaves the setting alone.
    props.accessor("testMode", [](Ad&) { return platform::Dynamic(get_testMode()); },
                   [](Ad&, const platform::Dynamic& v) { set_testMode(savedFlag(v)); });
    return props.table();
  }();
  return table;
}

void Ad::admobInit() {
  if (admobInitialized) return;
  TRACE("********************");
  if (_testMode) {
    TRACE("TEST MODE ENABLED");
    extension::admob::AdMob::enableTestingAds();
  } else {
    TRACE("TEST MODE DISABLED");
  }
  TRACE("********************");
  if (!_gravityMode) {
    TRACE("Error: GravityMode cannot be null!");
    _gravityMode = "TOP";
  }
  adTraceSettings();
  extension::admob::AdMob::onInterstitialEvent = &Ad::onInterstitialEvent;
  admobInitialized = true;
}

void Ad::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                  const SignalList& list) {
  // The throttle comes before the base step: a refused request shows nothing and opens no profile.
  const double now = platform::system::Clock::getTimer() / 1000.0;
  // With `lastAdAt` starting at 0, a signal at 12 s is refused (12 < 30) and one at exactly 30 s
  // is accepted. A refused signal leaves `lastAdAt` alone, so repeated tries do not lengthen the
  // wait.
  if (now - lastAdAt < MIN_REQ_DELAY) {
    TRACE("Skip ad - too soon!");
    return;
  }
  // Set before the input is looked at, so all inputs share the window: after a banner at 40 s, a
  // hide at 50 s is refused (10 < 30) and the next signal is accepted from 70 s on.
  lastAdAt = now;
  Node::evaluate(entity, index, num, str, list);
  TRACE("********************");
  TRACE("Evaluate ad behavior");
  TRACE("********************");
  TRACE("admobInitialized:" + adFlagText(admobInitialized));
  adTraceSettings();
  switch (index) {
    case 0:
      TRACE("show banner");
      evaluateOutputs(entity, 0, num, str, list);
      break;
    case 1: {
      TRACE("show interstitial");
      auto self = std::static_pointer_cast<Ad>(shared_from_this());
      // Only the signal's number is kept, as an integer; its text and list are dropped. No output
      // fires here, so this branch has to call endProfile itself.
      pending.push_back(Pending{entity, intOf(num), self});
      endProfile();
      break;
    }
    case 2:
      TRACE("hide banner");
      evaluateOutputs(entity, 2, num, str, list);
      break;
    default:
      endProfile();
      break;
  }
}

void Ad::onInterstitialEvent(const std::string& event) {
  TRACE("*** Ad event: " + event + " ***");
  // Other events are only traced and leave the queue as it is.
  if (event != extension::admob::AdMob::CLOSED) return;
  TRACE("Ad was closed");
  // Taken off one at a time, newest first: a "close" chain may change the list meanwhile.
  while (!pending.empty()) {
    // Moved out and popped before its outputs fire, so no reference into the vector is held when a
    // chain adds to it. With A and B queued, B is answered first; if B's chain queues C, the same
    // loop answers C and then A.
    const Pending request = std::move(pending.back());
    pending.pop_back();
    const auto entity = request.entity.lock();
    if (!entity || entity->get_cleaned()) {
      TRACE("Ad request of an entity that is gone; skipped");
      continue;
    }
    TRACE(">>> Evaluate outputs - e:" + entity->toString() + " v:" + std::to_string(request.value));
    // The block is checked apart from the entity: a live entity whose block is gone or cleaned
    // gets no "close" signal, and the loop goes on.
    if (const auto block = request.block.lock(); block && !block->get_cleaned())
      block->evaluateOutputs(entity, 1, static_cast<double>(request.value), std::nullopt, nullptr);
  }
}

}  // namespace logic::components
